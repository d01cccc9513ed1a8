// The store of live screenings: its command sender against the stand-in server, the claims that
// answer a screened call, the lifetime of an ended screening on a fake clock, the surface's pace,
// when the live page opens, and the events as the stand-in server plays them on the socket, also
// through a link that holds the socket's upgrade past the client's 10 s limit.
#include "app/ai/public/screening_sessions.h"
#include "app/ai/assistant/assistant_api.h"
#include "app/ai/screening/live_screening_state.h"
#include "app/ai/screening/screening_surface.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/realtime/events_api.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/http_client.h"
#include "tests/ai/assistant/test_auth.h"
#include "tests/support/devserver_process.h"
#include "tests/support/held_link.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_client.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::ai;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

// The id is kept in lower case because the store keys its screenings that way; tests pass
// kId.toUpper() where they check that a differently cased id reaches the same entry.
const QString kId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Builds a call that meets the conditions for being answered by a claim, apart from what the
// caller passes: a null screened id makes it a plain call, and a test changes direction on the
// result to get an outgoing one.
call::CallInfo ringing(const QString& callId, std::optional<QString> screened) {
  call::CallInfo c;
  c.id = callId;
  c.direction = types::CallDirection::incoming;
  c.state = types::CallState::incoming;
  c.screenedId = screened;
  return c;
}

// Notes just the session ids, in call order and with repeats, so a test can tell two pushes of one
// screening from a single push.
class RecordingSurface : public ScreeningSurfaceBridge {
 public:
  QStringList shown, ended;
  void show(const QVariantMap& screening, const QVariantMap&) override {
    shown.append(screening.value("session").toString());
  }
  void end(const QVariantMap& screening, const QVariantMap&) override {
    ended.append(screening.value("session").toString());
  }
};

// Whether the store gets a real events socket, and whether it goes through a link that holds it
// while the socket's limits run on the fake clock.
enum class Socket { none, direct, held };

