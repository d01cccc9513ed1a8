// The notification centre over the host notifications' intent source, on a channel hub whose host
// side is the real channel contract: maps on "velk/notifications/events", outcomes on
// "velk/notifications". Routes wait for a full sign-in, one held at a time; bad ids and bad maps
// change nothing.
#include "app/notify/center/notification_center.h"

#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/state/permission_state.h"
#include "app/extensions/public/esims.h"
#include "app/inbox/public/sms.h"
#include "app/inbox/sms/sms_repository.h"
#include "app/notify/public/flow_badge.h"
#include "app/platform/channels/channels.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/support/signed_in_account.h"
#include "tests/types/enums/qstring_printer.h"

using namespace tarn::notify;
using tarn::test::waitUntil;

namespace {

class Center : public tarn::test::SignedInServerTest {
 protected:
  void SetUp() override {
    SignedInServerTest::SetUp();
    tarn::platform::ChannelHub::EventHandler events;
    events.onListen = [this](const QVariant&, tarn::platform::EventSink sink) { sink_ = sink; };
    hub.setEventHandler(QString::fromLatin1(kNotificationEventsChannel), events);
    hub.setMethodHandler(QString::fromLatin1(kNotificationsChannel),
                         [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
                           told.append(method + " " + args.toMap().value("replyId").toString() + " " +
                                       args.toMap().value("ok").toString());
                           co_return QVariant();
                         });
    source = std::make_shared<HostNotificationSource>(hub);
    setAuth(tarn::auth::AuthUnknown{});
    center = std::make_unique<NotificationCenter>(
        container, source,
        NotificationCenter::Navigation{[this](const QString& l) { routes.append(l); },
                                       [this](const QString& t, const QString& f) { tabs.append(t + ":" + f); }});
  }
  void TearDown() override {
    tarn::platform::endRequestsInFlight();
    center.reset();
  }
  void setAuth(tarn::auth::AuthState s) {
    container.readNotifier(tarn::auth::authStateProvider).setState(std::move(s));
  }
  void signIn(bool deviceOnly = false) { setAuth(tarn::auth::AuthSignedIn{"demo@example.com", deviceOnly, false}); }
  void send(const QVariantMap& m) { sink_.success(m); }
  void opened(const char* kind, const QString& id) {
    send({{"type", "notificationOpened"}, {"kind", QString::fromUtf8(kind)}, {"conversationId", id}});
  }

  tarn::platform::ChannelHub hub;
  tarn::platform::EventSink sink_;
  std::shared_ptr<HostNotificationSource> source;
  std::unique_ptr<NotificationCenter> center;
  QStringList routes, tabs, told;
};

}  // namespace

TEST_F(Center, OpensRoutesOnlyForValidIdsAndHoldsTheNewestUntilAFullSignIn) {
  ASSERT_TRUE(sink_.isActive());
  opened("chat", "room-1");
  opened("sms", "thread-2");  // the newer replaces the older
  EXPECT_TRUE(routes.isEmpty());
  EXPECT_EQ(center->pendingRoute(), "/sms/thread-2");
  EXPECT_TRUE(told.isEmpty());
  signIn();
  EXPECT_EQ(routes, QStringList{"/sms/thread-2"});
  EXPECT_EQ(center->pendingRoute(), std::nullopt);
  // Ready is told once, at the first full sign-in.
  ASSERT_TRUE(waitUntil([&] { return told.contains("notificationsReady  "); }));

  routes.clear();
  for (const QString& bad : {QString("a/b"), QString(65, 'x'), QString(""), QString("room 1"), QString("..")})
    opened("chat", bad);
  send({{"type", "notificationOpened"}, {"kind", "chat"}});  // no conversation id
  send({{"type", "notificationOpened"}, {"kind", 7}, {"conversationId", "room-1"}});
  send({{"type", "fly"}, {"kind", "chat"}, {"conversationId", "room-1"}});
  send({{"type", "dialRequest"}, {"number", "+4930123"}});  // nothing is dialled from a notice
  tarn::test::drainEvents();
  EXPECT_TRUE(routes.isEmpty());
  EXPECT_TRUE(tabs.isEmpty());

  opened("chat", QString(64, 'x'));
  EXPECT_EQ(routes, QStringList{"/chat/" + QString(64, 'x')});
}

