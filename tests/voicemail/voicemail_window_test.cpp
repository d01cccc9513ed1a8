// The voicemail screen in the whole app against the stand-in server, by pointer and keyboard:
// reached from the calls hub, the mailbox picker and the folders, play with the pane beside the
// list from 680 wide and the scrubber under the row when narrow, a delete that asks first (Esc
// keeps the message), and in a shared mailbox claim and release with the handled-by line, a
// claim a colleague took first, and the transcript sheet. Screenshots: tarn-voicemail-*.png in
// every look.
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "app/voicemail/greetings_state.h"
#include "app/voicemail/mailbox_settings_state.h"
#include "app/voicemail/public/greeting_recorder.h"
#include "app/voicemail/voicemail_screen_state.h"
#include "tests/chat/room/pulse_null_sink.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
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
    ASSERT_TRUE(waitUntil([&] { return state->messages()->phase() == u"rows"; }));
  }
  QString subtitleOf(const QString& id) { return textOf(QStringLiteral("vm-subtitle-") + id); }
  std::optional<VoicemailMessage> message(const QString& id) {
    for (const VoicemailMessage& m : state->messages()->items())
      if (m.id == id) return m;
    return std::nullopt;
  }
  // The mailboxes the screen lists.
  QStringList mailboxIds() {
    QStringList ids;
    QAbstractItemModel* m = state->mailboxes();
    for (int i = 0; i < m->rowCount(); ++i) ids.append(m->index(i, 0).data(m->roleNames().key("mailboxId")).toString());
    return ids;
  }
  // The mailbox settings page of mbx-201, its greetings read.
  void openGreetings(tarn::voicemail::GreetingsState** greetings) {
    ASSERT_TRUE(shell->router().push(QStringLiteral("/voicemail/mbx-201/settings")));
    QQuickItem* page = item(QStringLiteral("vm-settings-page"));
    ASSERT_NE(page, nullptr);
    *greetings = page->findChild<tarn::voicemail::GreetingsState*>();
    ASSERT_NE(*greetings, nullptr);
    ASSERT_TRUE(waitUntil([&] { return (*greetings)->phase() == u"ready"; }));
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
  ASSERT_TRUE(waitUntil([&] { return state->messages()->phase() == u"rows"; }));

  // Three mailboxes: the own one first, then the two shared ones by extension.
  EXPECT_EQ(state->mailboxCount(), 3);
  EXPECT_TRUE(shown(QStringLiteral("vm-mailbox")));
  EXPECT_EQ(state->newCount(), 1);
  EXPECT_EQ(textOf(QStringLiteral("vm-title-vm-1")), QStringLiteral("Oliver Grant"));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("new")));

  // Wide: play by pointer shows the message in the pane; playing a new message moves it to
  // heard, and the row stays while it plays.
  click(QStringLiteral("vm-play-vm-1"));
  ASSERT_TRUE(waitUntil([&] { return state->player()->playingId() == u"vm-1" && state->player()->playing(); }));
  EXPECT_TRUE(shown(QStringLiteral("vm-detail-vm-1")));
  // The pane shows the selected message's own caller, with its call back and its scrubber.
  EXPECT_EQ(textOf(QStringLiteral("vm-detail-title")), QStringLiteral("Oliver Grant"));
  EXPECT_TRUE(showsNow(QStringLiteral("vm-detail-call")));
  EXPECT_TRUE(showsNow(QStringLiteral("vm-detail-scrub-vm-1")));
  ASSERT_TRUE(waitUntil([&] { return message(QStringLiteral("vm-1")) && message("vm-1")->folder == u"old"; }));
  EXPECT_TRUE(showsNow(QStringLiteral("vm-vm-1")));
  ASSERT_NO_FATAL_FAILURE(screenshot(QStringLiteral("playing-wide")));
  // Narrow: the scrubber shows under the playing row and the pane is gone.
  window->resize(420, 860);
  EXPECT_TRUE(shown(QStringLiteral("vm-scrub-vm-1")));
  EXPECT_FALSE(showsNow(QStringLiteral("vm-detail")));
  ASSERT_NO_FATAL_FAILURE(screenshot(QStringLiteral("playing-narrow")));
  // Space on the keyboard's row pauses it.
  state->player()->togglePlay(QStringLiteral("vm-1"));
  ASSERT_TRUE(waitUntil([&] { return !state->player()->playing(); }));

  // The folders: "saved" holds vm-2, with its own menu.
  window->resize(1440, 860);
  click(QStringLiteral("vm-folder-saved"));
  ASSERT_TRUE(waitUntil([&] { return state->folder() == u"saved" && state->messages()->phase() == u"rows"; }));
  EXPECT_TRUE(shown(QStringLiteral("vm-vm-2")));
  EXPECT_FALSE(showsNow(QStringLiteral("vm-vm-1")));
}

