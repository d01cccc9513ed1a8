// The desk assistant: the fold of the screening events into the newest call, the toast's checks
// and keys, the page a notice of its call opens, its sender against the stand-in server (busy,
// refused texts, the ack reason) and the toast's newest lines.
#include "app/ai/public/desk_assist.h"
#include "app/ai/assistant/assistant_api.h"
#include "app/ai/assistant/assistant_tray.h"
#include "app/ai/screening/desk_assist_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/platform/http/http_client.h"
#include "app/registry/host_providers.h"
#include "tests/ai/assistant/test_auth.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_client.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::ai;
using tarn::test::runTask;

namespace {

// Follows one screened call from its events to what the user sees and sends. The fold tests call
// foldDeskAssistEvent and the small checks directly, with no server or container. The DeskOnServer
// tests feed events into the controller by hand, run its commands against a local server process
// and count what arrived there. The tray and the toast are built on the same container, so they
// act on the very state the controller holds. A command needs the call on both sides: the
// screening on the server and the answered event in the controller.
const QString kId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kOther = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");

// Puts the session id into the event, replacing one already in data, and takes the call by value,
// so a test can fold the same call several times and compare each result with the untouched one.
std::optional<DeskAssistCall> fold(std::optional<DeskAssistCall> c, const char* type, QJsonObject data,
                                   const QString& id = kId) {
  data.insert("session_id", id);
  return foldDeskAssistEvent(c, QString::fromLatin1(type), data);
}

}  // namespace

TEST(DeskAssistFold, TheNewestScreeningReplacesTheCall) {
  auto c = fold({}, "screening.answered", {{"peer", "+1555"}, {"seq", 3}});
  EXPECT_EQ(c->seq, 3);
  // The call holds seq 3, so an event with seq 2 is late and the call comes back unchanged,
  // without the turn.
  EXPECT_EQ(fold(c, "screening.turn", {{"text", "old"}, {"seq", 2}}), c);
  c = fold(c, "screening.turn", {{"text", "hi"}, {"seq", 4}});
  EXPECT_EQ(c->turns.size(), 1);
  // A seq past any integer counts as none: the turn applies and the order stays.
  EXPECT_EQ(fold(c, "screening.turn", {{"text", "far"}, {"seq", 1e300}})->seq, 4);
  // An event with another id starts a new call whatever its type, here a state event with no
  // answered before it. Nothing is carried over: the seq of 4 goes back to 0 and the turns are
  // gone. foldScreeningEvent differs, as it ignores events of another session.
  auto other = fold(c, "screening.state", {{"state", "thinking"}}, kOther);
  EXPECT_EQ(other->id, kOther);
  EXPECT_EQ(other->seq, 0);
  EXPECT_TRUE(other->turns.isEmpty());
  // An id of the wrong form and an unknown event type both leave the current call as it is, so
  // neither can push it off the toast.
  EXPECT_EQ(fold(c, "screening.turn", {{"text", "x"}}, "not-an-id"), c);
  EXPECT_EQ(fold(c, "screening.weather", {{"text", "x"}}), c);
  // Ids are kept in lower case, so the same id in capitals does not look like a new call.
  EXPECT_EQ(fold({}, "screening.answered", {}, kId.toUpper())->id, kId);
}

