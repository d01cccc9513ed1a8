/*
 * Turns the state of trunks, disks, certificates, backups and storage into cards and detail rows
 * for the system status tab. AdminSystemStatusState watches permissions and system scopes, passes
 * them with its generation to statusSectionsFor, and puts the result in the card list. An
 * AdminStatusSectionState loads one area through AdminRepository, reduces the reply with the
 * matching summarise function and fills its row models. The summarise and detail functions hold no
 * state and get the current time as an argument, so they work without a running page. A section's
 * area and certificate scopes must be set before start(), which loads at most once.
 */
#include "app/admin/people/system/admin_status_page.h"

#include "app/admin/people/alerts/admin_alerts.h"
#include "app/admin/people/alerts/admin_alerts_state.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/admin/people/console/admin_gate.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>

namespace tarn::admin {

namespace {
// Text keys are joined from these prefixes at run time, so a search for a full key such as
// app.admin_insight.status_trunks finds nothing here.
const QString kInsight = QStringLiteral("app.admin_insight.");
const QString kStorage = QStringLiteral("app.admin_storage.");
const QString kSystemRead = QStringLiteral("system.settings:read");

StatusRow textRow(QString key, QString kind, QString textKey, QVariantMap args = {}) {
  StatusRow r;
  r.key = std::move(key);
  r.kind = std::move(kind);
  r.textKey = std::move(textKey);
  r.args = std::move(args);
  return r;
}
}  // namespace

// The append order is the page order. The generation goes into listKey, so "disk-0" becomes
// "disk-1" after a refresh and counts as a different card, while id stays the same.
QList<StatusSectionView> statusSectionsFor(const types::PermissionState& p, const QSet<QString>& systemScopes,
                                           int generation) {
  const bool trunks = p.has(QStringLiteral("trunks:read"));
  const bool settings = p.has(QStringLiteral("settings:read"));
  const bool system = systemScopes.contains(kSystemRead);
  const QString g = QString::number(generation);
  QList<StatusSectionView> out;
  if (trunks) out.append({"admin-status-trunks", "trunks", "trunks-" + g, kInsight + "status_trunks"});
  if (system) out.append({"admin-status-disk", "disk", "disk-" + g, kInsight + "status_disk"});
  // Either grant is enough for this card. The two flags tell it which lists to load, and the
  // system flag is also in the key ("certs-0-true"), so gaining or losing the system scope gives a
  // new card that loads again.
  if (settings || system)
    out.append({"admin-status-certs", "certs", "certs-" + g + "-" + (system ? "true" : "false"),
                kInsight + "status_certs", settings, system});
  if (system) {
    out.append({"admin-status-backup", "backup", "backup-" + g, kInsight + "status_backup"});
    out.append({"admin-status-storage", "storage", "storage-" + g, kStorage + "status_storage"});
  }
  return out;
}

QString formatBytes(qint64 n) {
  if (n < 1024) return QString::number(n) + QStringLiteral(" B");
  static const char* const units[] = {"KB", "MB", "GB", "TB"};
  double v = double(n);
  // The index starts below the table because the first division already gives KB. Values under
  // 1024 have returned above, so the loop runs at least once and the index is valid by the time it
  // is used.
  int unit = -1;
  // Stops at TB, the last unit, so larger values just grow in number. 1536 is divided once and
  // gives 1.5 KB; 5 * 1024 * 1024 is divided twice and gives 5.0 MB.
  while (v >= 1024 && unit < 3) {
    v /= 1024;
    ++unit;
  }
  const QString number = v < 100 ? QString::number(v, 'f', 1) : QString::number(v, 'f', 0);
  return number + u' ' + QLatin1String(units[unit]);
}

qint64 daysUntil(const QDateTime& now, const QDateTime& when) {
  // 36 hours ahead is 129600 s and gives 1; 36 hours ago gives -1. Less than a day either way
  // gives 0.
  return now.secsTo(when) / 86400;  // integer division truncates toward zero
}

StatusRow trunkStatePill(const QString& key, const QString& state, const QString& name) {
  static const QStringList known{"up", "down", "registering", "registration_failed", "unregistered", "disabled"};
  StatusRow r;
  r.key = key;
  r.kind = QStringLiteral("pill");
  r.title = name;
  // The state becomes part of a text key, so one outside the list is shown as not_reported rather
  // than leading to a key nobody defined. Such a state also falls through to the neutral tone
  // below, as "disabled" does.
  r.pillKey = kInsight + "trunk_state_" + (known.contains(state) ? state : QStringLiteral("not_reported"));
  if (state == u"up")
    r.pillTone = QStringLiteral("available");
  else if (state == u"down" || state == u"registration_failed" || state == u"unregistered")
    r.pillTone = QStringLiteral("missed");
  else if (state == u"registering")
    r.pillTone = QStringLiteral("busy");
  else
    r.pillTone = QStringLiteral("neutral");
  return r;
}

StatusRow backupRunLine(const BackupRunItem& run, const QString& key) {
  // A kind other than restore or verify is worded as a backup, which keeps the text key within
  // three known endings.
  const QString kind = run.kind == u"restore" || run.kind == u"verify" ? run.kind : QStringLiteral("backup");
  // The finish time wins; a run still going shows its start. With neither, the "when" argument is
  // an empty string.
  const std::optional<QDateTime> at = run.finishedAt ? run.finishedAt : run.startedAt;
  StatusRow r = textRow(
      key, QStringLiteral("run"), kInsight + "backup_line",
      {{"kindKey", kInsight + "backup_kind_" + kind}, {"when", at ? formatDayAndTime(*at, QLocale()) : QString()}});
  // A status other than succeeded or failed is shown as running, so "queued", for example, would
  // get the running pill in a neutral tone.
  const bool settled = run.status == u"succeeded" || run.status == u"failed";
  r.pillKey = kInsight + "backup_status_" + (settled ? run.status : QStringLiteral("running"));
  r.pillTone = run.status == u"failed" ? QStringLiteral("missed") : QStringLiteral("neutral");
  return r;
}

StatusSectionSummary summariseTrunks(const TrunksOverview& d) {
  // Decided by the reported total, not by the length of the list.
  if (d.total == 0) return {"neutral", {textRow("admin-status-trunks-none", "line", kInsight + "status_trunks_none")}};
  QList<TrunkItem> problems;
  for (const TrunkItem& t : d.trunks)
    if (t.state == u"down" || t.state == u"registration_failed" || t.state == u"unregistered") problems.append(t);
  StatusSectionSummary s{problems.isEmpty() ? "success" : "danger", {}};
  s.rows.append(textRow("admin-status-trunks-summary", "line", kInsight + "status_trunks_up",
                        {{"up", d.up}, {"total", d.total}}));
  // The card names at most three problem trunks to stay short. With five down it has the count row
  // and three pills; the detail list has all five. The tone was set from the full problem list, so
  // the cut does not affect it.
  for (qsizetype i = 0; i < problems.size() && i < 3; ++i)
    s.rows.append(trunkStatePill("admin-status-trunk-" + problems[i].id, problems[i].state, problems[i].name));
  return s;
}

StatusSectionSummary summariseDisk(const QList<DiskItem>& d) {
  if (d.isEmpty()) return {"neutral", {textRow("admin-status-disk-none", "line", kInsight + "status_disk_none")}};
  StatusSectionSummary s{"success", {}};
  for (const DiskItem& v : d) {
    StatusRow r =
        textRow("admin-status-disk-" + v.path, "bar", kInsight + "status_disk_free",
                {{"free", formatBytes(v.freeBytes)}, {"total", formatBytes(v.totalBytes)}, {"percent", v.freePercent}});
    r.title = v.path;
    // 9 percent free is low, 10 is not. A single low volume turns the whole card to danger, and
    // later volumes do not set it back.
    r.low = v.freePercent < 10;
    // The bar shows used space, so 25 percent free fills 0.75. The clamp keeps a figure outside 0
    // to 100 from drawing past the bar: 120 would give -0.2 and becomes 0.
    r.fill = std::clamp(1.0 - double(v.freePercent) / 100.0, 0.0, 1.0);
    if (r.low) s.tone = "danger";
    s.rows.append(r);
  }
  return s;
}

StatusSectionSummary summariseCertificates(const QList<CertificateItem>& d, const QDateTime& now) {
  if (d.isEmpty()) return {"neutral", {textRow("admin-status-certs-none", "line", kInsight + "status_certs_none")}};
  // Points into the caller's list, which must stay unchanged while the summary is built.
  // Certificates without an end date are passed over; if none has one, the card keeps its neutral
  // tone and shows just the count.
  const CertificateItem* soonest = nullptr;
  for (const CertificateItem& c : d)
    if (c.notAfter && (!soonest || *c.notAfter < *soonest->notAfter)) soonest = &c;
  StatusSectionSummary s{"neutral", {}};
  s.rows.append(
      textRow("admin-status-certs-count", "line", kInsight + "status_certs_count", {{"count", int(d.size())}}));
  if (soonest) {
    const qint64 days = daysUntil(now, *soonest->notAfter);
    // 6 days left is danger, 7 to 29 is warning, 30 and more is success. The order of the tests
    // matters, since the first match decides.
    s.tone = days < 7 ? "danger" : days < 30 ? "warning" : "success";
    if (days < 0)
      s.rows.append(
          textRow("admin-status-certs-soonest", "line", kInsight + "status_certs_expired", {{"name", soonest->name}}));
    else
      s.rows.append(textRow("admin-status-certs-soonest", "line", kInsight + "status_certs_soonest",
                            {{"name", soonest->name}, {"days", days}}));
  }
  return s;
}

StatusSectionSummary summariseBackups(const QList<BackupRunItem>& d) {
  const BackupRunItem* backup = nullptr;
  const BackupRunItem* verify = nullptr;
  // Takes the first run of each kind in list order, so the list has to come newest first for these
  // to be the latest. Restore runs are ignored: a list of nothing but restores gives the "none"
  // warning below.
  for (const BackupRunItem& r : d) {
    if (!backup && r.kind == u"backup") backup = &r;
    if (!verify && r.kind == u"verify") verify = &r;
  }
  if (!backup && !verify)
    return {"warning", {textRow("admin-status-backup-none", "line", kInsight + "status_backup_none")}};
  // One failed run of the two is enough for danger. A run that is still going does not count as
  // failed.
  const bool failed = (backup && backup->status == u"failed") || (verify && verify->status == u"failed");
  StatusSectionSummary s{failed ? "danger" : "success", {}};
  if (backup) s.rows.append(backupRunLine(*backup, "admin-status-backup-last"));
  if (verify) s.rows.append(backupRunLine(*verify, "admin-status-backup-verify"));
  // value_or covers both a missing and an empty code, so the code is dereferenced just when it has
  // text. The kind in the key keeps a backup error and a verify error apart.
  for (const BackupRunItem* r : {backup, verify})
    if (r && r->status == u"failed" && !r->errorCode.value_or(QString()).isEmpty())
      s.rows.append(textRow("admin-status-backup-error-" + r->kind, "small", kInsight + "backup_error",
                            {{"code", *r->errorCode}}));
  return s;
}

StatusSectionSummary summariseStorage(const StorageHealth& d) {
  StatusSectionSummary s{d.health == u"failing" ? "danger" : d.health == u"warning" ? "warning" : "success", {}};
  // The health word itself ends the text key, so a new word needs a matching text.
  s.rows.append(textRow("admin-status-storage-health", "line", kStorage + "health_" + d.health));
  if (d.late) s.rows.append(textRow("admin-status-storage-late", "small", kStorage + "late"));
  if (d.failures > 0)
    s.rows.append(textRow("admin-status-storage-failures", "small", kStorage + "failures", {{"count", d.failures}}));
  // Both branches use the same row key because they fill the same place on the card: either the
  // count of good copies or the note that there are none.
  if (d.copiesTotal != 0)
    s.rows.append(textRow("admin-status-storage-copies", "small", kStorage + "copies",
                          {{"ok", d.copiesOk}, {"total", d.copiesTotal}}));
  else
    s.rows.append(textRow("admin-status-storage-copies", "small", kStorage + "none"));
  // Keyed by destination name, so two failed copies with the same name give equal keys here.
  // withUniqueKeys separates them before the rows reach the model.
  for (const QString& name : d.failedCopies)
    s.rows.append(
        textRow("admin-status-storage-copy-failed-" + name, "small", kStorage + "copy_failed", {{"name", name}}));
  return s;
}

// Lists the trunks in the order received, healthy ones included, with the same pill as on the
// card.
QList<StatusRow> trunksDetailRows(const TrunksOverview& d) {
  QList<StatusRow> out;
  for (const TrunkItem& t : d.trunks) out.append(trunkStatePill("admin-trunk-" + t.id, t.state, t.name));
  return out;
}

QList<StatusRow> certificatesDetailRows(const QList<CertificateItem>& d, const QDateTime& now) {
  QList<StatusRow> out;
  for (const CertificateItem& c : d) {
    StatusRow r;
    r.key = "admin-cert-" + c.id;
    r.kind = QStringLiteral("pill");
    r.title = c.name;
    r.subtitle = c.domains.join(QStringLiteral(", "));
    // Stays empty for a certificate without an end date; the row then has no expiry text, and the
    // tone test below must check for a value first.
    std::optional<qint64> days;
    if (c.notAfter) {
      days = daysUntil(now, *c.notAfter);
      r.textKey = kInsight + "cert_expires";
      // Converted to local time before the date is taken, so an end at 23:30 UTC reads as the next
      // day for a viewer at UTC+1.
      r.args = {{"date", QLocale().toString(c.notAfter->toLocalTime().date(), QLocale::ShortFormat)}, {"days", *days}};
    }
    r.pillKey = kInsight + (c.isSystem ? "cert_install" : "cert_company");
    // A failed status outranks the date. Otherwise 6 days or fewer, including negative counts,
    // gives busy, the same cutoff at which the card turns to danger.
    r.pillTone = c.status == u"failed" ? "missed" : days && *days <= 6 ? "busy" : "neutral";
    out.append(r);
  }
  return out;
}

// Reuses the card's run line and adds the error code as subtitle and the size as title. Either
// stays empty when the run does not report it.
QList<StatusRow> backupRunsDetailRows(const QList<BackupRunItem>& d) {
  QList<StatusRow> out;
  for (const BackupRunItem& run : d) {
    StatusRow r = backupRunLine(run, "admin-backup-" + run.id);
    r.subtitle = run.errorCode.value_or(QString());
    r.title = run.bytes ? formatBytes(*run.bytes) : QString();
    out.append(r);
  }
  return out;
}

// --- the page

namespace {
// A row key shown twice (two copies to one destination) is told apart by its place.
QList<StatusRow> withUniqueKeys(QList<StatusRow> rows) {
  // Changes the copy passed in, not the caller's rows. The first row keeps its key and a later one
  // with the same key gets its index: a, b, a becomes a, b, a#2.
  QSet<QString> seen;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (seen.contains(rows[i].key)) rows[i].key += u'#' + QString::number(i);
    seen.insert(rows[i].key);
  }
  return rows;
}

// Used for both the card's rows and its detail rows, so one set of role names serves the two
// lists. The names on the left are what QML reads; renaming one means changing the QML as well.
std::unique_ptr<platform::KeyedListModel<StatusRow>> rowsModel() {
  return std::make_unique<platform::KeyedListModel<StatusRow>>(
      [](const StatusRow& r) { return r.key; },
      std::vector<platform::ListRole<StatusRow>>{
          platform::listRole("rowKey", &StatusRow::key), platform::listRole("rowKind", &StatusRow::kind),
          platform::listRole("textKey", &StatusRow::textKey), platform::listRole("textArgs", &StatusRow::args),
          platform::listRole("rowTitle", &StatusRow::title), platform::listRole("pillKey", &StatusRow::pillKey),
          platform::listRole("pillTone", &StatusRow::pillTone), platform::listRole("fill", &StatusRow::fill),
          platform::listRole("low", &StatusRow::low), platform::listRole("rowSubtitle", &StatusRow::subtitle)});
}
}  // namespace