// A page after the shown ones that fails, cannot reach the server or hangs keeps the rows; the
// first two say why and the button tries again.
TEST_F(VoicemailWindow, AFailedNextPageKeepsTheRowsSaysWhyAndTriesAgain) {
  server.setState(QJsonObject{{"vm.generated_new", QJsonObject{{"mbx-201", 110}}}});
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(state->messages()->items().size(), 50);
  const QJsonObject page{{"method", "GET"}, {"path", "/api/v1/voicemail/mailboxes/mbx-201/messages"}};
  const auto fault = [&](const char* mode) {
    QJsonObject f = page;
    f.insert("mode", mode);
    f.insert("status", 500);
    f.insert("count", 1);
    server.addFault(f);
  };
  // A server error, then the server gone (every connection dropped unanswered; a single dropped
  // connection the network layer sends again by itself).
  const struct {
    const char* what;
    const char* why;
  } faults[] = {{"500", "More messages could not be loaded. Try again."},
                {"gone", "More messages could not be loaded: the server cannot be reached."}};
  for (const auto& f : faults) {
    if (f.what == std::string("500"))
      fault("fail");
    else
      ASSERT_NO_FATAL_FAILURE(takeServerAway());
    click(QStringLiteral("vm-more"));
    ASSERT_TRUE(waitUntil([&] { return noticeText(QStringLiteral("vm-more-failed")) == QLatin1String(f.why); }))
        << f.what << ": " << noticeText(QStringLiteral("vm-more-failed")).toStdString();
    EXPECT_EQ(state->messages()->phase(), QStringLiteral("rows")) << f.what;
    EXPECT_EQ(state->messages()->items().size(), 50) << f.what;
    EXPECT_EQ(item(QStringLiteral("vm-more"))->property("label").toString(), QStringLiteral("Try again"));
  }
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("more-failed")));
  server.setAvailable(true);

  // Tried again by keyboard: the next page joins the rows and the notice goes.
  pressOnFocused(QStringLiteral("vm-more"));
  ASSERT_TRUE(waitUntil([&] { return state->messages()->items().size() == 100; }));
  EXPECT_TRUE(gone(QStringLiteral("vm-more-failed")));
  EXPECT_EQ(item(QStringLiteral("vm-more"))->property("label").toString(), QStringLiteral("More messages"));

  // A page that hangs: the rows stay and a second press asks nothing more while it waits.
  fault("hang");
  click(QStringLiteral("vm-more"));
  ASSERT_TRUE(waitUntil([&] { return state->messages()->loadingMore(); }));
  const auto pageReads = [&] {
    int n = 0;
    for (const QJsonValue& r : server.requests())
      if (r[QStringLiteral("path")].toString() == page[QStringLiteral("path")].toString()) ++n;
    return n;
  };
  const int asked = pageReads();
  click(QStringLiteral("vm-more"));
  EXPECT_TRUE(settle());
  EXPECT_EQ(pageReads(), asked);
  EXPECT_EQ(state->messages()->phase(), QStringLiteral("rows"));
  EXPECT_EQ(state->messages()->items().size(), 100);
  EXPECT_FALSE(showsNow(QStringLiteral("vm-more-failed")));
}

TEST_F(VoicemailWindow, ADeleteAsksFirstAndEscKeepsTheMessage) {
  ASSERT_NO_FATAL_FAILURE(open());
  state->actions()->onMenu(QStringLiteral("vm-1"), QStringLiteral("delete"));
  ASSERT_TRUE(shown(QStringLiteral("vm-delete-dialog")));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("delete-question")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("vm-delete-dialog")));
  EXPECT_TRUE(message(QStringLiteral("vm-1")).has_value());
  EXPECT_TRUE(at(QStringLiteral("/voicemail")));  // Esc closed the question, not the page

  state->actions()->onMenu(QStringLiteral("vm-1"), QStringLiteral("delete"));
  ASSERT_TRUE(shown(QStringLiteral("vm-delete-yes")));
  click(QStringLiteral("vm-delete-yes"));
  ASSERT_TRUE(waitUntil([&] { return !message(QStringLiteral("vm-1")).has_value(); }));
  EXPECT_TRUE(server.state().value(QStringLiteral("vm.deleted")).toArray().contains(QStringLiteral("vm-1")));
}

