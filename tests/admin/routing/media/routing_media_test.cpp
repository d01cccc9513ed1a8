// The media browser: file names, lengths and row texts as tables; a save that never shows a part
// of a file and numbers a taken name; and against the stand-in server: mailboxes and a mailbox's
// messages by folder, a folder or a period switched during a load-more drops that result, the raw audio of a
// message and of a recording through a relative link, and through an absolute one on another
// loopback port, which gets no token; a save against each of the server's faults writes nothing.
#include "app/admin/media/routing_media.h"
#include "app/admin/media/admin_media_repository.h"
#include "app/admin/routing/media/routing_media_state.h"

#include "app/core/http/api_failure.h"
#include "app/core/support/file_name.h"
#include "app/voicemail/public/recordings.h"
#include "app/voicemail/public/voicemail.h"
#include "tests/admin/routing/routing_faults.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;
using tarn::test::runTask;
using tarn::test::waitUntil;

// The caller's number goes into the name with only its plus sign and digits: "+44 (20) 7946-0958"
// loses its spaces, brackets and dash and becomes +442079460958. An empty number and one without
// digits both give "unknown", so the name never has an empty middle part.
TEST(MediaRows, FileNames) {
  // Built in local time, so the expected stamp 20260304-0506 repeats these same date and clock
  // digits in whatever zone the machine runs.
  const QDateTime at(QDate(2026, 3, 4), QTime(5, 6), Qt::LocalTime);
  struct VmCase {
    const char* number;
    const char* name;
  };
  for (const VmCase& c : {VmCase{"+44 (20) 7946-0958", "voicemail-+442079460958-20260304-0506.wav"},
                          VmCase{"", "voicemail-unknown-20260304-0506.wav"},
                          VmCase{"anonymous", "voicemail-unknown-20260304-0506.wav"}}) {
    AdminVoicemailRow row;
    row.callerNumber = QLatin1String(c.number);
    row.receivedAt = at;
    EXPECT_EQ(voicemailFileName(row), QLatin1String(c.name)) << c.number;
  }
  AdminRecordingRow rec;
  rec.startedAt = at;
  // Only the first eight characters of the id reach the name, here 0f8fad5b. The second id,
  // rec-0001, is exactly eight characters long and stays whole, which also shows that the cut goes
  // by length and not at the first dash.
  rec.id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(recordingFileName(rec), "recording-20260304-0506-0f8fad5b.wav");
  rec.id = QStringLiteral("rec-0001");
  EXPECT_EQ(recordingFileName(rec), "recording-20260304-0506-rec-0001.wav");
}

TEST(MediaRows, Texts) {
  // The argument is in milliseconds and rounds to the nearest second: 64500 is 64.5 s, which goes
  // up to 65 s and reads 1:05, while 400 goes down to zero.
  EXPECT_EQ(roundedMinutesAndSeconds(64500), "1:05");
  EXPECT_EQ(roundedMinutesAndSeconds(400), "0:00");
  AdminVoicemailRow vm;
  // The padding has to be trimmed before the title is put together. A name of nothing but spaces
  // therefore counts as no name, and with the number cleared too the title comes out empty.
  vm.callerName = QStringLiteral("  Ada ");
  vm.callerNumber = QStringLiteral("201");
  EXPECT_EQ(voicemailCallerTitle(vm), "Ada (201)");
  vm.callerNumber.clear();
  EXPECT_EQ(voicemailCallerTitle(vm), "Ada");
  vm.callerName = QStringLiteral("  ");
  EXPECT_EQ(voicemailCallerTitle(vm), "");  // shown as the unknown caller

  struct RecCase {
    const char* direction;
    const char* status;
    const char* dirKey;
    const char* pill;
    const char* tone;
    bool playable;
  };
  // The rows cover both named directions and both named states, plus a value outside each pair:
  // "transfer" falls back to the internal direction and "uploading" to the "other" pill. A stored
  // recording carries no pill and is the only one here that can be played.
  const RecCase cases[] = {
      {"outbound", "stored", "app.admin_more.dir_outbound", "", "", true},
      {"inbound", "failed", "app.admin_more.dir_inbound", "app.admin_more.rec_status_failed", "missed", false},
      {"transfer", "uploading", "app.admin_more.dir_internal", "app.admin_more.rec_status_other", "neutral", false},
  };
  for (const RecCase& c : cases) {
    AdminRecordingRow r;
    r.id = QStringLiteral("r");
    r.callId = QStringLiteral("call-9");
    r.direction = QLatin1String(c.direction);
    r.status = QLatin1String(c.status);
    const MediaRowView v = recordingRowView(r);
    EXPECT_EQ(v.title, "call-9");  // no parties: the call id
    EXPECT_EQ(v.subtitleKey, QLatin1String(c.dirKey));
    EXPECT_EQ(v.pill, QLatin1String(c.pill));
    EXPECT_EQ(v.pillTone, QLatin1String(c.tone));
    EXPECT_EQ(v.playable, c.playable);
  }
}