// A tapped notice waits only while the stored session is being checked, at most 20 s: a full
// sign-in opens it; signed out, a device-only sign-in or the end of the wait drops it, and a
// later sign-in opens nothing. Tapped while signed out, it is not kept at all.
TEST_F(Center, AHeldRouteWaitsOnlyForTheStartUpCheck) {
  using namespace tarn::auth;
  const AuthState full = AuthSignedIn{"demo@example.com", false, false};
  struct Case {
    const char* name;
    std::optional<AuthState> settled;  // none: nothing settles
    std::chrono::seconds waited;
    bool opened;
  } cases[] = {
      {"a full sign-in opens it", full, std::chrono::seconds(19), true},
      {"a device-only sign-in drops it", AuthState(AuthSignedIn{"demo@example.com", true, false}),
       std::chrono::seconds(0), false},
      {"signed out drops it", AuthState(AuthSignedOut{}), std::chrono::seconds(0), false},
      {"no answer in 20 s drops it", std::nullopt, std::chrono::seconds(20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tarn::platform::FakeClock clock;
    tarn::platform::ProviderContainer local{{tarn::core::accountServicesProvider.overrideWithValue(&services),
                                             tarn::core::timersProvider.overrideWithValue(&clock)}};
    auto& auth = local.readNotifier(authStateProvider);
    auth.setState(AuthUnknown{});
    QStringList opened;
    NotificationCenter held(local, source,
                            NotificationCenter::Navigation{[&](const QString& l) { opened.append(l); }, {}});
    held.openWhenSignedIn(QStringLiteral("/chat/room-1"));
    EXPECT_EQ(held.pendingRoute(), "/chat/room-1");
    clock.advance(c.waited);
    if (c.settled) auth.setState(*c.settled);
    if (!c.opened) {
      EXPECT_EQ(held.pendingRoute(), std::nullopt);
      auth.setState(full);
    }
    EXPECT_EQ(opened, c.opened ? QStringList{"/chat/room-1"} : QStringList{});
  }
  // A reply held while the session is checked is told as failed when it goes, and so is one
  // tapped while signed out; neither is kept for a later sign-in.
  // (The centres above took the intent source over: the fixture's takes it back.)
  center.reset();
  center = std::make_unique<NotificationCenter>(
      container, source,
      NotificationCenter::Navigation{[this](const QString& l) { routes.append(l); },
                                     [this](const QString& t, const QString& f) { tabs.append(t + ":" + f); }});
  send({{"type", "notificationReply"}, {"kind", "sms"}, {"conversationId", "s-1"}, {"text", "Hi"}, {"replyId", "r-1"}});
  EXPECT_TRUE(center->hasPendingAction());
  setAuth(AuthSignedIn{"demo@example.com", true, false});
  ASSERT_TRUE(waitUntil([&] { return told.contains("notificationReplyResult r-1 false"); }));
  EXPECT_FALSE(center->hasPendingAction());
  setAuth(AuthSignedOut{});
  send({{"type", "notificationReply"}, {"kind", "sms"}, {"conversationId", "s-1"}, {"text", "Hi"}, {"replyId", "r-2"}});
  ASSERT_TRUE(waitUntil([&] { return told.contains("notificationReplyResult r-2 false"); }));
  center->openWhenSignedIn(QStringLiteral("/chat/room-2"));
  EXPECT_EQ(center->pendingRoute(), std::nullopt);
  signIn();
  EXPECT_TRUE(routes.isEmpty());
  EXPECT_EQ(told.filter("notificationReplyResult r-").size(), 2);
}

TEST_F(Center, MissedCallsFlowAlertsAndTheHeldAction) {
  // An action before sign-in waits like a route does; a newer one replaces it.
  opened("voicemail", "v");
  opened("missed_call", "m");
  EXPECT_TRUE(center->hasPendingAction());
  signIn();
  EXPECT_EQ(routes, QStringList{"/home"});
  EXPECT_EQ(tabs, QStringList{"calls:missed"});

  // A flow notice's alert opens the flow notifications and brings their count up to date.
  server.setState({{"flow.notifications", QJsonArray{QJsonObject{{"created_at", "2031-05-01T09:03:00Z"},
                                                                 {"flow_id", "f"},
                                                                 {"id", "flow-notice-1"},
                                                                 {"kind", "notice"},
                                                                 {"message", ""},
                                                                 {"title", "t"}}}}});
  opened("alert", "flow-notice-1");
  EXPECT_EQ(routes.last(), "/settings/flow-notifications");
  ASSERT_TRUE(waitUntil([&] { return container.read(flowNotificationsBadgeProvider) == 1; }));
  routes.clear();
  opened("weather", "x");
  EXPECT_TRUE(routes.isEmpty());

  // An eSIM install notice reads the list anew and opens it.
  const auto esimReads = [&] {
    int n = 0;
    for (const QJsonValue& r : server.requests()) n += r["method"] == "GET" && r["path"] == "/api/v1/me/esims";
    return n;
  };
  const tarn::platform::Subscription watching =
      container.listen(tarn::extensions::hasEsimsProvider, [](const bool*, const bool&) {});
  ASSERT_TRUE(waitUntil([&] { return esimReads() == 1; }));
  opened("esim_install", "e-1");
  EXPECT_EQ(routes, QStringList{"/settings/esims"});
  ASSERT_TRUE(waitUntil([&] { return esimReads() == 2; }));
}

// Any other alert opens the alerts its reader may see, once the grants are known: the console's
// with the system settings or trunks company-wide, the supervisor's with trunks or queues, else
// nothing.
TEST_F(Center, AnAdministrativeAlertOpensTheAlertsTheGrantsAllow) {
  signIn();
  const auto grantsAre = [&](const QJsonArray& grants) {
    server.setState({{"me.profile.u-demo", QJsonObject{{"permissions", grants}}}});
    container.invalidate(tarn::types::permissionsProvider);
    return waitUntil([&] {
      const tarn::types::PermissionState& s = container.read(tarn::types::permissionsProvider);
      return grants.isEmpty()
                 ? s.isEmpty()
                 : s.has(grants[0]["key"].toString()) || s.systemScopes.contains(grants[0]["key"].toString());
    });
  };
  const auto grant = [](const char* key, const char* reach = "company") {
    return QJsonArray{QJsonObject{{"key", key}, {"reach", reach}}};
  };
  struct Case {
    QJsonArray grants;
    QString location;
  };
  for (const Case& c :
       {Case{grant("system.settings:read", "system"), "/admin?tab=alerts"},
        Case{grant("queues:read", "departments"), "/supervisor?tab=alerts"},
        Case{grant("trunks:read"), "/admin?tab=alerts"},
        Case{grant("trunks:read", "departments"), "/supervisor?tab=alerts"}, Case{grant("users:read"), ""}}) {
    SCOPED_TRACE(c.location.toStdString());
    ASSERT_TRUE(grantsAre(c.grants));
    routes.clear();
    opened("alert", "incident-4");
    EXPECT_EQ(routes, c.location.isEmpty() ? QStringList{} : QStringList{c.location});
  }
  // Before any grant has arrived the alert waits for them.
  ASSERT_TRUE(grantsAre({}));
  routes.clear();
  opened("alert", "incident-5");
  EXPECT_TRUE(routes.isEmpty());
  ASSERT_TRUE(grantsAre(grant("trunks:read")));
  ASSERT_TRUE(waitUntil([&] { return routes == QStringList{"/admin?tab=alerts"}; }));
}

TEST_F(Center, RepliesAndActionsReportTheirOutcome) {
  signIn();
  // A reply of a kind nobody answers is refused at once; a reply without its id is no event.
  send({{"type", "notificationReply"}, {"kind", "fax"}, {"conversationId", "c"}, {"text", "t"}, {"replyId", "r-1"}});
  send({{"type", "notificationReply"}, {"kind", "sms"}, {"conversationId", "c"}, {"text", "t"}});
  ASSERT_TRUE(waitUntil([&] { return told.contains("notificationReplyResult r-1 false"); }));
  // A screening action on an id that is no screening id sends nothing and reports false.
  send({{"type", "notificationReply"},
        {"kind", "screening"},
        {"conversationId", "not-a-uuid"},
        {"text", "one moment"},
        {"replyId", "r-2"}});
  ASSERT_TRUE(waitUntil([&] { return told.contains("notificationActionResult r-2 false"); }));
  for (const QJsonValue& r : server.requests())
    EXPECT_FALSE(r.toObject().value("path").toString().contains("/assistant/"))
        << r.toObject().value("path").toString().toStdString();
  EXPECT_EQ(told.filter("r-").size(), 2);
}

// A follow-up notice's action snoozes (or completes) the call's overdue follow-ups and reports
// the outcome with its reply id; a refused write reports false.
TEST_F(Center, AFollowUpActionSettlesTheCallsOverdueFollowUps) {
  const auto posts = [&](const char* step) {
    int n = 0;
    for (const QJsonValue& r : server.requests())
      n += r["method"] == "POST" && r["path"] == QStringLiteral("/api/v1/me/follow-ups/fu-1/") + QLatin1String(step);
    return n;
  };
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/me/follow-ups/fu-1/snooze"}, {"mode", "fail"}, {"status", 500}});
  center->handle(FollowUpActionRequested{"cdr-q1", "snooze", "r-6"});  // waits for the sign-in
  EXPECT_TRUE(center->hasPendingAction());
  signIn();
  ASSERT_TRUE(waitUntil([&] { return told.contains("notificationActionResult r-6 false"); }))
      << told.join('|').toStdString();
  center->handle(FollowUpActionRequested{"CDR-Q1", "snooze", "r-7"});  // the call id in any case
  ASSERT_TRUE(waitUntil([&] { return told.contains("notificationActionResult r-7 true"); }))
      << told.join('|').toStdString();
  EXPECT_EQ(posts("snooze"), 2);
  EXPECT_EQ(posts("done"), 0);
}

TEST_F(Center, AScreeningReplyIsSaidOnceAndReportedWithItsReplyId) {
  const QString session = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  server.control("POST", "assistant/screening", {{"session_id", session.toLower()}});
  signIn();
  send({{"type", "notificationReply"},
        {"kind", "screening"},
        {"conversationId", session},
        {"text", "  " + QString(300, 'a') + "  "},
        {"replyId", "r-7"}});
  ASSERT_TRUE(waitUntil([&] { return told.contains("notificationActionResult r-7 true"); }));
  const QJsonArray commands = server.control("GET", "assistant/commands").toArray();
  ASSERT_EQ(commands.size(), 1);
  const QJsonObject body = commands[0].toObject();
  EXPECT_EQ(body.value("cmd").toString(), "say");
  EXPECT_EQ(body.value("cmd_id").toString(), "notif-r-7");
  EXPECT_EQ(body.value("mode").toString(), "natural");
  EXPECT_EQ(body.value("text").toString(), QString(300, 'a'));
  // One code point more is not said.
  send({{"type", "notificationReply"},
        {"kind", "screening"},
        {"conversationId", session},
        {"text", QString(301, 'a')},
        {"replyId", "r-8"}});
  ASSERT_TRUE(waitUntil([&] { return told.contains("notificationActionResult r-8 false"); }));
  EXPECT_EQ(server.control("GET", "assistant/commands").toArray().size(), 1);

  // A take opens the live view first, even when the command then fails.
  server.addFault({{"path", "/api/v1/me/assistant/sessions/" + session.toLower() + "/commands"},
                   {"mode", "fail"},
                   {"status", 500},
                   {"count", 1}});
  opened("screening_take", session);
  ASSERT_TRUE(waitUntil([&] { return !routes.isEmpty(); }));
  EXPECT_EQ(routes.first(), "/assistant/live/" + session.toLower());
}

TEST_F(Center, AnSmsReplyIsSentAfterSignInAndReportedWithItsReplyId) {
  send({{"type", "notificationReply"},
        {"kind", "sms"},
        {"conversationId", "s-1"},
        {"text", "On my way"},
        {"replyId", "r-9"}});
  tarn::test::drainEvents();
  EXPECT_TRUE(told.filter("r-9").isEmpty());  // waits for the sign-in
  signIn();
  ASSERT_TRUE(waitUntil([&] { return told.contains("notificationReplyResult r-9 true"); }));
  EXPECT_EQ(told.filter("r-9").size(), 1);
  int sent = 0;
  for (const QJsonValue& r : server.requests())
    if (r.toObject().value("method").toString() == "POST" &&
        r.toObject().value("path").toString() == "/api/v1/sms/messages")
      ++sent;
  EXPECT_EQ(sent, 1);
  // A thread id that no notification carries is refused at once.
  send(
      {{"type", "notificationReply"}, {"kind", "sms"}, {"conversationId", "s/1"}, {"text", "Hi"}, {"replyId", "r-10"}});
  ASSERT_TRUE(waitUntil([&] { return told.contains("notificationReplyResult r-10 false"); }));
}

// A request to write to a number (this desktop's sms: links) waits for a full sign-in and then
// offers the new-text sheet with the cleaned number, sending nothing; without a company line to
// text from, or without a number, nothing is offered.
TEST_F(Center, ARequestToWriteToANumberOffersTheNewTextSheetOnceSignedIn) {
  auto& offered = container.readNotifier(tarn::inbox::newSmsRequestProvider);
  const auto numberReads = [&] {
    int n = 0;
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("path").toString() == "/api/v1/sms/numbers") ++n;
    return n;
  };
  server.setState({{"sms.not_users", QJsonArray{"u-demo"}}});
  center->handle(MessageNumberRequested{"+1 (415) 555-0199"});
  EXPECT_TRUE(center->hasPendingAction());
  signIn();
  // The offer waits on the lines: once they are read and what that resumed has run, it has decided.
  ASSERT_TRUE(
      waitUntil([&] { return numberReads() == 1 && !container.read(tarn::inbox::smsLinesProvider).isLoading(); }));
  tarn::test::drainEvents();
  EXPECT_EQ(offered.state().serial, 0);

  server.setState({{"sms.not_users", QJsonArray{}}});
  container.invalidate(tarn::inbox::smsLinesProvider);
  center->handle(MessageNumberRequested{"call me"});  // no number: dropped, never offered
  center->handle(MessageNumberRequested{"+1 (415) 555-0199"});
  ASSERT_TRUE(waitUntil([&] { return offered.state().serial == 1; }));
  EXPECT_EQ(offered.state().recipient, "+14155550199");
  for (const QJsonValue& r : server.requests())
    EXPECT_NE(r.toObject().value("path").toString(), "/api/v1/sms/messages") << "nothing is sent unasked";
}