TEST_F(VoicemailWindow, ASharedMailboxClaimsReleasesAndSaysWhoHandlesAMessage) {
  ASSERT_NO_FATAL_FAILURE(open());
  state->switchMailbox(2);  // Shared mailbox 240, where the user is the supervisor
  ASSERT_TRUE(waitUntil([&] { return state->messages()->phase() == u"rows" && message(QStringLiteral("vm-t1")); }));
  state->actions()->onMenu(QStringLiteral("vm-t1"), QStringLiteral("claim"));
  ASSERT_TRUE(
      waitUntil([&] { return subtitleOf(QStringLiteral("vm-t1")).contains(QStringLiteral("Handled by you")); }));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("shared-claimed")));
  state->actions()->onMenu(QStringLiteral("vm-t1"), QStringLiteral("release"));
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
  state->actions()->onMenu(QStringLiteral("vm-t1"), QStringLiteral("claim"));
  ASSERT_TRUE(waitUntil([&] { return subtitleOf(QStringLiteral("vm-t1")).contains(QStringLiteral("Anna Berg")); }));
  int reloads = 0;
  for (const QJsonValue& r : server.requests())
    if (r.toObject().value(QStringLiteral("path")).toString().endsWith(QStringLiteral("mbx-support/messages")))
      ++reloads;
  EXPECT_EQ(reloads, 1);

  // The transcript sheet of a message without one says so.
  state->actions()->onMenu(QStringLiteral("vm-t1"), QStringLiteral("transcript"));
  ASSERT_TRUE(shown(QStringLiteral("transcript-none")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("transcript-none")));
}

// The sheet of a message left on a screened call links to that screening (by pointer and by
// keyboard); a failed lookup leaves the sheet without the link.
TEST_F(VoicemailWindow, TheTranscriptSheetShowsTheSummaryItemsAndWords) {
  server.setState(QJsonObject{{"assistant.sessions", QJsonArray{QJsonObject{{"id", "scr 7"},
                                                                            {"call_id", "cdr-1002"},
                                                                            {"peer", "+441632960123"},
                                                                            {"peer_name", "Oliver Grant"},
                                                                            {"matched_contact", ""},
                                                                            {"intent", "delivery"},
                                                                            {"summary", "A parcel needs a signature."},
                                                                            {"action_taken", "send_to_voicemail"},
                                                                            {"connected", false},
                                                                            {"duration_secs", 30},
                                                                            {"started_at", "2026-12-01T08:40:00Z"},
                                                                            {"is_read", true},
                                                                            {"feedback", QJsonValue()}}}}});
  ASSERT_NO_FATAL_FAILURE(open());
  state->actions()->onMenu(QStringLiteral("vm-1"), QStringLiteral("transcript"));
  ASSERT_TRUE(shown(QStringLiteral("transcript-title")));
  EXPECT_TRUE(shown(QStringLiteral("transcript-words")));
  ASSERT_TRUE(shown(QStringLiteral("screened-link-cdr-1002")));
  EXPECT_EQ(item(QStringLiteral("screened-link-cdr-1002"))->property("title").toString(),
            QStringLiteral("Screened by your assistant"));
  EXPECT_EQ(item(QStringLiteral("screened-link-cdr-1002"))->property("subtitle").toString(),
            QStringLiteral("Delivery \u00b7 A parcel needs a signature."));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("transcript")));
  click(QStringLiteral("screened-link-cdr-1002"));
  ASSERT_TRUE(at(QStringLiteral("/assistant/screened/scr%207"))) << location().toStdString();
  EXPECT_TRUE(gone(QStringLiteral("transcript-sheet")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(at(QStringLiteral("/voicemail")));

  state->actions()->onMenu(QStringLiteral("vm-1"), QStringLiteral("transcript"));
  ASSERT_TRUE(shown(QStringLiteral("screened-link-cdr-1002")));
  item(QStringLiteral("screened-link-cdr-1002"))->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused(QStringLiteral("screened-link-cdr-1002")));
  key(Qt::Key_Return);
  ASSERT_TRUE(at(QStringLiteral("/assistant/screened/scr%207"))) << location().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(at(QStringLiteral("/voicemail")));

  server.setState(QJsonObject{{"assistant.sessions.fail", true}});
  const qsizetype asked = server.requests().size();
  state->actions()->onMenu(QStringLiteral("vm-1"), QStringLiteral("transcript"));
  ASSERT_TRUE(shown(QStringLiteral("transcript-words")));
  ASSERT_TRUE(waitUntil([&] {
    const QJsonArray r = server.requests();
    for (qsizetype i = asked; i < r.size(); ++i)
      if (r[i].toObject().value("path").toString() == u"/api/v1/me/assistant/sessions") return true;
    return false;
  }));
  ASSERT_TRUE(settle());
  EXPECT_FALSE(showsNow(QStringLiteral("screened-link-cdr-1002")));
}

