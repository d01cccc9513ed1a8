// The voicemail screen in the whole app against the stand-in server, by pointer and keyboard:
// reached from the calls hub, the mailbox picker and the folders, play with the pane beside the
// list from 680 wide and the scrubber under the row when narrow, a delete that asks first (Esc
// keeps the message), and in a shared mailbox claim and release with the handled-by line, a
// claim a colleague took first, and the transcript sheet. Screenshots: tarn-voicemail-*.png in
// every look.
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/platform/state/view_model.h"
#include "app/voicemail/voicemail_screen_state.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

using tarn::test::waitUntil;
using tarn::voicemail::VoicemailMessage;
using tarn::voicemail::VoicemailScreenState;

namespace {

class VoicemailWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("voicemail"); }
  void open() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 860);
    ASSERT_TRUE(shell->router().push(QStringLiteral("/voicemail")));
    ASSERT_TRUE(at(QStringLiteral("/voicemail")));
    QQuickItem* page = item(QStringLiteral("voicemail-page"));
    ASSERT_NE(page, nullptr);
    state = page->findChild<VoicemailScreenState*>();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(waitUntil([&] { return state->listPhase() == u"rows"; }));
  }
  QString subtitleOf(const QString& id) { return textOf(QStringLiteral("vm-subtitle-") + id); }
  std::optional<VoicemailMessage> message(const QString& id) {
    for (const VoicemailMessage& m : state->messages())
      if (m.id == id) return m;
    return std::nullopt;
  }
  VoicemailScreenState* state = nullptr;
};

}  // namespace

TEST_F(VoicemailWindow, TheHubLeadsHereAndAMessagePlaysInThePaneOrUnderItsRow) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  // The calls hub's voicemail segment has the way to every mailbox, by pointer.
  click(QStringLiteral("shell-tab-calls"));
  click(QStringLiteral("calls-seg-voicemail"));
  ASSERT_TRUE(shown(QStringLiteral("calls-vm-vm-1")));
  click(QStringLiteral("calls-vm-more"));
  ASSERT_TRUE(at(QStringLiteral("/voicemail")));
  QQuickItem* page = item(QStringLiteral("voicemail-page"));
  ASSERT_NE(page, nullptr);
  state = page->findChild<VoicemailScreenState*>();
  ASSERT_NE(state, nullptr);
  ASSERT_TRUE(waitUntil([&] { return state->listPhase() == u"rows"; }));

  // Three mailboxes: the own one first, then the two shared ones by extension.
  EXPECT_EQ(state->mailboxCount(), 3);
  EXPECT_TRUE(shown(QStringLiteral("vm-mailbox")));
  EXPECT_EQ(state->newCount(), 1);
  EXPECT_EQ(textOf(QStringLiteral("vm-title-vm-1")), QStringLiteral("Oliver Grant"));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("new")));

  // Wide: play by pointer shows the message in the pane; playing a new message moves it to
  // heard, and the row stays while it plays.
  click(QStringLiteral("vm-play-vm-1"));
  ASSERT_TRUE(waitUntil([&] { return state->playingId() == u"vm-1" && state->playing(); }));
  EXPECT_TRUE(shown(QStringLiteral("vm-detail-vm-1")));
  ASSERT_TRUE(waitUntil([&] { return message(QStringLiteral("vm-1")) && message("vm-1")->folder == u"old"; }));
  EXPECT_TRUE(showsNow(QStringLiteral("vm-vm-1")));
  ASSERT_NO_FATAL_FAILURE(screenshot(QStringLiteral("playing-wide")));
  // Narrow: the scrubber shows under the playing row and the pane is gone.
  window->resize(420, 860);
  EXPECT_TRUE(shown(QStringLiteral("vm-scrub-vm-1")));
  EXPECT_FALSE(showsNow(QStringLiteral("vm-detail")));
  ASSERT_NO_FATAL_FAILURE(screenshot(QStringLiteral("playing-narrow")));
  // Space on the keyboard's row pauses it.
  state->togglePlay(QStringLiteral("vm-1"));
  ASSERT_TRUE(waitUntil([&] { return !state->playing(); }));

  // The folders: "saved" holds vm-2, with its own menu.
  window->resize(1440, 860);
  click(QStringLiteral("vm-folder-saved"));
  ASSERT_TRUE(waitUntil([&] { return state->folder() == u"saved" && state->listPhase() == u"rows"; }));
  EXPECT_TRUE(shown(QStringLiteral("vm-vm-2")));
  EXPECT_FALSE(showsNow(QStringLiteral("vm-vm-1")));
}