AdminSystemStatusState::AdminSystemStatusState(QObject* parent)
    : platform::ViewModel(parent),
      sections_(std::make_unique<platform::KeyedListModel<StatusSectionView>>(
          [](const StatusSectionView& s) { return s.listKey; },
          std::vector<platform::ListRole<StatusSectionView>>{
              platform::listRole("sectionId", &StatusSectionView::id),
              platform::listRole("area", &StatusSectionView::area),
              platform::listRole("listKey", &StatusSectionView::listKey),
              platform::listRole("titleKey", &StatusSectionView::titleKey),
              platform::listRole("companyCerts", &StatusSectionView::companyCerts),
              platform::listRole("systemCerts", &StatusSectionView::systemCerts)})) {}

// The watch callbacks use sections_ and the other members, so the subscriptions must end while
// those still exist. The base class destructor runs after the members are gone, which would be too
// late.
AdminSystemStatusState::~AdminSystemStatusState() { releaseSubscriptions(); }

void AdminSystemStatusState::start() {
  if (started_) return;
  started_ = true;
  // The permissions and the scopes arrive separately, so each callback stores its part and
  // rebuilds from both. Cards that need the missing part do not appear until it comes.
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    permissions_ = p;
    rebuild();
  });
  // A scope set in error counts as empty too, which hides the system cards instead of leaving them
  // up from an earlier value.
  watch(effectiveSystemScopesProvider, [this](const platform::AsyncValue<QSet<QString>>& v) {
    // Empty while it has no value yet.
    systemScopes_ = v.hasValue() && !v.hasError() ? v.value() : QSet<QString>();
    rebuild();
  });
}