// A message whose transcript failed lists and plays, its row says it has no transcript, and its
// sheet says the transcript could not be made, whether the transcript's route has none, fails
// or answers late.
TEST_F(VoicemailWindow, AMessageWhoseTranscriptFailedListsPlaysAndSaysSo) {
  server.setState(QJsonObject{{"vm.transcript_status", QJsonObject{{"vm-2", "failed"}}}});
  ASSERT_NO_FATAL_FAILURE(open());
  click(QStringLiteral("vm-folder-saved"));
  ASSERT_TRUE(waitUntil([&] { return state->folder() == u"saved" && state->messages()->phase() == u"rows"; }));
  ASSERT_TRUE(shown(QStringLiteral("vm-vm-2")));
  EXPECT_TRUE(subtitleOf(QStringLiteral("vm-2")).endsWith(QStringLiteral(" \u00B7 No transcript")))
      << subtitleOf(QStringLiteral("vm-2")).toStdString();
  click(QStringLiteral("vm-play-vm-2"));
  ASSERT_TRUE(waitUntil([&] { return state->player()->playingId() == u"vm-2" && state->player()->playing(); }));
  state->player()->togglePlay(QStringLiteral("vm-2"));
  ASSERT_TRUE(waitUntil([&] { return !state->player()->playing(); }));

  const QString route = QStringLiteral("/api/v1/voicemail/messages/vm-2/transcript");
  const struct {
    const char* why;
    QJsonObject fault;
  } cases[] = {
      {"none on the server", {}},
      {"the route fails", {{"method", "GET"}, {"path", route}, {"mode", "fail"}, {"status", 500}}},
      {"late, then refused",
       {{"method", "GET"}, {"path", route}, {"mode", "fail"}, {"status", 503}, {"delay_ms", 400}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    if (!c.fault.isEmpty()) server.addFault(c.fault);
    state->actions()->onMenu(QStringLiteral("vm-2"), QStringLiteral("transcript"));
    ASSERT_TRUE(shown(QStringLiteral("transcript-state")));
    EXPECT_EQ(textOf(QStringLiteral("transcript-state")), QStringLiteral("The transcript could not be made."));
    EXPECT_FALSE(showsNow(QStringLiteral("transcript-none")));
    key(Qt::Key_Escape);
    ASSERT_TRUE(gone(QStringLiteral("transcript-sheet")));
  }
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("transcript-failed")));
}

TEST_F(VoicemailWindow, AnMp3MessageIsSavedAsMp3AndAudioOfNoFormatIsRefused) {
  server.setState(QJsonObject{{"vm.audio", QJsonObject{{"vm-1", "mp3"}, {"vm-2", "garbage"}}}});
  ASSERT_NO_FATAL_FAILURE(open());
  QSignalSpy ready(state, &VoicemailScreenState::exportReady);
  QSignalSpy toasts(state, &VoicemailScreenState::toast);
  state->actions()->onMenu(QStringLiteral("vm-1"), QStringLiteral("export"));
  ASSERT_TRUE(waitUntil([&] { return ready.size() == 1; }));
  const QUrl suggested = ready.first().first().toUrl();
  EXPECT_TRUE(suggested.fileName().endsWith(QStringLiteral(".mp3"))) << suggested.toString().toStdString();
  EXPECT_TRUE(suggested.fileName().startsWith(QStringLiteral("voicemail-+441632960123-")));
  // The chooser's answer: the file is written whole, in its own format.
  QTemporaryDir target;
  const QString path = target.filePath(suggested.fileName());
  state->actions()->saveExport(QUrl::fromLocalFile(path));
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFB", 2));
  EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
  // A second answer without a new export does nothing; a dismissed chooser keeps nothing.
  state->actions()->saveExport(QUrl::fromLocalFile(target.filePath(QStringLiteral("again.mp3"))));
  EXPECT_FALSE(QFile::exists(target.filePath(QStringLiteral("again.mp3"))));

  // Garbage audio is not saved under any name.
  click(QStringLiteral("vm-folder-saved"));
  ASSERT_TRUE(waitUntil([&] { return message(QStringLiteral("vm-2")).has_value(); }));
  toasts.clear();
  state->actions()->onMenu(QStringLiteral("vm-2"), QStringLiteral("export"));
  ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
  EXPECT_EQ(toasts.first().first().toString(), QStringLiteral("app.export.failed"));
  EXPECT_EQ(ready.size(), 1);
}