class Store : public ::testing::Test {
 protected:
  // overrides() runs inside container_'s initialiser and assigns link_ and hub_, so those members,
  // and api_, clock_ and surface_, must stay declared above container_. Moved below it, they would
  // be used before they are constructed.
  explicit Store(Socket socket = Socket::none)
      : api_(std::make_shared<core::ApiClient>(tarn::test::signedInHttpClient(server_), server_.baseUrl())),
        container_(overrides(socket)) {
    tarn::test::HandAuth::instance().set(auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
    // The store is first listened to here, in the body, and not in the initialiser list: by now
    // callsChanged_ and the lists that the host lambdas write to, declared after the container,
    // exist too.
    sub_ = container_.listen(screeningSessionsProvider, [](const ScreeningMap&) {});
  }
  std::vector<platform::Override> overrides(Socket socket) {
    std::vector<platform::Override> o{
        core::apiClientProvider.overrideWithValue(api_), core::clockProvider.overrideWithValue(&clock_),
        core::timersProvider.overrideWithValue(&clock_), screeningHostProvider.overrideWithValue(host()),
        screeningSurfaceBridgeProvider.overrideWithValue(surface_)};
    if (socket != Socket::none) {
      // A direct socket waits on real timers (the store's fake clock only stamps); a held one
      // connects, gives up and waits to try again on the fake clock.
      core::EventHubSettings settings;
      QString base = server_.baseUrl();
      if (socket == Socket::held) {
        link_ = std::make_unique<tarn::test::HeldLink>(server_.port());
        // Held before the hub is built, so that even its first connection attempt is stopped.
        link_->setHeld(true);
        // Only the socket is sent through the link. api_ keeps the server's own address, so the
        // ticket request and commands get through while the upgrade is held, and the link's
        // counters count socket attempts alone.
        base = link_->baseUrl();
        settings.timers = &clock_;
      }
      // Captures the string by value, as base is a local that is gone when the hub later asks for
      // the address.
      settings.baseUrl = [base] { return base; };
      auto api = api_;
      settings.ticket = [api](platform::CancelToken c) { return core::fetchEventsTicket(api, std::move(c)); };
      settings.token = [](platform::CancelToken) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
      hub_ = std::make_shared<core::EventHub>(std::move(settings));
    }
    // With Socket::none hub_ is still null here, and the provider is overridden with that null on
    // purpose: such a store has no hub, and events reach it through event() alone.
    o.push_back(core::eventHubProvider.overrideWithValue(hub_));
    return o;
  }
  ScreeningHost host() {
    ScreeningHost h;
    // Keeps the store's callback for calls() to fire by hand. The returned subscription is empty,
    // so dropping it does not clear callsChanged_.
    h.listenCalls = [this](std::function<void(const QList<call::CallInfo>&)> changed) {
      callsChanged_ = std::move(changed);
      return platform::Subscription();
    };
    // Nothing suspends before co_return, and a QCoro task starts running at once, so answered_
    // already holds the id when the call returns and tests can check it without waiting.
    h.answer = [this](QString callId) -> QCoro::Task<void> {
      answered_.append(callId);
      co_return;
    };
    h.ownLine = [this](const QString& callId) { return !otherLine_.contains(callId); };
    // Reads the flag at the time of the question, so a test can flip foreground_ between two
    // events.
    h.inForeground = [this] { return foreground_; };
    h.openRoute = [this](const QString& location) { opened_.append(location); };
    return h;
  }
  ScreeningSessions& store() { return container_.readNotifier(screeningSessionsProvider); }
  // Takes data by value because it adds the session id to it, replacing one already there, and
  // then calls the store directly. The effect is in the state when it returns, so tests need no
  // wait after it.
  void event(const char* type, QJsonObject data, const QString& id = kId) {
    data.insert("session_id", id);
    store().onEvent(QString::fromLatin1(type), data);
  }
  // The list stands for all current calls, not a change: an empty list means the line is idle
  // again. It does nothing until the store has asked the host for calls.
  void calls(const QList<call::CallInfo>& list) {
    if (callsChanged_) callsChanged_(list);
  }
  // The command bodies the server got, by the path they went to.
  QList<QPair<QString, QJsonObject>> commands() {
    // Filters the server's request log by path ending, so the setup calls through control() do not
    // count. The body comes from its raw text, and text that is not a JSON object would show up as
    // an empty object.
    QList<QPair<QString, QJsonObject>> out;
    for (const QJsonValue& v : server_.requests()) {
      const QJsonObject r = v.toObject();
      if (r.value("path").toString().endsWith("/commands"))
        out.append(
            {r.value("path").toString(), QJsonDocument::fromJson(r.value("body_text").toString().toUtf8()).object()});
    }
    return out;
  }

  tarn::test::DevServerProcess server_;
  std::unique_ptr<tarn::test::HeldLink> link_;
  platform::FakeClock clock_;
  std::shared_ptr<core::ApiClient> api_;
  std::shared_ptr<core::EventHub> hub_;
  std::shared_ptr<RecordingSurface> surface_ = std::make_shared<RecordingSurface>();
  // Members go in reverse order: sub_ lets go first, then the container with the store, and after
  // that the hub, API client, clock, link and server they were built on.
  platform::ProviderContainer container_;
  platform::Subscription sub_;
  std::function<void(const QList<call::CallInfo>&)> callsChanged_;
  QStringList answered_, opened_, otherLine_;
  bool foreground_ = true;
};

}  // namespace

