// The system status: the summaries of each area as tables, the sections a caller sees, and the
// loaders against the stand-in server (strict replies, the certificate paging, scopes), with a
// card that drops the reply of a load it no longer shows.
#include "app/admin/people/alerts/admin_alerts.h"
#include "app/admin/people/system/admin_status_page.h"
#include "app/admin/people/system/admin_system_status.h"

#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/http/api_failure.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {
// Reduces a section to one key per row, the text key or else the pill key, so that a test can
// compare which rows appear, and in what order, as one list.
QStringList keysOf(const StatusSectionSummary& s) {
  QStringList out;
  for (const StatusRow& r : s.rows) out.append(r.textKey.isEmpty() ? r.pillKey : r.textKey);
  return out;
}
// Prefixes of the translation keys. The summaries return keys rather than finished text, so the
// tests do not depend on a language.
const QString I = QStringLiteral("app.admin_insight.");
const QString S = QStringLiteral("app.admin_storage.");
}  // namespace

// The cases sit on the edges: 1023 is still bytes, 1536 / 1024 gives one decimal, and 102400 /
// 1024 = 100 is shown without one. Three times 2^50 bytes stays at 3072 TB, because the units end
// there.
TEST(SystemStatus, FormatBytes) {
  const std::pair<qint64, const char*> cases[] = {
      {0, "0 B"},         {1023, "1023 B"},        {1024, "1.0 KB"},      {1536, "1.5 KB"},
      {102400, "100 KB"}, {200LL << 20, "200 MB"}, {3LL << 50, "3072 TB"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(formatBytes(n), QLatin1String(text)) << n;
}

// The summary is built from the server's counts and the list of trunks together; the cases
// separate what each of them decides.
TEST(SystemStatus, TrunksSummary) {
  auto overview = [](QList<TrunkItem> trunks, qint64 total, qint64 up) { return TrunksOverview{trunks, total, up}; };
  EXPECT_EQ(summariseTrunks(overview({{"t1", "A", "down"}}, 0, 0)).tone, "neutral");  // total 0 wins over items
  EXPECT_EQ(keysOf(summariseTrunks(overview({{"t1", "A", "down"}}, 0, 0))), QStringList{I + "status_trunks_none"});
  // None of these three trunks is up, yet registering, disabled and not_reported do not count as
  // problems, so the section stays calm with its one summary line.
  const StatusSectionSummary calm =
      summariseTrunks(overview({{"a", "A", "registering"}, {"b", "B", "disabled"}, {"c", "C", "not_reported"}}, 3, 0));
  EXPECT_EQ(calm.tone, "success");
  EXPECT_EQ(calm.rows.size(), 1);
  // The problems are A, B, D and E; C is up and is skipped. After the summary line there is room
  // for three, so rows 1 to 3 are A, B and D, and E is cut off.
  const StatusSectionSummary bad = summariseTrunks(overview({{"a", "A", "down"},
                                                             {"b", "B", "registration_failed"},
                                                             {"c", "C", "up"},
                                                             {"d", "D", "unregistered"},
                                                             {"e", "E", "down"}},
                                                            5, 1));
  EXPECT_EQ(bad.tone, "danger");
  ASSERT_EQ(bad.rows.size(), 4);  // the summary line and three of the four problems
  EXPECT_EQ(bad.rows[1].title, "A");
  EXPECT_EQ(bad.rows[3].title, "D");
  EXPECT_EQ(bad.rows[3].pillTone, "missed");
  EXPECT_EQ(trunksDetailRows(overview({{"a", "A", "down"}, {"c", "C", "up"}}, 2, 1)).size(), 2);  // all trunks
  // A state the client does not know falls back to "not reported" instead of showing the raw word.
  EXPECT_EQ(trunkStatePill("k", "rebooting", "X").pillKey, I + "trunk_state_not_reported");
  EXPECT_EQ(trunkStatePill("k", "registering", "X").pillTone, "busy");
  EXPECT_EQ(trunkStatePill("k", "up", "X").pillTone, "available");
}

// Free space below 10 percent is low, and the bar is filled by the used share.
TEST(SystemStatus, DiskSummary) {
  EXPECT_EQ(summariseDisk({}).tone, "neutral");
  const StatusSectionSummary ten = summariseDisk({{"/a", 10, 100, 10}});
  EXPECT_EQ(ten.tone, "success");  // 10 percent free is not low
  // 10 percent free leaves 90 percent used, hence a fill of 0.9.
  EXPECT_DOUBLE_EQ(ten.rows[0].fill, 0.9);
  const StatusSectionSummary nine = summariseDisk({{"/a", 10, 100, 50}, {"/b", 9, 100, 9}});
  // One low disk is enough to turn the whole section to danger, even with the first one half
  // empty.
  EXPECT_EQ(nine.tone, "danger");
  EXPECT_TRUE(nine.rows[1].low);
  EXPECT_EQ(nine.rows[1].key, "admin-status-disk-/b");
  // 120 percent free would give a fill of 1 - 1.2 = -0.2, which a bar cannot draw, so it is held
  // at 0.
  EXPECT_DOUBLE_EQ(summariseDisk({{"/c", 0, 0, 120}}).rows[0].fill, 0.0);  // clamped
}

// The current time is passed in, so the day counts do not depend on when the test runs.
TEST(SystemStatus, CertificatesSummary) {
  const QDateTime now = QDateTime::fromString("2026-12-20T12:00:00Z", Qt::ISODate);
  // Builds a certificate that expires the given number of hours from the fixed time; negative
  // hours lie in the past and no value means no expiry date.
  auto cert = [&](const char* name, std::optional<qint64> hours) {
    return CertificateItem{QLatin1String(name),
                           QLatin1String(name),
                           {},
                           "active",
                           false,
                           hours ? std::optional(now.addSecs(*hours * 3600)) : std::nullopt};
  };
  // Seven full days left is still a warning and six is danger. The two past dates share the danger
  // tone but differ in text: 12 hours ago still reads as the soonest expiry, 36 hours ago as
  // expired.
  const struct {
    std::optional<qint64> hours;
    const char* tone;
    const char* key;
  } cases[] = {
      {std::nullopt, "neutral", nullptr},          {30 * 24, "success", "status_certs_soonest"},
      {7 * 24, "warning", "status_certs_soonest"}, {6 * 24, "danger", "status_certs_soonest"},
      {-12, "danger", "status_certs_soonest"},  // 12 hours past expiry is still day 0
      {-36, "danger", "status_certs_expired"},
  };
  for (const auto& c : cases) {
    // Each case is paired with a certificate that has no expiry date. It adds to the count but can
    // never be the soonest, so the second row depends on the first certificate alone.
    const StatusSectionSummary s = summariseCertificates({cert("x", c.hours), cert("never", std::nullopt)}, now);
    EXPECT_EQ(s.tone, QLatin1String(c.tone)) << c.hours.value_or(0);
    EXPECT_EQ(s.rows[0].args.value("count").toInt(), 2);  // every certificate counts
    if (c.key) {
      ASSERT_EQ(s.rows.size(), 2);
      EXPECT_EQ(s.rows[1].textKey, I + QLatin1String(c.key));
    } else {
      // With no date on either certificate there is nothing to name as soonest, so just the count
      // line remains.
      EXPECT_EQ(s.rows.size(), 1);
    }
  }
  EXPECT_EQ(keysOf(summariseCertificates({}, now)), QStringList{I + "status_certs_none"});
  // Expires in 100 days, so its "missed" pill below can come from the failed status and not from
  // the date.
  CertificateItem failed = cert("f", 100 * 24);
  failed.status = QStringLiteral("failed");
  // Six days left gives the danger tone in the summary, but in the detail rows the same
  // certificate has the "busy" pill. Being a system certificate, it is also labelled cert_install
  // instead of cert_company.
  CertificateItem soon = cert("s", 6 * 24);
  soon.isSystem = true;
  const QList<StatusRow> rows = certificatesDetailRows({failed, soon, cert("n", std::nullopt)}, now);
  EXPECT_EQ(rows[0].pillTone, "missed");
  EXPECT_EQ(rows[0].pillKey, I + "cert_company");
  EXPECT_EQ(rows[1].pillTone, "busy");
  EXPECT_EQ(rows[1].pillKey, I + "cert_install");
  EXPECT_EQ(rows[2].pillTone, "neutral");
  EXPECT_TRUE(rows[2].textKey.isEmpty());  // no expiry line without a date
}

// The runs come as one mixed list of backups, verifications and restores, and the summary has to
// pick the ones that matter from it.
TEST(SystemStatus, BackupsSummary) {
  auto run = [](const char* id, const char* kind, const char* status, const char* code = nullptr) {
    return BackupRunItem{QLatin1String(id),
                         QLatin1String(kind),
                         QLatin1String(status),
                         {},
                         {},
                         code ? std::optional<QString>(QLatin1String(code)) : std::nullopt,
                         {}};
  };
  // A restore that succeeded is not a backup: with nothing else in the list the section still
  // warns that there is none.
  const StatusSectionSummary restores = summariseBackups({run("r", "restore", "succeeded")});
  EXPECT_EQ(restores.tone, "warning");
  EXPECT_EQ(keysOf(restores), QStringList{I + "status_backup_none"});
  const StatusSectionSummary noCode = summariseBackups({run("b", "backup", "failed"), run("v", "verify", "succeeded")});
  EXPECT_EQ(noCode.tone, "danger");
  EXPECT_EQ(noCode.rows.size(), 2);  // a failure without a code: no error line
  // The first backup in the list counts as the last one made, so the older failure b1 is ignored.
  // The failed verification alone sets the danger tone and, as it has a code, adds an error line:
  // backup, verification, error.
  const StatusSectionSummary verify = summariseBackups(
      {run("b2", "backup", "succeeded"), run("v", "verify", "failed", "HASH"), run("b1", "backup", "failed")});
  EXPECT_EQ(verify.tone, "danger");
  ASSERT_EQ(verify.rows.size(), 3);
  EXPECT_EQ(verify.rows[0].key, "admin-status-backup-last");
  EXPECT_EQ(verify.rows[2].key, "admin-status-backup-error-verify");
  // Unknown words fall back here too: the status "queued" reads as running and the kind "weird" as
  // a backup.
  EXPECT_EQ(backupRunLine(run("x", "weird", "queued"), "k").pillKey, I + "backup_status_running");
  EXPECT_EQ(backupRunLine(run("x", "weird", "queued"), "k").args.value("kindKey").toString(), I + "backup_kind_backup");
}

// The tone follows the health word, while the rows follow the counts.
TEST(SystemStatus, StorageSummary) {
  const StatusSectionSummary calm = summariseStorage({"fine", false, 0, 0, 0, {}});
  EXPECT_EQ(calm.tone, "success");
  // With no copies at all the copies line is replaced by the "none" line; the late and failures
  // lines are left out as well.
  EXPECT_EQ(keysOf(calm), QStringList({S + "health_fine", S + "none"}));
  const StatusSectionSummary bad = summariseStorage({"failing", true, 2, 3, 1, {"NAS", "S3"}});
  EXPECT_EQ(bad.tone, "danger");
  // Each failed copy gets a row of its own, so NAS and S3 give the same key twice after the four
  // lines on health, lateness, failures and copies.
  EXPECT_EQ(keysOf(bad), QStringList({S + "health_failing", S + "late", S + "failures", S + "copies", S + "copy_failed",
                                      S + "copy_failed"}));
  EXPECT_EQ(summariseStorage({"warning", false, 0, 1, 1, {}}).tone, "warning");
}

// Sections depend on two separate inputs: the caller's permission state and the list of scopes
// held for the whole system.
TEST(SystemStatus, SectionsByScope) {
  auto state = [](std::initializer_list<const char*> keys) {
    types::PermissionState p;
    // Only the presence of the key is set up here; the value stays empty.
    for (const char* k : keys) p.scopes[QLatin1String(k)] = std::nullopt;
    return p;
  };
  auto ids = [](const QList<StatusSectionView>& list) {
    QStringList out;
    for (const StatusSectionView& s : list) out.append(s.area);
    return out;
  };
  EXPECT_EQ(ids(statusSectionsFor(state({"trunks:read"}), {}, 0)), QStringList{"trunks"});
  // settings:read brings in the certificates, but for the company alone. Disk, backup and storage
  // appear once system.settings:read is in the second argument.
  const QList<StatusSectionView> company = statusSectionsFor(state({"trunks:read", "settings:read"}), {}, 0);
  EXPECT_EQ(ids(company), QStringList({"trunks", "certs"}));
  EXPECT_TRUE(company[1].companyCerts);
  EXPECT_FALSE(company[1].systemCerts);
  // The key is made of the area, the number passed as third argument and whether system
  // certificates are included.
  EXPECT_EQ(company[1].listKey, "certs-0-false");
  const QList<StatusSectionView> all =
      statusSectionsFor(state({"trunks:read", "settings:read"}), {"system.settings:read"}, 3);
  EXPECT_EQ(ids(all), QStringList({"trunks", "disk", "certs", "backup", "storage"}));
  EXPECT_EQ(all[2].listKey, "certs-3-true");  // the system-scope test is part of the key
  // Sections other than certificates have just the area and the number in their key, so a new
  // number gives each section a new key.
  EXPECT_EQ(all[0].listKey, "trunks-3");
}

namespace {

// One permission entry in the shape the profile reply uses. The reach defaults to the company, so
// a system-wide grant has to say so.
QJsonObject grant(const char* key, const char* reach = "company") { return {{"key", key}, {"reach", reach}}; }

// Signs in for real against a test server process, so the loaders run through the actual client
// and reply parsing. The container is declared last and so is destroyed before the controller and
// services it points to.
class SystemServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The grants are in place before signing in, so the session starts with them.
    grants({grant("trunks:read"), grant("settings:read"), grant("system.settings:read", "system")});
    runTask(
        controller->signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    ASSERT_TRUE(auth::hasUserSession(controller->state()));
    // Drops the sign-in traffic, so that request counts in a test cover its own calls.
    server.clearRequests();
  }
  // Changes what the server allows the demo user. It can be called again in mid-test, and later
  // requests are judged by the new list.
  void grants(const QJsonArray& permissions) {
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
  }
  AdminRepository repo() { return AdminRepository(container.read(core::apiClientProvider)); }
  // Runs a call that is expected to fail and returns its error for checking. If the call succeeds,
  // the test is marked as failed and an empty error is returned, so a check that the status is
  // empty cannot hide an unexpected success. Exceptions of other types pass through.
  template <typename T>
  core::ApiError failureOf(QCoro::Task<T> task) {
    try {
      runTask(std::move(task));
    } catch (const core::ApiError& e) {
      return e;
    }
    ADD_FAILURE() << "the call succeeded";
    return {};
  }
  int requestsTo(const QString& path) {
    int n = 0;
    // Compares the path alone, as the query is stored apart from it; pages of one listing
    // therefore all count towards the same path.
    for (const QJsonValue& r : server.requests()) n += r["path"].toString() == path;
    return n;
  }

  tarn::test::DevServerProcess server;
  std::shared_ptr<core::MemoryKeyStore> keys = std::make_shared<core::MemoryKeyStore>();
  core::SecureStore store{keys};
  std::unique_ptr<core::AccountServices> services = std::make_unique<core::AccountServices>(store);
  std::unique_ptr<auth::AuthController> controller = std::make_unique<auth::AuthController>(*services);
  platform::ProviderContainer container{{core::accountServicesProvider.overrideWithValue(services.get()),
                                         auth::authControllerProvider.overrideWithValue(controller.get())}};
};

}  // namespace

TEST_F(SystemServer, TheLoadersReadEachArea) {
  AdminRepository r = repo();
  const TrunksOverview trunks = runTask(r.loadTrunks());
  EXPECT_EQ(trunks.total, 2);
  ASSERT_EQ(trunks.trunks.size(), 2);
  EXPECT_EQ(trunks.trunks[1].state, "registration_failed");

  const StorageHealth storage = runTask(r.loadStorageHealth());
  EXPECT_EQ(storage.health, "warning");
  // The three copies fall into three groups: one ok, one failed, and one with a null result that
  // is in the total but in neither of the others.
  EXPECT_EQ(storage.copiesTotal, 3);
  EXPECT_EQ(storage.copiesOk, 1);                         // a null result is neither ok
  EXPECT_EQ(storage.failedCopies, QStringList{"d-nas"});  // nor failed; no name: the id

  const QList<BackupRunItem> runs = runTask(r.loadBackupRuns());
  EXPECT_EQ(runs.size(), 2);
  EXPECT_EQ(requestsTo("/api/v1/system/backups/runs"), 1);  // "next_cursor" is not followed
  bool askedTen = false;
  // Looks through the requests of the trunk and storage loaders too, so it asks whether one of
  // them had this query, not whether all did.
  for (const QJsonValue& q : server.requests()) askedTen = askedTen || q["query"].toString() == u"limit=10";
  EXPECT_TRUE(askedTen);

  const QList<DiskItem> disk = runTask(r.loadDiskSpace());
  ASSERT_EQ(disk.size(), 2);
  EXPECT_EQ(disk[1].freePercent, 5);

  // The first flag asks for company certificates and the second for system ones.
  const QList<CertificateItem> both = runTask(r.loadCertificates(true, true));
  ASSERT_EQ(both.size(), 2);
  EXPECT_FALSE(both[0].isSystem);  // company first
  EXPECT_TRUE(both[1].isSystem);
  EXPECT_EQ(runTask(r.loadCertificates(false, true)).size(), 1);
  // Cleared so that the zero below belongs to the next call: with both flags off the loader
  // answers with an empty list and sends nothing.
  server.clearRequests();
  EXPECT_TRUE(runTask(r.loadCertificates(false, false)).isEmpty());
  EXPECT_EQ(server.requests().size(), 0);
}

// Shows where the reply parsing is lenient and where it is strict: an unknown state word or a
// whole number written as 2.0 is accepted, a missing required field is not.
TEST_F(SystemServer, StrictRepliesAndTheCertificateCap) {
  AdminRepository r = repo();
  // An unknown trunk state reads as not reported and the load succeeds.
  QJsonObject odd{{"generated_at", "x"},
                  {"items", QJsonArray{QJsonObject{{"enabled", true},
                                                   {"health_checked", false},
                                                   {"host", "h"},
                                                   {"id", "t"},
                                                   {"kind", "peer"},
                                                   {"max_channels", 2},
                                                   {"name", "T"},
                                                   {"options_interval_secs", 30},
                                                   {"state", "rebooting"},
                                                   {"transport", "udp"}}}},
                  {"summary", QJsonObject{{"disabled", 0}, {"problem", 0}, {"total", 1.0}, {"unknown", 1}, {"up", 0}}},
                  {"truncated", false}};
  server.setState(QJsonObject{{"system.trunks", odd}});
  EXPECT_EQ(runTask(r.loadTrunks()).trunks[0].state, "not_reported");
  odd.remove("generated_at");  // never shown, still required
  server.setState(QJsonObject{{"system.trunks", odd}});
  // The server did answer, so the error has no HTTP status. That is how a reply refused by the
  // parser differs from the 403 cases at the end.
  EXPECT_FALSE(failureOf(r.loadTrunks()).status.has_value());

  // "failures_24h" as 2.0 reads as 2.
  QJsonObject storage{
      {"backups",
       QJsonObject{{"enabled", true}, {"failures_24h", 2.0}, {"late", true}, {"schedule", "s"}, {"target", "t"}}},
      {"copies", QJsonArray()},
      {"destinations", QJsonArray()},
      {"health", "ok"}};
  server.setState(QJsonObject{{"system.storage", storage}});
  const StorageHealth h = runTask(r.loadStorageHealth());
  // The value arrives as a JSON number with a fraction part of zero, which still counts as an
  // integer.
  EXPECT_EQ(h.failures, 2);
  EXPECT_EQ(h.copiesTotal, 0);

  // A listing that keeps giving cursors stops after twenty pages.
  server.setState(QJsonObject{{"system.endless_certs", true}});
  // Starts the count afresh, so that the twenty below are the pages of this one listing.
  server.clearRequests();
  runTask(r.loadCertificates(true, false));
  // The limit is what ends the loop: this server state hands out a cursor with every page, so
  // following cursors alone would not stop. Reaching it is no error, as the call returns normally.
  EXPECT_EQ(requestsTo("/api/v1/certificates"), 20);

  // A caller without the scope: 403 from the stand-in.
  grants({grant("trunks:read")});
  // The session is the one opened with the wider grants. The request is still sent, and the
  // refusal comes from the server.
  EXPECT_EQ(failureOf(r.loadDiskSpace()).status, 403);
  EXPECT_EQ(failureOf(r.loadCertificates(true, false)).status, 403);
}

// Covers the life of a card around its load: one destroyed while its request is under way, one
// that takes its place, and one whose request fails.
TEST_F(SystemServer, ACardReplacedBeforeItsReplyDropsIt) {
  // The cards below are created without a container, so they find the fixture's one through this
  // default.
  platform::ViewModel::setDefaultContainer(&container);
  // The count of 1 limits the delay to the first disk request. The second card's request is
  // answered at once, so it can finish while the first is still out.
  server.addFault(QJsonObject{
      {"method", "GET"}, {"path", "/api/v1/system/disk-space"}, {"mode", "delay"}, {"delay_ms", 300}, {"count", 1}});
  auto first = std::make_unique<AdminStatusSectionState>();
  first->setArea(QStringLiteral("disk"));
  // The task is kept outside the card, so it outlives the card and can be awaited at the end.
  QCoro::Task<void> late = first->load();
  first.reset();  // the page refreshed: this card is gone
  AdminStatusSectionState second;
  second.setArea(QStringLiteral("disk"));
  second.start();
  // Waiting for the new card first puts the old reply after it, which is the order that could do
  // harm.
  ASSERT_TRUE(waitUntil([&] { return second.phase() == u"data"; }));
  EXPECT_EQ(second.tone(), "danger");  // /var/log has 5 percent free
  // Runs the old load to its end with its card already destroyed. It must finish without touching
  // that object, and without an exception, which would fail the test here.
  runTask(std::move(late));            // the late reply changes nothing

  // A single 503 on the storage request, to bring a card into its error phase.
  server.addFault(QJsonObject{
      {"method", "GET"}, {"path", "/api/v1/system/storage/status"}, {"mode", "fail"}, {"status", 503}, {"count", 1}});
  AdminStatusSectionState failing;
  failing.setArea(QStringLiteral("storage"));
  failing.start();
  ASSERT_TRUE(waitUntil([&] { return failing.phase() == u"error"; }));
  // A failed card has a message to show but offers no details, since nothing was loaded to fill
  // them.
  EXPECT_FALSE(failing.errorKey().isEmpty());
  EXPECT_FALSE(failing.hasDetails());
  platform::ViewModel::setDefaultContainer(nullptr);
}