TEST_F(VoicemailWindow, AColleaguesClaimChangesTheRowInPlaceAndAReconnectReloadsTheSharedListOnce) {
  ASSERT_NO_FATAL_FAILURE(open());
  state->switchMailbox(1);  // Shared mailbox 230
  ASSERT_TRUE(waitUntil([&] { return state->messages()->phase() == u"rows" && !state->liveOff(); }));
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

namespace {
// The PATCHes of the own mailbox the stand-in server took: {if-match, body}.
QList<std::pair<QString, QJsonObject>> mailboxPatches(const QJsonArray& requests) {
  QList<std::pair<QString, QJsonObject>> out;
  for (const QJsonValue& v : requests) {
    const QJsonObject r = v.toObject();
    if (r.value(QStringLiteral("method")).toString() != u"PATCH" ||
        r.value(QStringLiteral("path")).toString() != u"/api/v1/voicemail/mailboxes/mbx-201")
      continue;
    out.append({r.value(QStringLiteral("headers")).toObject().value(QStringLiteral("if-match")).toString(),
                QJsonDocument::fromJson(r.value(QStringLiteral("body_text")).toString().toUtf8()).object()});
  }
  return out;
}
}  // namespace

TEST_F(VoicemailWindow, MailboxSettingsSaveTheEmailDeliveryAndChangeThePin) {
  using tarn::voicemail::MailboxSettingsState;
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  server.setState(
      QJsonObject{{"vm.boxes", QJsonObject{{"mbx-201", QJsonObject{{"notify_email", "demo@example.com"}}}}}});
  window->resize(1440, 860);
  // The calls hub's voicemail segment opens the own mailbox's settings.
  click(QStringLiteral("shell-tab-calls"));
  click(QStringLiteral("calls-seg-voicemail"));
  click(QStringLiteral("calls-vm-settings"));
  ASSERT_TRUE(at(QStringLiteral("/voicemail/mbx-201/settings")));
  QQuickItem* page = item(QStringLiteral("vm-settings-page"));
  ASSERT_NE(page, nullptr);
  auto* st = page->findChild<MailboxSettingsState*>();
  ASSERT_NE(st, nullptr);
  ASSERT_TRUE(waitUntil([&] { return st->loaded(); }));
  EXPECT_EQ(textOf(QStringLiteral("vmset-pin-state")), QStringLiteral("A PIN is set."));
  // "off": the address field is hidden, though it holds the stored address.
  EXPECT_FALSE(showsNow(QStringLiteral("vmset-email-to")));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("settings")));

  // A tap on "notify" saves that mode with the hidden address.
  server.clearRequests();
  click(QStringLiteral("vmset-email-notify"));
  ASSERT_TRUE(waitUntil([&] { return st->emailMessage() == u"vm.settings.saved"; }));
  EXPECT_EQ(st->currentMode(), QStringLiteral("notify"));
  ASSERT_TRUE(shown(QStringLiteral("vmset-email-to")));
  // An address without a dot after "@" never reaches the server.
  click(QStringLiteral("vmset-email-to"));
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral("anna@example"));
  click(QStringLiteral("vmset-email-save"));
  ASSERT_TRUE(waitUntil([&] { return st->emailFieldError() == u"vm.settings.email.bad"; }));
  // By keyboard: a padded address goes out trimmed on Return.
  click(QStringLiteral("vmset-email-to"));
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral(" anna@example.org "));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return st->mailbox() && st->mailbox()->notifyEmail == u"anna@example.org"; }));
  EXPECT_TRUE(st->emailFieldError().isEmpty());

  // A colleague changed the mailbox meanwhile: 412 says so and reloads; the next save carries the
  // new version with all five keys.
  server.setState(QJsonObject{
      {"vm.boxes",
       QJsonObject{
           {"mbx-201", QJsonObject{{"version", 9}, {"email_mode", "notify"}, {"notify_email", "anna@example.org"}}}}}});
  click(QStringLiteral("vmset-email-attach"));
  ASSERT_TRUE(waitUntil([&] { return st->emailMessage() == u"vm.settings.stale" && !st->busy(); }));
  ASSERT_TRUE(waitUntil([&] { return st->mailbox() && st->mailbox()->version == 9; }));
  EXPECT_EQ(noticeText(QStringLiteral("vmset-email-message")),
            QStringLiteral("The settings changed meanwhile. They were reloaded; try again."));
  tarn::test::scrollIntoView(window, item(QStringLiteral("vmset-email-message")));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("settings-stale")));
  click(QStringLiteral("vmset-email-attach"));
  ASSERT_TRUE(waitUntil([&] { return st->emailMessage() == u"vm.settings.saved"; }));
  const auto patches = mailboxPatches(server.requests());
  ASSERT_EQ(patches.size(), 4);
  EXPECT_EQ(patches[0].second.value(QStringLiteral("notify_email")).toString(), QStringLiteral("demo@example.com"));
  EXPECT_EQ(patches[1].second.value(QStringLiteral("notify_email")).toString(), QStringLiteral("anna@example.org"));
  EXPECT_EQ(patches[2].first, QStringLiteral("\"v3\""));
  EXPECT_EQ(patches[3].first, QStringLiteral("\"v9\""));
  EXPECT_EQ(patches[3].second.keys(),
            (QStringList{"email_mode", "enabled", "max_messages", "notify_email", "retention_days"}));
  EXPECT_TRUE(patches[3].second.value(QStringLiteral("enabled")).isNull());

  // The PIN by keyboard: the field checks come first, then the server's answer.
  struct PinCase {
    const char* current;
    const char* next;
    const char* repeat;
    const char* fieldError;  // "" when it reaches the server
    const char* message;     // the notice after the server answered
  } cases[] = {{"4711", "123", "123", "vm.settings.pin.short", ""},
               {"4711", "12345678901", "12345678901", "vm.settings.pin.short", ""},
               {"4711", "2580", "2581", "vm.settings.pin.mismatch", ""},
               {"0000", "2580", "2580", "", "vm.settings.pin.wrong"},
               {"4711", "2580", "2580", "", "vm.settings.pin.changed"}};
  for (const PinCase& c : cases) {
    SCOPED_TRACE(c.next);
    for (const auto& [name, text] : {std::pair{"vmset-pin-current", c.current}, std::pair{"vmset-pin-new", c.next},
                                     std::pair{"vmset-pin-repeat", c.repeat}}) {
      click(QString::fromLatin1(name));
      ASSERT_TRUE(focused(QString::fromLatin1(name)));
      key(Qt::Key_A, Qt::ControlModifier);
      key(Qt::Key_Backspace);
      typeKeys(QString::fromLatin1(text));
    }
    server.clearRequests();
    key(Qt::Key_Return);  // submitting the repeat field changes the PIN
    if (*c.fieldError) {
      ASSERT_TRUE(waitUntil([&] { return st->pinFieldError() == QLatin1String(c.fieldError); }));
      continue;
    }
    ASSERT_TRUE(waitUntil([&] { return st->pinMessage() == QLatin1String(c.message) && !st->busy(); }));
    EXPECT_TRUE(st->pinFieldError().isEmpty());
  }
  EXPECT_EQ(server.state().value(QStringLiteral("vm.pins")).toObject().value(QStringLiteral("mbx-201")).toString(),
            QStringLiteral("2580"));
  // The fields were emptied; the notice is in the success tone.
  QQuickItem* newPin = item(QStringLiteral("vmset-pin-new"));
  ASSERT_NE(newPin, nullptr);
  EXPECT_TRUE(newPin->property("text").toString().isEmpty());
  QQuickItem* notice = item(QStringLiteral("vmset-pin-message"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->property("tone").toString(), QStringLiteral("success"));
  tarn::test::scrollIntoView(window, notice);
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("settings-pin-changed")));
  // Back on the hub.
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !location().startsWith(QStringLiteral("/voicemail/")); }));
}