// Loads nothing itself. The new list keys make new cards, and these load when started.
void AdminSystemStatusState::refresh() {
  ++generation_;
  rebuild();
}

void AdminSystemStatusState::rebuild() {
  sections_->setItems(statusSectionsFor(permissions_, systemScopes_, generation_));
  emit changed();
}

AdminStatusSectionState::AdminStatusSectionState(QObject* parent)
    : platform::ViewModel(parent), rows_(rowsModel()), detailRows_(rowsModel()) {}

// load() holds its own reference to this flag, so it can still read it after the object is gone.
AdminStatusSectionState::~AdminStatusSectionState() { *alive_ = false; }

QObject* AdminStatusSectionState::rowsObject() { return rows_.get(); }
QObject* AdminStatusSectionState::detailRowsObject() { return detailRows_.get(); }

bool AdminStatusSectionState::hasDetails() const {
  // Disk and storage have no detail rows, so they offer no detail page. While loading or after an
  // error the answer is false for the other areas too.
  return phase_ == u"data" && (area_ == u"trunks" || area_ == u"certs" || area_ == u"backup");
}

void AdminStatusSectionState::start() {
  if (started_) return;
  started_ = true;
  // The task runs on without an owner and may outlast this object; the alive flag in load() covers
  // that case.
  platform::detach(load(), QStringLiteral("admin status section"));
}