// Two saves ask for the same name in one folder. Each returns the path it really wrote, so the
// caller learns the numbered name from the result and must not assume the name it asked for.
TEST(MediaSaving, ATakenNameGetsANumberAndNoPartIsLeft) {
  QTemporaryDir dir;
  const std::optional<QString> first = core::writeNewFileAtomically(dir.path(), QStringLiteral("a.wav"), "one");
  const std::optional<QString> second = core::writeNewFileAtomically(dir.path(), QStringLiteral("a.wav"), "two");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(QFileInfo(*first).fileName(), "a.wav");
  EXPECT_EQ(QFileInfo(*second).fileName(), "a (1).wav");
  // The first file is read back after the second save, so a save that replaced the taken name
  // would show up here as "two".
  QFile f(*first);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "one");
  // Hidden files are counted as well, because a leftover with a leading dot would otherwise go
  // unnoticed.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no part file
  // On Linux an ordinary directory can't be made under /proc, even by root, so this write fails
  // under any account and must come back as an empty optional.
  EXPECT_FALSE(core::writeNewFileAtomically(QStringLiteral("/proc/tarn-no-such"), QStringLiteral("a.wav"), "x"));
}

// --- against the stand-in server

namespace {

// A loopback host that refuses any request with a token and otherwise answers `body`.
class OtherHost : public QTcpServer {
 public:
  explicit OtherHost(QByteArray body) : body_(std::move(body)) {
    // No port is given, so the system picks a free one; callers read it from serverPort() when
    // they build a link.
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
      QTcpSocket* s = nextPendingConnection();
      connect(s, &QTcpSocket::readyRead, s, [this, s] {
        request_ += s->readAll();
        // A request may arrive in several pieces, so nothing is answered until the blank line that
        // ends the headers is in the buffer.
        if (!request_.contains("\r\n\r\n")) return;
        // Lower-casing makes the match independent of how the client spells the header, and the
        // leading line break ties it to the start of a header line, so the same word in the path
        // doesn't count.
        const bool token = request_.toLower().contains("\r\nauthorization:");
        sawToken = sawToken || token;
        const QByteArray payload = token ? QByteArray("no") : body_;
        s->write((token ? "HTTP/1.1 401 Unauthorized\r\n" : "HTTP/1.1 200 OK\r\n") +
                 QByteArray("Content-Type: audio/wav\r\nContent-Length: ") + QByteArray::number(payload.size()) +
                 "\r\nConnection: close\r\n\r\n" + payload);
        // Qt closes the socket only after the pending bytes are written, so the answer isn't cut
        // short.
        s->disconnectFromHost();
      });
    });
  }
  bool sawToken = false;

 private:
  QByteArray body_;
  QByteArray request_;
};