TEST(VoicemailGreetings, TheActiveGreetingFollowsTheStatusKindWhereItHasARecording) {
  using tarn::voicemail::Greeting;
  QHash<QString, Greeting> all;
  for (const char* kind : {"unavailable", "busy", "away", "name"}) all.insert(kind, Greeting{});
  const struct {
    const char* statusKind;
    bool recorded;
    const char* active;
  } cases[] = {{"dnd", true, "busy"},
               {"away", true, "away"},
               {"lunch", true, "away"},
               {"business_trip", true, "away"},
               {"available", true, "unavailable"},
               {"custom", true, "unavailable"},
               {"", true, "unavailable"},
               {"dnd", false, "unavailable"},
               {"away", false, "unavailable"}};
  for (const auto& c : cases)
    EXPECT_EQ(tarn::voicemail::activeGreetingKind(c.statusKind, c.recorded ? all : QHash<QString, Greeting>{}),
              c.active)
        << c.statusKind << " recorded " << c.recorded;
}

// The server lists two greetings of one kind: the later one in the list is the one the card
// shows, the other kinds as they are.
TEST_F(VoicemailWindow, OfTwoGreetingsOfOneKindTheLaterInTheListIsShown) {
  using tarn::voicemail::GreetingsState;
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  const auto greeting = [](const char* kind, qint64 ms) {
    return QJsonObject{{"kind", kind},
                       {"duration_ms", ms},
                       {"size_bytes", ms * 16},
                       {"updated_at", QStringLiteral("2026-12-0%1T10:00:00Z").arg(ms % 7 + 1)}};
  };
  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", "/api/v1/voicemail/mailboxes/mbx-201/greetings"},
                              {"mode", "fail"},
                              {"status", 200},
                              {"count", 1},
                              {"body", QJsonObject{{"items", QJsonArray{greeting("busy", 65000), greeting("away", 3000),
                                                                        greeting("busy", 7000)}}}}});
  GreetingsState* gs = nullptr;
  ASSERT_NO_FATAL_FAILURE(openGreetings(&gs));
  const struct {
    const char* kind;
    const char* time;  // "" for the standard greeting
  } cases[] = {{"busy", "0:07"}, {"away", "0:03"}, {"unavailable", ""}};
  for (const auto& c : cases) {
    const QString shown = textOf(QStringLiteral("greet-state-") + QLatin1String(c.kind));
    if (*c.time)
      EXPECT_TRUE(shown.contains(QLatin1String(c.time))) << c.kind << ": " << shown.toStdString();
    else
      EXPECT_EQ(shown, QStringLiteral("Standard greeting")) << c.kind;
  }
  EXPECT_FALSE(textOf(QStringLiteral("greet-state-busy")).contains(QStringLiteral("1:05")));
}