TEST_F(Store, TheSenderChecksLowersAndReports) {
  server_.control("POST", "assistant/screening", {{"session_id", kId}});
  // An id of the wrong form is refused before any request is made, hence the check that the
  // server's command list is still empty.
  EXPECT_EQ(runTask(store().sendCommand("abc", "take")), ScreeningCommandOutcome::failed);
  EXPECT_TRUE(commands().isEmpty());

  event("screening.answered", {{"peer", "+15550142"}});
  // Sent in upper case, yet the path below must carry the lower-case kId and the state must change
  // under that same key.
  EXPECT_EQ(runTask(store().sendCommand(kId.toUpper(), "take")), ScreeningCommandOutcome::done);
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].first, "/api/v1/me/assistant/sessions/" + kId + "/commands");
  const QJsonObject body = sent[0].second;
  EXPECT_EQ(body.size(), 10);
  EXPECT_TRUE(body.value("cmd_id").toString().contains(QRegularExpression("^app-[a-z0-9]{10}$")));
  EXPECT_EQ(body.value("device").toString(), "macos");
  // A missing key would read as undefined, for which isNull() is false. So this shows that the
  // unset option is sent as an explicit null, which is also why the body has its full ten keys for
  // a bare "take".
  EXPECT_TRUE(body.value("how").isNull());
  EXPECT_TRUE(store().state().value(kId).decided);
  EXPECT_TRUE(store().claimed(kId));

  // The same screening is decided now: the server ignores the next decision.
  EXPECT_EQ(runTask(store().sendCommand(kId, "reject", {.how = QStringLiteral("voicemail")})),
            ScreeningCommandOutcome::decided);

  // A "say" that is carried out adds the owner's words, trimmed; blank words add nothing.
  const QString other = QStringLiteral("11111111-2222-3333-4444-555555555555");
  server_.control("POST", "assistant/screening", {{"session_id", other}});
  event("screening.answered", {{"peer", "+1"}}, other);
  EXPECT_EQ(runTask(store().sendCommand(other, "say",
                                        {.mode = QStringLiteral("natural"), .text = QStringLiteral("  soon ")})),
            ScreeningCommandOutcome::done);
  EXPECT_EQ(runTask(store().sendCommand(other, "say", {.text = QStringLiteral("   ")})), ScreeningCommandOutcome::done);
  // Asserted rather than expected, since first() on an empty list is undefined. One turn after two
  // successful commands shows that the blank one, though reported as done, left no trace.
  ASSERT_EQ(store().state().value(other).turns.size(), 1);
  EXPECT_EQ(store().state().value(other).turns.first().text, "soon");
  // Success is announced for "say" but not for "take", while the other outcomes in the table map
  // to a key of their own.
  const std::tuple<const char*, ScreeningCommandOutcome, std::optional<QString>> toasts[] = {
      {"say", ScreeningCommandOutcome::done, QStringLiteral("cmd_said")},
      {"take", ScreeningCommandOutcome::done, std::nullopt},
      {"take", ScreeningCommandOutcome::failed, QStringLiteral("cmd_failed")},
      {"reject", ScreeningCommandOutcome::filtered, QStringLiteral("cmd_filtered")},
      {"say", ScreeningCommandOutcome::ended, QStringLiteral("cmd_ended")},
      {"answer", ScreeningCommandOutcome::decided, QStringLiteral("cmd_decided")},
  };
  for (const auto& [cmd, outcome, key] : toasts)
    EXPECT_EQ(screeningToastKey(QString::fromLatin1(cmd), outcome), key) << cmd;

  // An unknown screening is ended for the server: the store ends it too.
  const QString gone = QStringLiteral("22222222-2222-3333-4444-555555555555");
  // The store learns of this screening from the event, but the server was never told of it, so the
  // two disagree until the command's reply settles it. A "take" claims only when it is carried
  // out, so no claim may remain.
  event("screening.answered", {{"peer", "+2"}}, gone);
  EXPECT_EQ(runTask(store().sendCommand(gone, "take")), ScreeningCommandOutcome::ended);
  EXPECT_TRUE(store().state().value(gone).ended());
  EXPECT_FALSE(store().claimed(gone));
}