TEST(DeskAssistFold, TurnsPartialsQuestionsAcksAndTheEnd) {
  std::optional<DeskAssistCall> c = fold({}, "screening.answered", {});
  c = fold(c, "screening.partial", {{"text", "I am"}});
  // The partial is what the caller is still saying. A turn of the assistant leaves it standing,
  // and the caller's own turn below clears it.
  c = fold(c, "screening.turn", {{"who", "assistant"}, {"text", "Yes?"}});
  EXPECT_EQ(c->partial, "I am");
  // A who that is not a string counts as the caller, so this turn ends the partial.
  c = fold(c, "screening.turn", {{"who", 5}, {"text", "I am calling"}});
  EXPECT_EQ(c->partial, "");
  EXPECT_EQ(c->turns.last().who, "caller");
  // Two turns are there already, so these make 15. The call keeps 12 and drops the oldest three:
  // the assistant's, the caller's and the owner's "0". That leaves "1" as the first, and
  // turnsDropped counts the three.
  for (int i = 0; i < 13; ++i) c = fold(c, "screening.turn", {{"who", "owner"}, {"text", QString::number(i)}});
  EXPECT_EQ(c->turns.size(), kDeskAssistTurns);
  EXPECT_EQ(c->turns.first().text, "1");
  EXPECT_EQ(c->turnsDropped, 3);

  c = fold(c, "screening.insight", {{"intent", "delivery"}, {"urgent", true}});
  // An insight only adds: an empty intent does not erase "delivery", and urgent stays true once it
  // has been set.
  c = fold(c, "screening.insight", {{"intent", ""}, {"urgent", false}});
  EXPECT_EQ(c->intent, "delivery");
  EXPECT_TRUE(c->urgent);

  // These options give no question at all, and the call comes back equal to the one before.
  EXPECT_EQ(fold(c, "screening.ask_owner", {{"question_id", "q"}, {"options", QJsonArray{"a", 3}}}), c);
  c = fold(c, "screening.ask_owner", {{"question_id", "q"}, {"options", QJsonArray{"ring_me"}}});
  EXPECT_EQ(c->question->options, QStringList{"ring_me"});

  // Each row folds from the same c, and the result is not kept, so the rows do not affect one
  // another. An ack with neither accepted nor a reason reads as "ignored".
  const std::pair<QJsonObject, const char*> acks[] = {
      {{{"accepted", true}}, "accepted"},
      {{{"accepted", false}, {"reason", "filtered"}}, "filtered"},
      {{}, "ignored"},
  };
  for (const auto& [data, reason] : acks)
    EXPECT_EQ(fold(c, "screening.ack", data)->ackReason, QString::fromLatin1(reason));

  // The end takes an open question away, since there is no one left to answer for. Without an
  // action in the event the action is empty.
  c = fold(c, "screening.ended", {});
  EXPECT_TRUE(c->ended);
  EXPECT_EQ(c->action, "");
  EXPECT_FALSE(c->question);
}

TEST(DeskAssistChecks, WhatMayBeSaidOrForwardedAndTheKeys) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  // The limit of 160 counts code points: 160 of this emoji take 320 UTF-16 units and still pass,
  // and one more fails. Links are refused with a scheme or with a leading www in any case, and
  // outer blanks do not matter unless nothing else is left.
  const std::pair<QString, bool> says[] = {
      {emoji.repeated(160), true},
      {emoji.repeated(161), false},
      {"see https://x.test", false},
      {"WWW.example.com", false},
      {"   ", false},
      {" fine ", true},
  };
  for (const auto& [text, ok] : says) EXPECT_EQ(isSayableText(text), ok) << text.toStdString();
  // The leading + or * comes on top of the 16 digits allowed. Blanks around the number are
  // accepted, a letter anywhere is not.
  const std::pair<QString, bool> targets[] = {
      {"+" + QString(16, '1'), true},
      {"*" + QString(16, '2'), true},
      {"+" + QString(17, '1'), false},
      {"1234a", false},
      {" 204 ", true},
      {"", false},
  };
  for (const auto& [text, ok] : targets) EXPECT_EQ(isForwardTarget(text), ok) << text.toStdString();
  // Values the app does not know still map to a text: an unknown state reads as listening, an
  // unknown ack reason as ignored and an unknown action as other. An accepted command has no key,
  // as there is nothing to explain.
  EXPECT_EQ(deskAssistStateKey("dancing"), "state_listening");
  EXPECT_EQ(deskAssistStateKey("waiting_owner"), "state_waiting_owner");
  EXPECT_EQ(deskAssistAckKey(QStringLiteral("accepted")), std::nullopt);
  EXPECT_EQ(deskAssistAckKey(QStringLiteral("not_waiting")), QStringLiteral("ack_not_waiting"));
  EXPECT_EQ(deskAssistAckKey(QStringLiteral("odd")), QStringLiteral("ack_ignored"));
  EXPECT_EQ(incomingCallActionId("send_to_voicemail"), "action_send_to_voicemail");
  EXPECT_EQ(incomingCallActionId("teleport"), "action_other");
  const QString id = deskCommandId(1766900000000000);
  // The id begins with the given number in base 36 and a dash. What follows the dash is left open
  // here.
  EXPECT_TRUE(id.startsWith(QString::number(1766900000000000LL, 36) + "-")) << id.toStdString();
}