TEST_F(VoicemailWindow, AGreetingIsRecordedFromTheMicrophoneSavedPlayedUploadedAndReset) {
  using tarn::voicemail::GreetingsState;
  tarn::test::PulseNullSink pulse;  // its monitor is the microphone, fed a 440 Hz tone
  ASSERT_TRUE(pulse.ready());
  ASSERT_TRUE(pulse.playTone());
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 860);
  GreetingsState* gs = nullptr;
  ASSERT_NO_FATAL_FAILURE(openGreetings(&gs));
  EXPECT_EQ(textOf(QStringLiteral("greet-state-busy")), QStringLiteral("Standard greeting"));
  EXPECT_TRUE(shown(QStringLiteral("greet-active-unavailable")));
  EXPECT_FALSE(showsNow(QStringLiteral("greet-active-name")));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("greetings")));

  // Recording by pointer: the level bar follows the tone, the timer counts.
  QSignalSpy levels(gs, &GreetingsState::levelChanged);
  const QPointer<QQuickItem> awayCard = item(QStringLiteral("greet-card-away"));
  ASSERT_NE(awayCard, nullptr);
  click(QStringLiteral("greet-record-busy"));
  ASSERT_TRUE(waitUntil([&] { return gs->recording(); }));
  ASSERT_TRUE(shown(QStringLiteral("greet-level")));
  // Ten levels are a second of samples that reached the recorder.
  ASSERT_TRUE(waitUntil([&] { return levels.count() >= 12 && gs->level() > 0.5 && gs->elapsedMs() >= 1000; },
                        std::chrono::seconds(30)));
  // Another kind cannot record meanwhile; its card is the same one, not made again at each tick.
  QQuickItem* other = item(QStringLiteral("greet-record-away"));
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->isEnabled());
  EXPECT_EQ(item(QStringLiteral("greet-card-away")), awayCard.data());
  ASSERT_NO_FATAL_FAILURE(screenshot(QStringLiteral("greeting-recording")));
  click(QStringLiteral("greet-stop-rec"));
  ASSERT_TRUE(waitUntil([&] { return gs->hasPending(); }, std::chrono::seconds(20)))
      << gs->message().toStdString() << " recording " << gs->recording();
  const std::optional<qint64> ms = tarn::voicemail::wavDurationMs(*gs->pending());
  ASSERT_TRUE(ms.has_value());
  EXPECT_GE(*ms, 500);
  EXPECT_EQ(gs->pending()->mid(22, 2), QByteArray("\x01\x00", 2));  // one channel
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("greeting-pending")));
  click(QStringLiteral("greet-save"));
  ASSERT_TRUE(waitUntil([&] { return gs->message() == u"vm.greet.saved"; }));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("greet-state-busy")).startsWith("Own recording"); }));
  const QJsonObject stored =
      server.state().value(QStringLiteral("vm.greetings")).toObject().value("mbx-201").toObject();
  EXPECT_TRUE(stored.contains(QStringLiteral("busy")));
  // Callers hear the greeting of the user's status: do-not-disturb is "busy" once it has a
  // recording of its own ("away" has none yet, so away still plays "unavailable").
  ASSERT_EQ(server.plain("PATCH", "/api/v1/me/status", R"({"status_id":"st-dnd"})", server.signIn()).status, 200);
  ASSERT_TRUE(shown(QStringLiteral("greet-active-busy")));
  EXPECT_FALSE(showsNow(QStringLiteral("greet-active-unavailable")));
  ASSERT_EQ(server.plain("PATCH", "/api/v1/me/status", R"({"status_id":"st-away"})", server.signIn()).status, 200);
  ASSERT_TRUE(shown(QStringLiteral("greet-active-unavailable")));
  EXPECT_FALSE(showsNow(QStringLiteral("greet-active-busy")));
  ASSERT_EQ(server.plain("PATCH", "/api/v1/me/status", R"({"status_id":"st-dnd"})", server.signIn()).status, 200);
  ASSERT_TRUE(shown(QStringLiteral("greet-active-busy")));

  // It plays from the server; pressing play again stops it.
  click(QStringLiteral("greet-play-busy"));
  ASSERT_TRUE(waitUntil([&] { return gs->playingKind() == u"busy"; }));
  click(QStringLiteral("greet-play-busy"));
  ASSERT_TRUE(waitUntil([&] { return gs->playingKind().isEmpty(); }));

  // A recording stopped at once is refused and leaves nothing pending.
  click(QStringLiteral("greet-record-unavailable"));
  ASSERT_TRUE(waitUntil([&] { return gs->recording(); }));
  gs->stopRecording();
  ASSERT_TRUE(waitUntil([&] { return gs->message() == u"vm.greet.too_short"; }, std::chrono::seconds(20)));
  EXPECT_FALSE(gs->hasPending());
  EXPECT_TRUE(gs->pendingKind().isEmpty());

  // An upload: a file that is no WAV is refused before it is sent; a WAV is saved.
  QTemporaryDir files;
  ASSERT_TRUE(files.isValid());
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(files.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return QUrl::fromLocalFile(f.fileName());
  };
  server.clearRequests();
  gs->upload(QStringLiteral("away"), write(QStringLiteral("notes.wav"), QByteArray(100, 'x')));
  EXPECT_EQ(gs->message(), QStringLiteral("vm.greet.file_bad"));
  for (const QJsonValue& r : server.requests())
    EXPECT_NE(r.toObject().value(QStringLiteral("method")).toString(), QStringLiteral("PUT"));
  gs->upload(QStringLiteral("away"),
             write(QStringLiteral("away.wav"), tarn::voicemail::wavFromPcm(QByteArray(16000, '\0'), 16000, 1)));
  ASSERT_TRUE(waitUntil([&] { return gs->message() == u"vm.greet.saved"; }));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("greet-state-away")) == u"Own recording (0:00)"; }));

  // A reset asks first; Esc keeps the greeting, "Use standard" removes it.
  click(QStringLiteral("greet-reset-busy"));
  ASSERT_TRUE(shown(QStringLiteral("greet-reset-dialog")));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("greeting-reset-question")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("greet-reset-dialog")));
  EXPECT_TRUE(at(QStringLiteral("/voicemail/mbx-201/settings")));
  click(QStringLiteral("greet-reset-busy"));
  click(QStringLiteral("greet-reset-confirm"));
  ASSERT_TRUE(waitUntil([&] { return gs->message() == u"vm.greet.reset_done"; }));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("greet-state-busy")) == u"Standard greeting"; }));
  EXPECT_TRUE(shown(QStringLiteral("greet-active-unavailable")));  // busy has no recording now

  // Leaving during a recording leaves no recording file behind.
  click(QStringLiteral("greet-record-name"));
  ASSERT_TRUE(waitUntil([&] { return gs->recording(); }));
  const QString folder = gs->recordingFolder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(folder));
  QPointer<GreetingsState> watched(gs);
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return watched.isNull(); }));
  EXPECT_FALSE(QFileInfo::exists(folder));
}