class MediaServer : public tarn::test::SignedInServerTest {
 protected:
  void SetUp() override {
    SignedInServerTest::SetUp();
    QJsonArray permissions;
    for (const char* k : {"voicemail:read", "recordings:read"})
      permissions.append(QJsonObject{{"key", k}, {"reach", "company"}});
    server.setState({{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
  }
  std::shared_ptr<core::ApiClient> api() { return container.read(core::apiClientProvider); }
  std::shared_ptr<AdminMediaRepository> repo() { return container.read(adminMediaRepositoryProvider); }
};

}  // namespace

TEST_F(MediaServer, MailboxesMessagesAndTheirAudio) {
  const QList<AdminMailboxRow> boxes = runTask(repo()->fetchMailboxes());
  ASSERT_GE(boxes.size(), 3);
  // Neighbours are compared pairwise, so equal numbers are allowed; the size check above makes
  // sure there are pairs to compare.
  for (int i = 1; i < boxes.size(); ++i) EXPECT_LE(boxes[i - 1].number, boxes[i].number);
  const AdminVoicemailPage news =
      runTask(repo()->fetchVoicemails(QStringLiteral("mbx-support"), QStringLiteral("new"), std::nullopt));
  ASSERT_EQ(news.rows.size(), 1);
  EXPECT_EQ(news.rows[0].id, "vm-t1");
  // The colons of folder:eq:new travel percent-encoded as %3A. This looks at the latest request,
  // so it has to come before the audio is fetched.
  EXPECT_TRUE(server.requests().last()["query"].toString().contains("filter=folder%3Aeq%3Anew"));
  const QByteArray audio = runTask(repo()->voicemailAudio(QStringLiteral("vm-t1")));
  EXPECT_TRUE(audio.startsWith("RIFF"));
}

TEST_F(MediaServer, ASwitchedFolderDropsTheLoadMoreResult) {
  // Real messages are fetched before any fault is set on this path; their JSON then fills the
  // faked pages, so the list parses them like ordinary answers.
  const QList<voicemail::VoicemailMessage> all = runTask(api()->group<voicemail::VoicemailApi>().listMessagePage(
                                                             QStringLiteral("mbx-201"), std::nullopt, std::nullopt))
                                                     .items;
  ASSERT_EQ(all.size(), 3);
  const QString path = QStringLiteral("/api/v1/voicemail/mailboxes/mbx-201/messages");
  // A first page that says more follow, and a late second page.
  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", path},
                              {"status", 200},
                              {"body", QJsonObject{{"items", QJsonArray{all[0].toJson()}}, {"next_cursor", "c2"}}}});
  VoicemailAdminListState list;
  list.setContainer(&container);
  list.open(QStringLiteral("mbx-201"));
  ASSERT_TRUE(waitUntil([&] { return list.phase() == "list"; }));
  ASSERT_EQ(list.rows().size(), 1);
  ASSERT_TRUE(list.hasMore());
  // The delay of 800 ms keeps the second page on its way while the folder is switched. Without it
  // the page could be added before the switch, and the test would prove nothing.
  server.addFault(
      QJsonObject{{"method", "GET"},
                  {"path", path},
                  {"status", 200},
                  {"delay_ms", 800},
                  {"body", QJsonObject{{"items", QJsonArray{all[2].toJson()}}, {"next_cursor", QJsonValue()}}}});
  list.loadMore();
  ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= 1 && list.loadingMore(); }));
  list.setFolder(QStringLiteral("saved"));
  ASSERT_TRUE(waitUntil([&] { return !list.loadingMore() && list.phase() == "list"; }));
  ASSERT_EQ(list.rows().size(), 1);
  EXPECT_EQ(list.rows().at(0).id, "vm-2");  // the saved one only; the late page is dropped
  // The cursor "c2" belonged to the old folder; if it survived the switch, the list would still
  // offer more.
  EXPECT_FALSE(list.hasMore());
}

TEST_F(MediaServer, ASwitchedPeriodDropsTheLoadMoreResult) {
  const QString path = QStringLiteral("/api/v1/recordings");
  const QJsonArray stored =
      QJsonDocument::fromJson(server.plain("GET", path + QStringLiteral("?limit=50"), {}, server.signIn()).body)
          .object()["items"]
          .toArray();
  ASSERT_FALSE(stored.isEmpty());
  // A copy of a stored recording parses like any other, and its changed id makes it recognisable
  // if the late page slips into the rows.
  QJsonObject late = stored[0].toObject();
  late["id"] = "rec-late";
  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", path},
                              {"status", 200},
                              {"body", QJsonObject{{"items", QJsonArray{stored[0]}}, {"next_cursor", "c2"}}}});
  AdminRecordingsListState list;
  list.setContainer(&container);
  list.start();
  ASSERT_TRUE(waitUntil([&] { return list.phase() == "list"; }));
  ASSERT_TRUE(list.hasMore());
  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", path},
                              {"status", 200},
                              {"delay_ms", 800},
                              {"body", QJsonObject{{"items", QJsonArray{late}}, {"next_cursor", QJsonValue()}}}});
  list.loadMore();
  ASSERT_TRUE(waitUntil([&] { return list.loadingMore(); }));
  list.setPeriod(QStringLiteral("month"));
  EXPECT_EQ(list.period(), "month");
  // Any phase but "loading" will do, so the test doesn't depend on the chosen month having
  // recordings.
  ASSERT_TRUE(waitUntil([&] { return !list.loadingMore() && list.phase() != "loading"; }));
  for (const MediaRowView& r : list.rows().items()) EXPECT_NE(r.id, "rec-late");
}