// A claim must follow only from an accepted command that takes the call. Were one left after a
// refusal or failure, a later ringing call of that screening would be answered although the
// command had not gone through.
TEST_F(Store, IgnoredRepliesAndFailuresLeaveNoClaim) {
  struct Case {
    const char* what;
    QJsonObject route;  // the server's reply in place of its own
    ScreeningCommandOutcome outcome;
  };
  const QString path = "/api/v1/me/assistant/sessions/" + kId + "/commands";
  // Builds a route for the path of kId only, so the filtered screening, which has another id,
  // still gets the server's own reply.
  auto reply = [&](int status, QJsonObject body) {
    return QJsonObject{{"method", "POST"}, {"path", path}, {"status", status}, {"body", body}};
  };
  // An ignored reply without a reason counts as decided, also when it is marked as a duplicate.
  // The third case says "accepted" and still fails, because a reply lacking the duplicate key is
  // not taken as valid.
  const Case cases[] = {
      {"ignored without a reason", reply(200, {{"cmd_id", "x"}, {"duplicate", true}, {"status", "ignored"}}),
       ScreeningCommandOutcome::decided},
      {"ignored as ended",
       reply(200, {{"cmd_id", "x"}, {"duplicate", false}, {"status", "ignored"}, {"reason", "ended"}}),
       ScreeningCommandOutcome::ended},
      {"a reply without duplicate", reply(200, {{"cmd_id", "x"}, {"status", "accepted"}}),
       ScreeningCommandOutcome::failed},
      {"500", reply(500, {{"code", "VELK-INTERNAL"}}), ScreeningCommandOutcome::failed},
  };
  // A screening the server filters answers so itself.
  const QString filtered = QStringLiteral("33333333-2222-3333-4444-555555555555");
  server_.control("POST", "assistant/screening", {{"session_id", filtered}, {"filtered", true}});
  EXPECT_EQ(runTask(store().sendCommand(filtered, "answer",
                                        {.questionId = QStringLiteral("q"), .answerId = QStringLiteral("ring_me")})),
            ScreeningCommandOutcome::filtered);
  EXPECT_FALSE(store().claimed(filtered));
  // In place of the server's own: replies it never gives (no reason, no duplicate key), the one
  // of a screening going to voicemail (which only played events make) and a failure.
  for (const Case& c : cases) {
    // Each turn sends the same command for the same id, so the installed reply is all that differs
    // between the cases.
    server_.setRoute(c.route);
    EXPECT_EQ(runTask(store().sendCommand(kId, "answer",
                                          {.questionId = QStringLiteral("q"), .answerId = QStringLiteral("ring_me")})),
              c.outcome)
        << c.what;
    EXPECT_FALSE(store().claimed(kId)) << c.what;
  }
  // The reply now is a complete, accepted one, so the missing claim can only come from the chosen
  // answer and not from a failure.
  server_.setRoute(reply(200, {{"cmd_id", "x"}, {"duplicate", false}, {"status", "accepted"}}));
  EXPECT_EQ(runTask(store().sendCommand(
                kId, "answer", {.questionId = QStringLiteral("q"), .answerId = QStringLiteral("take_message")})),
            ScreeningCommandOutcome::done);
  EXPECT_FALSE(store().claimed(kId));  // only "ring_me" claims
}