// Without a mailbox of one's own the screen's settings button leads to the setup page; turning
// voicemail on there gives way to the new mailbox's settings, and back leads to the list, which
// now has the mailbox. Without the right to write extensions the page says whom to ask.
TEST_F(VoicemailWindow, WithoutAMailboxOfOnesOwnVoicemailIsTurnedOnFromTheSetupPage) {
  const QJsonObject elsewhere{
      {"vm.boxes", QJsonObject{{"mbx-201", QJsonObject{{"owner_user_id", "u-other"}, {"extension_id", "ext-9"}}}}}};
  QJsonObject state = elsewhere;
  state.insert(
      "me.profile.u-demo",
      QJsonObject{{"permissions", QJsonArray{QJsonObject{{"key", "extensions:write"}, {"reach", "company"}}}}});
  server.setState(state);
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_TRUE(tarn::test::waitFor("the right", [&] {
    return tarn::platform::ViewModel::defaultContainer()
        ->read(tarn::types::permissionsProvider)
        .has("extensions:write");
  }));
  EXPECT_FALSE(mailboxIds().contains("mbx-201"));
  // The settings button, by pointer.
  click(QStringLiteral("vm-settings"));
  ASSERT_TRUE(at(QStringLiteral("/voicemail/setup")));
  ASSERT_TRUE(shown(QStringLiteral("vm-setup-turn-on")));
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("setup")));
  // Turned on by keyboard.
  ASSERT_TRUE(tabTo(QStringLiteral("vm-setup-turn-on")));
  key(Qt::Key_Space);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return location().endsWith(u"/settings"); }));
  const QString created = location().section(u'/', 2, 2);
  EXPECT_TRUE(shown(QStringLiteral("vm-settings-page")));
  // Back leads below the setup page: the voicemail screen, read again with the new mailbox.
  key(Qt::Key_Escape);
  ASSERT_TRUE(at(QStringLiteral("/voicemail"))) << location().toStdString();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return mailboxIds().contains(created); }));

  // Once more, as a user without the right: no button, the page says to ask.
  server.setState(
      QJsonObject{{"vm.created", QJsonArray{}}, {"me.profile.u-demo", QJsonObject{{"permissions", QJsonArray{}}}}});
  server.control("POST", QStringLiteral("events/publish"),
                 QJsonObject{{"type", "config.changed"}, {"data", QJsonObject{{"entity", "user_permissions"}}}});
  ASSERT_TRUE(tarn::test::waitFor("the right gone", [&] {
    return !tarn::platform::ViewModel::defaultContainer()
                ->read(tarn::types::permissionsProvider)
                .has("extensions:write");
  }));
  ASSERT_TRUE(shell->router().push(QStringLiteral("/voicemail/setup")));
  ASSERT_TRUE(shown(QStringLiteral("vm-setup-title")));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !showsNow(QStringLiteral("vm-setup-turn-on")); }));
}