QCoro::Task<void> AdminStatusSectionState::load() {
  // Copied into the coroutine's frame before the first wait. Reading alive_ through this after a
  // wait would touch a destroyed object if the card had gone.
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<AdminRepository> repo = container().read(adminRepositoryProvider);
  // Taken once, before the request, so the card and its detail list count days from the same
  // moment.
  const QDateTime now = container().read(core::clockProvider)->now();
  StatusSectionSummary summary;
  QList<StatusRow> details;
  std::optional<QString> failure;
  try {
    // A missing repository takes the same path as a failed request and ends in the error phase.
    if (!repo) throw core::ApiError::blankForm();
    if (area_ == u"trunks") {
      QCoro::Task<TrunksOverview> t = repo->loadTrunks();
      const TrunksOverview d = co_await std::move(t);
      summary = summariseTrunks(d);
      details = trunksDetailRows(d);
    } else if (area_ == u"disk") {
      QCoro::Task<QList<DiskItem>> t = repo->loadDiskSpace();
      summary = summariseDisk(co_await std::move(t));
    } else if (area_ == u"certs") {
      QCoro::Task<QList<CertificateItem>> t = repo->loadCertificates(companyCerts_, systemCerts_);
      const QList<CertificateItem> d = co_await std::move(t);
      summary = summariseCertificates(d, now);
      details = certificatesDetailRows(d, now);
    } else if (area_ == u"backup") {
      QCoro::Task<QList<BackupRunItem>> t = repo->loadBackupRuns(10);
      const QList<BackupRunItem> d = co_await std::move(t);
      summary = summariseBackups(d);
      details = backupRunsDetailRows(d);
    } else if (area_ == u"storage") {
      QCoro::Task<StorageHealth> t = repo->loadStorageHealth();
      summary = summariseStorage(co_await std::move(t));
    } else {
      // An unknown or unset area ends here without a signal, and the phase stays at "loading".
      co_return;
    }
  } catch (...) {
    failure = adminErrorKey(std::current_exception());
  }
  // From the first wait to this point the code uses just locals, because this may no longer exist.
  // Code added above this check must keep to that; members may be touched again below it.
  if (!*alive) co_return;  // the card was replaced or removed
  if (failure) {
    phase_ = QStringLiteral("error");
    errorKey_ = *failure;
    // Clears the tone to neutral and leaves the row models as they are.
    summary_ = {QStringLiteral("neutral"), {}};
  } else {
    phase_ = QStringLiteral("data");
    summary_ = summary;
    // The models are filled before changed() goes out, so a listener that reacts to the "data"
    // phase finds the rows in place.
    rows_->setItems(withUniqueKeys(summary.rows));
    detailRows_->setItems(withUniqueKeys(details));
  }
  emit changed();
}

}  // namespace tarn::admin