// Follows a claim from an accepted "take" to the call it is meant for: it must be spent by the
// first matching call and must run out if none comes.
TEST_F(Store, AClaimAnswersItsRingingCallOnceWithin45Seconds) {
  server_.control("POST", "assistant/screening", {{"session_id", kId}});
  event("screening.answered", {{"peer", "+1555"}});
  ASSERT_EQ(runTask(store().sendCommand(kId, "take")), ScreeningCommandOutcome::done);
  otherLine_ = {"on-other-line"};
  call::CallInfo outgoing = ringing("outgoing", kId);
  outgoing.direction = types::CallDirection::outgoing;
  // Each call misses one condition: the first has no screened id, the second is on another line,
  // the third is outgoing. None may be answered, and none may use up the claim, or the next step
  // would fail.
  calls({ringing("plain", std::nullopt), ringing("on-other-line", kId), outgoing});
  EXPECT_TRUE(answered_.isEmpty());
  calls({ringing("c1", kId.toUpper())});
  // The same call is reported again, as happens whenever the list changes while it rings. The
  // first report spent the claim, so c1 stays in the list once.
  calls({ringing("c1", kId)});
  EXPECT_EQ(answered_, QStringList{"c1"});
  EXPECT_FALSE(store().claimed(kId));

  // A claim that waits longer than 45 s is gone.
  const QString late = QStringLiteral("33333333-2222-3333-4444-555555555555");
  server_.control("POST", "assistant/screening", {{"session_id", late}});
  // This id had no event before it, so a claim does not depend on the store already holding the
  // screening.
  ASSERT_EQ(runTask(store().sendCommand(late, "take")), ScreeningCommandOutcome::done);
  // The clock has not moved since the claim was made, so its age is now exactly 46 s, one second
  // past the limit.
  clock_.advance(std::chrono::seconds(46));
  calls({ringing("c2", late)});
  EXPECT_EQ(answered_, QStringList{"c1"});
}

TEST_F(Store, AnEndedScreeningGoesAfterFiveMinutes) {
  // The counter is compared with its value at the start, so the test does not depend on where it
  // begins.
  const int before = container_.read(screenedCallsRevision);
  event("screening.answered", {{"peer", "+1555"}, {"seq", 1}});
  event("screening.ended", {{"action", "take_message"}, {"seq", 2}});
  EXPECT_EQ(container_.read(screenedCallsRevision), before + 1);
  clock_.advance(std::chrono::minutes(3));
  event("screening.ended", {{"seq", 3}});  // already ended: no new timer, no new count
  EXPECT_EQ(container_.read(screenedCallsRevision), before + 1);
  // Counted from the first end this is 3 min + 2 min + 1 ms, just past five minutes. Had the
  // second end restarted the timer, the screening would stay until minute eight and the next check
  // would fail.
  clock_.advance(std::chrono::minutes(2) + std::chrono::milliseconds(1));
  EXPECT_FALSE(store().state().contains(kId));
  // A later event starts the screening again under the same id.
  event("screening.turn", {{"text", "hello"}, {"seq", 4}});
  EXPECT_TRUE(store().state().contains(kId));
}

TEST_F(Store, TheSurfaceIsPushedAtMostOnceASecond) {
  event("screening.answered", {{"peer", "+1555"}});
  EXPECT_EQ(store().surfacePushes(), 1);
  // The first event was pushed at once. These five arrive with the clock standing still, so they
  // must merge into one push, due 1000 ms after the first.
  for (int i = 0; i < 5; ++i) event("screening.turn", {{"text", QString::number(i)}});
  EXPECT_EQ(store().surfacePushes(), 1);
  clock_.advance(std::chrono::milliseconds(999));
  EXPECT_EQ(store().surfacePushes(), 1);
  clock_.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(store().surfacePushes(), 2);
  // Nothing changed since the last push, so the pace timer must not keep pushing by itself.
  clock_.advance(std::chrono::seconds(5));
  EXPECT_EQ(store().surfacePushes(), 2);
  EXPECT_EQ(surface_->shown, (QStringList{kId, kId}));
  event("screening.ended", {});
  EXPECT_EQ(surface_->ended, QStringList{kId});
  clock_.advance(std::chrono::seconds(5));
  EXPECT_EQ(surface_->shown.size(), 2);  // an ended screening is not shown again
}