// A notice of the assistant's call opens its live screening only while the assistant is still
// on that very call; else what came of it. The id is the screening's, lower case, one segment.
TEST(DeskAssistChecks, TheNoticesPageIsTheLiveCallOnlyWhileTheAssistantIsOnIt) {
  // Only the id and the ended flag decide the page, so the other fields of the call stay empty.
  const auto state = [](const QString& id, bool ended) {
    DeskAssistCallState s;
    s.call = DeskAssistCallInfo{id, QString(), QString(), QString(), ended};
    return s;
  };
  const struct Case {
    const char* name;
    DeskAssistCallState now;
    QString id;
    QString page;
  } cases[] = {
      {"talking to that caller", state(kId, false), kId, "/assistant/live/" + kId},
      {"the id in capitals", state(kId, false), kId.toUpper(), "/assistant/live/" + kId},
      {"that call ended", state(kId, true), kId, "/assistant/screened/" + kId},
      {"on another call since", state(kOther, false), kId, "/assistant/screened/" + kId},
      {"no call at all", DeskAssistCallState{}, kId, "/assistant/screened/" + kId},
      {"not a screening's id", state(kId, false), "../admin", ""},
  };
  // A page needs an id of the right form. Text such as "../admin" gives an empty page and so never
  // becomes part of a path.
  for (const Case& c : cases) EXPECT_EQ(deskAssistCallPage(c.now, c.id), c.page) << c.name;
}

// Runs the real controller against a server process of its own. The members are declared in the
// order they need each other: the client is built from the server, the container from the client,
// and the subscription from the container. They are destroyed in reverse, so the subscription goes
// first and the server last.
class DeskOnServer : public ::testing::Test {
 protected:
  DeskOnServer()
      : api_(std::make_shared<core::ApiClient>(tarn::test::signedInHttpClient(server_), server_.baseUrl())),
        container_({core::apiClientProvider.overrideWithValue(api_), core::eventHubProvider.overrideWithValue(nullptr),
                    shell::isDesktopProvider.overrideWithValue(true)}) {
    // HandAuth is one instance for the whole process, and one of the tests leaves it signed out,
    // so each test signs in again before the provider is first listened to.
    tarn::test::HandAuth::instance().set(auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
    sub_ = container_.listen(deskAssistProvider, [](const DeskAssistState&) {});
  }
  DeskAssistController& desk() { return container_.readNotifier(deskAssistProvider); }
  // Asks the server and not the controller, so a count of 0 shows that a refused command was never
  // sent.
  int commands() { return server_.control("GET", "assistant/commands").toArray().size(); }

  tarn::test::DevServerProcess server_;
  std::shared_ptr<core::ApiClient> api_;
  platform::ProviderContainer container_;
  platform::Subscription sub_;
};

TEST_F(DeskOnServer, OneCommandAtATimeAndRefusedTextsSendNothing) {
  EXPECT_FALSE(runTask(desk().take()));  // no call
  // The server has to know the session to take commands for it, and the event below tells the
  // controller about the same id. The event hub is overridden with null, so events reach the
  // controller only through onEvent.
  server_.control("POST", "assistant/screening", {{"session_id", kId}});
  desk().onEvent("screening.answered", {{"session_id", kId}, {"peer", "+1555"}});
  EXPECT_FALSE(runTask(desk().say(QString(161, 'a'), false)));
  EXPECT_FALSE(runTask(desk().say("visit www.x.test", true)));
  EXPECT_FALSE(runTask(desk().forward("12ab")));
  EXPECT_FALSE(runTask(desk().answer("ring_me")));  // no question
  EXPECT_EQ(commands(), 0);

  // A QCoro task starts running when it is called, up to its first wait. The forward is therefore
  // already under way when take is called, and take finds the controller busy. Both tasks must be
  // created before either is waited for, or they would run one after the other.
  QCoro::Task<bool> first = desk().forward("+49301234");
  QCoro::Task<bool> second = desk().take();  // while busy
  EXPECT_TRUE(runTask(std::move(first)));
  EXPECT_FALSE(runTask(std::move(second)));
  EXPECT_EQ(commands(), 1);
  // Decided now: the server ignores the take, and the call shows why.
  EXPECT_FALSE(runTask(desk().take()));
  EXPECT_EQ(desk().state().call->ackReason, QStringLiteral("decided"));
  // The fault matches only this session's command path, so the next command gets a 500 while the
  // rest of the server answers as usual.
  server_.addFault({{"method", "POST"},
                    {"mode", "fail"},
                    {"status", 500},
                    {"path", "/api/v1/me/assistant/sessions/" + kId + "/commands"}});
  EXPECT_FALSE(runTask(desk().reject("voicemail")));
  // A failed request is marked as failed and busy is released, so the next command is not blocked.
  // dismiss then clears the call and the failure together.
  EXPECT_TRUE(desk().state().failed);
  EXPECT_FALSE(desk().state().busy);
  desk().dismiss();
  EXPECT_EQ(desk().state(), DeskAssistState{});
}

// The tray's desk actions go out as the toast's do: device "Mac", claiming nothing.
TEST_F(DeskOnServer, TheTraysDeskActionsSendTheToastsCommands) {
  AssistantTray tray(container_);
  server_.control("POST", "assistant/screening", {{"session_id", kId}});
  desk().onEvent("screening.answered", {{"session_id", kId}, {"peer", "+1555"}});
  // The block entry has no command of its own: it goes out as a reject whose how is "block".
  runTask(tray.choose(QStringLiteral("assist.block")));
  const QJsonArray sent = server_.control("GET", "assistant/commands").toArray();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0]["cmd"].toString(), "reject");
  EXPECT_EQ(sent[0]["how"].toString(), "block");
  EXPECT_EQ(sent[0]["device"].toString(), "Mac");
  runTask(tray.choose(QStringLiteral("assist.unknown")));
  EXPECT_EQ(commands(), 1);
}