TEST_F(VoicemailWindow, ADeleteAsksFirstAndEscKeepsTheMessage) {
  ASSERT_NO_FATAL_FAILURE(open());
  state->onMenu(QStringLiteral("vm-1"), QStringLiteral("delete"));
  ASSERT_TRUE(shown(QStringLiteral("vm-delete-dialog")));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("delete-question")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("vm-delete-dialog")));
  EXPECT_TRUE(message(QStringLiteral("vm-1")).has_value());
  EXPECT_TRUE(at(QStringLiteral("/voicemail")));  // Esc closed the question, not the page

  state->onMenu(QStringLiteral("vm-1"), QStringLiteral("delete"));
  ASSERT_TRUE(shown(QStringLiteral("vm-delete-yes")));
  click(QStringLiteral("vm-delete-yes"));
  ASSERT_TRUE(waitUntil([&] { return !message(QStringLiteral("vm-1")).has_value(); }));
  EXPECT_TRUE(server.state().value(QStringLiteral("vm.deleted")).toArray().contains(QStringLiteral("vm-1")));
}

TEST_F(VoicemailWindow, ASharedMailboxClaimsReleasesAndSaysWhoHandlesAMessage) {
  ASSERT_NO_FATAL_FAILURE(open());
  state->switchMailbox(2);  // Shared mailbox 240, where the user is the supervisor
  ASSERT_TRUE(waitUntil([&] { return state->listPhase() == u"rows" && message(QStringLiteral("vm-t1")); }));
  state->onMenu(QStringLiteral("vm-t1"), QStringLiteral("claim"));
  ASSERT_TRUE(
      waitUntil([&] { return subtitleOf(QStringLiteral("vm-t1")).contains(QStringLiteral("Handled by you")); }));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("shared-claimed")));
  state->onMenu(QStringLiteral("vm-t1"), QStringLiteral("release"));
  ASSERT_TRUE(waitUntil([&] { return !subtitleOf(QStringLiteral("vm-t1")).contains(QStringLiteral("Handled")); }));

  // The colleague's claim in "old" names the colleague from the members.
  click(QStringLiteral("vm-folder-old"));
  ASSERT_TRUE(waitUntil([&] { return message(QStringLiteral("vm-t2")).has_value(); }));
  ASSERT_TRUE(waitUntil([&] { return subtitleOf(QStringLiteral("vm-t2")).contains(QStringLiteral("Anna Berg")); }));

  // A colleague claims first: the claim is refused, said, and the list reloads once.
  click(QStringLiteral("vm-folder-new"));
  ASSERT_TRUE(waitUntil([&] { return message(QStringLiteral("vm-t1")).has_value(); }));
  server.setState(QJsonObject{
      {"vm.claims", QJsonObject{{"vm-t1", QJsonObject{{"by", "u-anna"}, {"at", "2026-12-01T09:40:00Z"}}}}}});
  server.clearRequests();
  state->onMenu(QStringLiteral("vm-t1"), QStringLiteral("claim"));
  ASSERT_TRUE(waitUntil([&] { return subtitleOf(QStringLiteral("vm-t1")).contains(QStringLiteral("Anna Berg")); }));
  int reloads = 0;
  for (const QJsonValue& r : server.requests())
    if (r.toObject().value(QStringLiteral("path")).toString().endsWith(QStringLiteral("mbx-support/messages")))
      ++reloads;
  EXPECT_EQ(reloads, 1);

  // The transcript sheet of a message without one says so.
  state->onMenu(QStringLiteral("vm-t1"), QStringLiteral("transcript"));
  ASSERT_TRUE(shown(QStringLiteral("transcript-none")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("transcript-none")));
}