// Whether the page opens is settled at a screening's first event. Two screenings miss their
// chance, one in the background and one during a call, and only the third, which starts while the
// app is idle, opens it.
TEST_F(Store, TheLivePageOpensOnlyWhenIdleAndOnlyOnce) {
  foreground_ = false;
  event("screening.answered", {{"peer", "+1"}}, "44444444-2222-3333-4444-555555555555");
  foreground_ = true;
  // The app is in the foreground again, but a later event of the same screening does not make up
  // for the missed opening.
  event("screening.turn", {{"text", "hi"}}, "44444444-2222-3333-4444-555555555555");
  calls({ringing("busy", std::nullopt)});
  event("screening.answered", {{"peer", "+2"}}, "55555555-2222-3333-4444-555555555555");
  // Clears the busy call; the screening that began during it must not open afterwards either.
  calls({});
  event("screening.answered", {{"peer", "+3"}});
  event("screening.turn", {{"text", "again"}});
  // Comparing the whole list covers all three screenings at once: one entry, and no second one
  // from the turn after it.
  EXPECT_EQ(opened_, QStringList{"/assistant/live/" + kId});
}

class StoreOnSocket : public Store {
 protected:
  StoreOnSocket() : Store(Socket::direct) {}
};

class StoreBehindAHeldLink : public Store {
 protected:
  StoreBehindAHeldLink() : Store(Socket::held) {}
  // Counts the sockets the server itself has. A held upgrade never gets that far, so it counts in
  // link_->accepted() but not here.
  int serverSockets() { return server_.control("GET", "events/sockets").toArray().size(); }
};

TEST_F(StoreBehindAHeldLink, AnUpgradeHeldPastTenSecondsIsGivenUpAndTheNextAttemptBringsTheScreening) {
  using std::chrono::milliseconds;
  LiveScreeningState page;
  page.setContainer(&container_);
  page.setSessionId(kId);
  page.start();
  EXPECT_EQ(page.body(), "connecting");
  // The clock may move only once the attempt has reached the link. Network steps take real time,
  // and a clock moved earlier would run before the attempt and its limit were under way.
  ASSERT_TRUE(waitUntil([&] { return link_->accepted() == 1; }, std::chrono::seconds(20)));

  // The page stops waiting at 8 s and says the screening is gone; the socket waits on.
  clock_.advance(milliseconds(8000));
  EXPECT_EQ(page.body(), "gone");
  // Brings the total to 8000 + 1999 = 9999 ms, so the next due timer must be exactly 1 ms away and
  // the attempt must still be open.
  clock_.advance(milliseconds(1999));
  EXPECT_EQ(clock_.nextDue(), milliseconds(1)) << "the connect limit is exactly 10 s";
  EXPECT_EQ(link_->givenUp(), 0);
  clock_.advance(milliseconds(1));
  ASSERT_TRUE(waitUntil([&] { return link_->givenUp() == 1; }));
  EXPECT_EQ(serverSockets(), 0);

  // The network comes back: after the first back-off the next attempt reaches the server, and
  // a screening played there shows on the page that had given up.
  link_->setHeld(false);
  // The back-off timer is set only after the failed attempt has been wound up, which takes real
  // time. Advancing before it is due in 1000 ms would spend the time on nothing and the retry
  // would not come.
  ASSERT_TRUE(waitUntil([&] { return clock_.nextDue() == milliseconds(1000); }));
  clock_.advance(milliseconds(1000));
  ASSERT_TRUE(waitUntil([&] { return serverSockets() == 1; }, std::chrono::seconds(20)));
  // Two in all: the attempt that was given up and the one that got through, with no extra attempt
  // between.
  EXPECT_EQ(link_->accepted(), 2);
  server_.control(
      "POST", "assistant/play",
      {{"events", QJsonArray{QJsonObject{{"type", "screening.answered"},
                                         {"data", QJsonObject{{"session_id", kId}, {"seq", 1}, {"peer", "+1555"}}}}}}});
  ASSERT_TRUE(waitUntil([&] { return page.body() == "live"; }, std::chrono::seconds(20)));
  EXPECT_EQ(store().state().value(kId).peer, "+1555");
}