TEST_F(MediaServer, RecordingAudioThroughRelativeAndAbsoluteLinks) {
  QCoro::Task<AdminRecordingPage> listing = repo()->fetchRecordings(QDateTime::currentDateTime().addDays(-3650), {});
  const AdminRecordingPage page = runTask(std::move(listing));
  ASSERT_FALSE(page.rows.isEmpty());
  QString stored;
  for (const AdminRecordingRow& r : page.rows)
    if (r.status == u"stored") stored = r.id;
  ASSERT_FALSE(stored.isEmpty());
  EXPECT_TRUE(runTask(repo()->recordingAudio(stored)).startsWith("RIFF"));  // the server's own path

  OtherHost other("RIFF-elsewhere");
  // The link for this one recording now points to another port on the same loopback address. A
  // different port is a different origin, so the token must stay behind, although plain http is
  // accepted for loopback.
  server.setState({{QStringLiteral("recordings.url.") + stored,
                    QStringLiteral("http://127.0.0.1:%1/r.wav").arg(other.serverPort())}});
  // The exact bytes prove that the audio came from the other host; had a token been sent, the body
  // would have been "no".
  EXPECT_EQ(runTask(repo()->recordingAudio(stored)), "RIFF-elsewhere");
  EXPECT_FALSE(other.sawToken);

  server.setState({{QStringLiteral("recordings.url.") + stored, QStringLiteral("http://example.com/r.wav")}});
  EXPECT_THROW(runTask(repo()->recordingAudio(stored)), core::ApiError);  // not https, not loopback
}

TEST_F(MediaServer, AFailedSaveShowsOneErrorAndWritesNothing) {
  QTemporaryDir folder;
  VoicemailAdminListState list;
  list.setContainer(&container);
  list.open(QStringLiteral("mbx-support"));
  ASSERT_TRUE(waitUntil([&] { return list.phase() == "list"; }));
  // A copy of the rows from before the faults, compared after each one to show that a failed save
  // leaves the list as it was.
  const QList<MediaRowView> before = list.rows().items();
  QStringList toasts;
  QObject::connect(&list, &MediaListState::toast, [&](const QString& key, const QVariantMap&) { toasts.append(key); });
  for (const tarn::test::RoutingFault& f : tarn::test::routingFaults()) {
    toasts.clear();
    tarn::test::withFault(server, f, "GET", "/api/v1/voicemail/messages/vm-t1/audio", [&] {
      // A QCoro task runs at once up to its first suspension, so the busy id can be checked before
      // the task is waited for. It must be empty again once the save has ended, also after a
      // failure.
      QCoro::Task<void> saving = list.saveTask(QStringLiteral("vm-t1"), folder.path());
      EXPECT_EQ(list.busyId(), "vm-t1") << f.name;
      runTask(std::move(saving));
    });
    ASSERT_EQ(toasts.size(), 1) << f.name;
    EXPECT_NE(toasts[0], "app.admin_more.saved_to") << f.name;
    EXPECT_TRUE(list.busyId().isEmpty()) << f.name;
    EXPECT_EQ(list.rows().items(), before) << f.name;
    // Hidden files are included, so a partly written download would be found too.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << f.name;
  }
  // With no fault in place the same save goes through, which shows that the failures didn't block
  // later saves and that the empty folder above wasn't due to an unusable path. The toasts aren't
  // cleared here, so the last one must be new to match.
  runTask(list.saveTask(QStringLiteral("vm-t1"), folder.path()));
  EXPECT_EQ(toasts.last(), "app.admin_more.saved_to");
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}