TEST_F(DeskOnServer, OffTheDesktopOrSignedOutTheStateIsClear) {
  desk().onEvent("screening.answered", {{"session_id", kId}});
  // Makes sure there is a call to lose, as the comparison below would also hold for a state that
  // had never been filled.
  ASSERT_TRUE(container_.read(deskAssistProvider).call);
  // The state is cleared by the change of sign-in alone, with no screening event in between.
  tarn::test::HandAuth::instance().set(auth::AuthSignedIn{QStringLiteral("demo@example.com"), true, false});
  EXPECT_EQ(container_.read(deskAssistProvider), DeskAssistState{});
  tarn::test::HandAuth::instance().set(auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
  desk().onEvent("screening.answered", {{"session_id", kId}});
  tarn::test::HandAuth::instance().set(auth::AuthSignedOut{});
  EXPECT_EQ(container_.read(deskAssistProvider), DeskAssistState{});
}

// The toast shows the newest five turns; a sixth takes the oldest line away and adds its own,
// and the lines between are left as they are (a screen reader is not sent through them again).
TEST_F(DeskOnServer, TheToastsLinesMoveOnByOneTurnAndLeaveTheOthers) {
  DeskAssistToastState toast;
  toast.setContainer(&container_);
  toast.start();
  desk().onEvent("screening.answered", {{"session_id", kId}, {"peer", "+1555"}});
  for (int i = 0; i < 5; ++i)
    desk().onEvent("screening.turn", {{"session_id", kId}, {"who", "caller"}, {"text", QString::number(i)}});
  ASSERT_TRUE(tarn::test::waitUntil([&] { return toast.lines().size() == 5; }));
  EXPECT_EQ(toast.lines().first().words, "0");
  EXPECT_EQ(toast.lines().first().whoKey, "who_caller");

  QAbstractListModel* model = toast.linesModel();
  // The spies are attached only after the list holds its five lines, so they count the later moves
  // and not the filling.
  QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
  QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(model, &QAbstractItemModel::modelReset);
  // Past the twelve turns the call keeps, too: the lines still move on by one.
  for (int i = 5; i < 15; ++i) {
    const QString text = QString::number(i);
    desk().onEvent("screening.turn", {{"session_id", kId}, {"who", "assistant"}, {"text", text}});
    // Waiting for each turn gives it an update of its own. Several turns taken in one step could
    // move the rows differently and upset the counts below.
    ASSERT_TRUE(tarn::test::waitUntil([&] { return toast.lines().last().words == text; }));
  }
  ASSERT_EQ(toast.lines().size(), 5);
  EXPECT_EQ(toast.lines().first().words, "10");
  EXPECT_EQ(toast.lines().last().words, "14");
  // Ten turns, 5 to 14, each take one row away and add one. From turn 12 on the call drops its own
  // oldest turn as well, so a turn's index there shifts, yet the line kept for it must not be
  // reported as changed.
  EXPECT_EQ(removed.size(), 10);
  EXPECT_EQ(inserted.size(), 10);
  EXPECT_TRUE(changed.isEmpty());
  EXPECT_TRUE(reset.isEmpty());
}