TEST_F(VoicemailWindow, TheTranscriptSheetShowsTheSummaryItemsAndWords) {
  ASSERT_NO_FATAL_FAILURE(open());
  state->onMenu(QStringLiteral("vm-1"), QStringLiteral("transcript"));
  ASSERT_TRUE(shown(QStringLiteral("transcript-title")));
  EXPECT_TRUE(shown(QStringLiteral("transcript-words")));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("transcript")));
}

TEST_F(VoicemailWindow, AnMp3MessageIsSavedAsMp3AndAudioOfNoFormatIsRefused) {
  server.setState(QJsonObject{{"vm.audio", QJsonObject{{"vm-1", "mp3"}, {"vm-2", "garbage"}}}});
  ASSERT_NO_FATAL_FAILURE(open());
  QSignalSpy ready(state, &VoicemailScreenState::exportReady);
  QSignalSpy toasts(state, &VoicemailScreenState::toast);
  state->onMenu(QStringLiteral("vm-1"), QStringLiteral("export"));
  ASSERT_TRUE(waitUntil([&] { return ready.size() == 1; }));
  const QUrl suggested = ready.first().first().toUrl();
  EXPECT_TRUE(suggested.fileName().endsWith(QStringLiteral(".mp3"))) << suggested.toString().toStdString();
  EXPECT_TRUE(suggested.fileName().startsWith(QStringLiteral("voicemail-+441632960123-")));
  // The chooser's answer: the file is written whole, in its own format.
  QTemporaryDir target;
  const QString path = target.filePath(suggested.fileName());
  state->saveExport(QUrl::fromLocalFile(path));
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFB", 2));
  EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
  // A second answer without a new export does nothing; a dismissed chooser keeps nothing.
  state->saveExport(QUrl::fromLocalFile(target.filePath(QStringLiteral("again.mp3"))));
  EXPECT_FALSE(QFile::exists(target.filePath(QStringLiteral("again.mp3"))));

  // Garbage audio is not saved under any name.
  click(QStringLiteral("vm-folder-saved"));
  ASSERT_TRUE(waitUntil([&] { return message(QStringLiteral("vm-2")).has_value(); }));
  toasts.clear();
  state->onMenu(QStringLiteral("vm-2"), QStringLiteral("export"));
  ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
  EXPECT_EQ(toasts.first().first().toString(), QStringLiteral("app.export.failed"));
  EXPECT_EQ(ready.size(), 1);
}

TEST_F(VoicemailWindow, AColleaguesClaimChangesTheRowInPlaceAndAReconnectReloadsTheSharedListOnce) {
  ASSERT_NO_FATAL_FAILURE(open());
  state->switchMailbox(1);  // Shared mailbox 230
  ASSERT_TRUE(waitUntil([&] { return state->listPhase() == u"rows" && !state->liveOff(); }));
  const auto listReads = [&] {
    int n = 0;
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value(QStringLiteral("path")).toString().endsWith(QStringLiteral("mbx-sales/messages"))) ++n;
    return n;
  };
  server.clearRequests();
  // A colleague's claim arrives as an event and changes the row in place, without a reload.
  server.control("POST", QStringLiteral("events/publish"),
                 QJsonObject{{"type", "voicemail.shared_changed"},
                             {"data", QJsonObject{{"extension_id", "ext-230"},
                                                  {"message_id", "vm-s1"},
                                                  {"change", "claimed"},
                                                  {"claimed_by_user_id", "u-anna"}}}});
  ASSERT_TRUE(waitUntil([&] { return subtitleOf(QStringLiteral("vm-s1")).contains(QStringLiteral("Anna Berg")); }));
  EXPECT_EQ(listReads(), 0);
  // The socket drops: the notice says so, and the reconnect reads the list once.
  server.control("POST", QStringLiteral("events/fault"), QJsonObject{{"mode", "drop"}});
  ASSERT_TRUE(waitUntil([&] { return state->liveOff(); }));
  EXPECT_TRUE(shown(QStringLiteral("vm-live-off")));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("live-off")));
  ASSERT_TRUE(waitUntil([&] { return !state->liveOff(); }, std::chrono::seconds(20)));
  ASSERT_TRUE(waitUntil([&] { return listReads() == 1; }));
  EXPECT_EQ(listReads(), 1);
}