TEST_F(StoreOnSocket, ScriptedEventsWithDuplicatesGapsAndBadFieldsFoldAsTheyShould) {
  // Events are played only once the server has the socket, since before that there is nobody to
  // receive them.
  ASSERT_TRUE(waitUntil([&] { return server_.control("GET", "events/sockets").toArray().size() == 1; },
                        std::chrono::seconds(20)));
  const QString other = QStringLiteral("66666666-2222-3333-4444-555555555555");
  // The repeated seq 2 must not add a turn, the state 7 is a number where a name belongs, the jump
  // from 3 to 6 leaves 4 and 5 missing, and the last id is malformed. The upper-case id at the
  // start must land in the same entry as the rest.
  const QJsonArray script{
      QJsonObject{{"type", "screening.answered"},
                  {"data", QJsonObject{{"session_id", kId.toUpper()}, {"seq", 1}, {"peer", "+1555"}}}},
      QJsonObject{{"type", "screening.turn"},
                  {"data", QJsonObject{{"session_id", kId}, {"seq", 2}, {"text", "Hello"}}}},
      QJsonObject{{"type", "screening.turn"},
                  {"data", QJsonObject{{"session_id", kId}, {"seq", 2}, {"text", "Hello"}}}},
      QJsonObject{{"type", "screening.state"}, {"data", QJsonObject{{"session_id", kId}, {"seq", 3}, {"state", 7}}}},
      QJsonObject{{"type", "screening.insight"},
                  {"data", QJsonObject{{"session_id", other}, {"seq", 1}, {"summary", QString(5000, 'x')}}}},
      QJsonObject{{"type", "screening.turn"},
                  {"data", QJsonObject{{"session_id", kId}, {"seq", 6}, {"text", "Still there?"}}}},
      QJsonObject{{"type", "screening.turn"}, {"data", QJsonObject{{"session_id", "not-an-id"}, {"text", "x"}}}},
  };
  server_.control("POST", "assistant/play", {{"events", script}});
  // Waiting for seq 6 means the earlier events, the long summary among them, have been handled as
  // well, so the summary can be read without a further wait.
  ASSERT_TRUE(waitUntil([&] { return store().state().value(kId).seq == 6; }, std::chrono::seconds(20)));
  const LiveScreeningSession s = store().state().value(kId);
  EXPECT_EQ(s.turns.size(), 2);
  EXPECT_TRUE(s.gap);
  EXPECT_EQ(s.phase, ScreeningPhase::listening);
  // The 5000 characters sent are cut to 600 when stored.
  EXPECT_EQ(store().state().value(other).summary->size(), 600);
  EXPECT_EQ(store().state().size(), 2);

  // The socket drops: the screenings stay, and later events arrive on the new socket.
  const auto back = [] {
    return QJsonObject{
        {"events", QJsonArray{QJsonObject{{"type", "screening.turn"},
                                          {"data", QJsonObject{{"session_id", kId}, {"seq", 7}, {"text", "Back"}}}}}}};
  };
  server_.control("POST", "events/fault", {{"mode", "drop"}});
  server_.control("POST", "assistant/play", back());
  EXPECT_EQ(store().state().value(kId).turns.size(), 2);
  const QString topic = QStringLiteral("screening");
  // Two waits are needed: the dropped socket may still be listed for a moment, and a single wait
  // for a follower could be met by it, so the event would go to a dead socket.
  ASSERT_TRUE(
      tarn::test::waitFor(QStringLiteral("the dropped socket gone"), [&] { return !server_.followsTopic(topic); }));
  ASSERT_TRUE(tarn::test::waitFor(
      QStringLiteral("a new socket to follow the screenings"), [&] { return server_.followsTopic(topic); },
      std::chrono::seconds(40)));
  server_.control("POST", "assistant/play", back());
  ASSERT_TRUE(waitUntil([&] { return store().state().value(kId).seq == 7; }, std::chrono::seconds(20)));
}
