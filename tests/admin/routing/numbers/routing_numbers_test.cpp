// Inbound numbers and IVRs: the destination texts as a table, the switch's thirteen keys; and
// against the stand-in server: both lists read at once, a switch sent with the route's version,
// a stale one refused and an unpublished IVR refused, a list reply that lacks a key, the switch
// against each of the server's faults.
#include "app/admin/routing/numbers/routing_numbers.h"
#include "app/admin/routing/numbers/routing_numbers_state.h"

#include "app/core/http/api_failure.h"
#include "tests/admin/routing/routing_faults.h"
#include "tests/admin/routing/routing_screens.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;
using tarn::test::runTask;

namespace {

// Returns the key itself and drops the arguments, so the expected texts below are keys. The "200"
// after "app.admin.ivr_dest_other" therefore comes from describeRouteDestination itself, not from
// a translation's placeholder.
QString keyText(const QString& key, const QVariantMap&) { return key; }

InboundRouteRow row(const char* kind, std::optional<QString> flow = std::nullopt,
                    std::optional<QString> extension = std::nullopt) {
  InboundRouteRow r;
  r.id = QStringLiteral("r");
  r.name = QStringLiteral("Main");
  r.destinationKind = QLatin1String(kind);
  r.destinationFlowId = flow;
  r.destinationExtension = extension;
  return r;
}

}  // namespace

TEST(InboundRoutes, DestinationTexts) {
  const QList<IvrChoice> ivrs{{QStringLiteral("ivr-1"), QStringLiteral("Daytime"), true}};
  struct Case {
    InboundRouteRow row;
    const char* text;
  };
  // An "ivr" route without a flow id gets the same text as a kind with no text of its own, such as
  // "queue"; the extension follows after a space when there is one.
  const Case cases[] = {
      {row("ivr", QStringLiteral("ivr-1"), QStringLiteral("200")), "Daytime"},  // no extension after a name
      {row("flow", QStringLiteral("ivr-9")), "app.admin.ivr_dest_flow"},        // not among the IVRs read
      {row("ivr", std::nullopt, QStringLiteral("200")), "app.admin.ivr_dest_other 200"},
      {row("extension", std::nullopt, QStringLiteral("Ada (201)")), "app.admin.ivr_dest_extension Ada (201)"},
      {row("ring_group"), "app.admin.ivr_dest_ring_group"},
      {row("office_hours"), "app.admin.ivr_dest_office_hours"},
      {row("ai_agent"), "app.admin.ivr_dest_ai_agent"},
      {row("queue"), "app.admin.ivr_dest_other"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describeRouteDestination(c.row, ivrs, keyText), QLatin1String(c.text))
        << c.row.destinationKind.toStdString();
}

TEST(InboundRoutes, TheSwitchCarriesThirteenKeysElevenNull) {
  // Two keys are set and 13 - 2 = 11 stay null. A missing key would show in the size, a third one
  // set would show in the count of nulls.
  const QJsonObject body = inboundRouteSwitchBody(QStringLiteral("ivr-2"));
  EXPECT_EQ(body.size(), 13);
  int nulls = 0;
  for (const QJsonValue& v : body) nulls += v.isNull() ? 1 : 0;
  EXPECT_EQ(nulls, 11);
  EXPECT_EQ(body["destination_kind"], "ivr");
  EXPECT_EQ(body["destination_flow_id"], "ivr-2");
}

namespace {

class NumbersServer : public tarn::test::SignedInServerTest {
 protected:
  // Replaces the demo user's permissions on the server instead of adding to them: a later call
  // with "users:read" alone takes the earlier rights away.
  void grant(std::initializer_list<const char*> keys) {
    QJsonArray permissions;
    for (const char* k : keys) permissions.append(QJsonObject{{"key", k}, {"reach", "company"}});
    server.setState({{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
  }
  std::shared_ptr<core::ApiClient> api() { return container.read(core::apiClientProvider); }
  // Runs the call and hands back its ApiError. A call that succeeds is recorded as a failure and
  // yields a default error, so the caller's own check still runs; an exception of another type
  // passes through.
  static core::ApiError failureOf(std::function<void()> call) {
    try {
      call();
    } catch (const core::ApiError& e) {
      return e;
    }
    ADD_FAILURE() << "no failure";
    return {};
  }
};

}  // namespace

TEST_F(NumbersServer, ListsAndSwitchesWithTheVersion) {
  grant({"dial_plans:read", "dial_plans:write", "call_flows:read"});
  const InboundRoutesView view = runTask(fetchInboundRoutesView(api()));
  ASSERT_EQ(view.routes.size(), 3);
  EXPECT_EQ(view.routes[0].id, "rt-main");
  EXPECT_EQ(view.routes[2].did, std::nullopt);
  ASSERT_EQ(view.ivrs.size(), 3);
  EXPECT_FALSE(view.ivrs[2].published);
  for (const QJsonValue& r : server.requests()) EXPECT_EQ(r["query"].toString(), "limit=200");

  server.clearRequests();
  // The row read above carries version 3, which travels as If-Match with the quotes as part of the
  // value; the accepted write makes it 4.
  runTask(switchRouteToIvr(api(), view.routes[0], QStringLiteral("ivr-night")));
  const QJsonObject sent = server.requests().last().toObject();
  EXPECT_EQ(sent["path"].toString(), "/api/v1/inbound-routes/rt-main");
  EXPECT_EQ(sent["headers"]["if-match"].toString(), "\"v3\"");
  const InboundRoutesView after = runTask(fetchInboundRoutesView(api()));
  EXPECT_EQ(after.routes[0].destinationFlowId, "ivr-night");
  EXPECT_EQ(after.routes[0].version, 4);
  EXPECT_EQ(after.routes[0].name, "Main line");  // null keys change nothing

  // The first read is stale now; an unpublished IVR is refused.
  EXPECT_EQ(failureOf([&] { runTask(switchRouteToIvr(api(), view.routes[0], QStringLiteral("ivr-day"))); }).status,
            412);
  // This row is the current one, version 4, so the refusal is about the IVR and not about the
  // version.
  EXPECT_EQ(failureOf([&] { runTask(switchRouteToIvr(api(), after.routes[0], QStringLiteral("ivr-draft"))); }).status,
            422);
}

TEST_F(NumbersServer, AReplyThatLacksAKeyFailsBothLists) {
  grant({"dial_plans:read", "call_flows:read"});
  server.setState({{"routing.inbound_routes", QJsonArray{QJsonObject{{"id", "rt-x"}, {"name", "No kind"}}}}});
  // The server did answer, so the error must not look like a lost connection.
  EXPECT_FALSE(failureOf([&] { runTask(fetchInboundRoutesView(api())); }).unreachable);
  grant({"users:read"});
  EXPECT_EQ(failureOf([&] { runTask(fetchInboundRoutesView(api())); }).status, 403);
}

TEST_F(NumbersServer, AFailedSwitchShowsOneErrorAndTheListStays) {
  grant({"dial_plans:read", "dial_plans:write", "call_flows:read"});
  // Declared before the page state, which is given a pointer to its container: locals are
  // destroyed in reverse order, so the state goes first.
  tarn::test::RoutingScreens screens(services, server);
  InboundRoutesState routes;
  routes.setContainer(&screens.container());
  routes.start();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return routes.phase() == u"list"; }));
  const QList<InboundRouteRowView> before = routes.rows().items();
  QStringList toasts;
  QObject::connect(&routes, &RoutingPageState::toast,
                   [&](const QString& key, const QVariantMap&) { toasts.append(key); });
  for (const tarn::test::RoutingFault& f : tarn::test::routingFaults()) {
    toasts.clear();
    tarn::test::withFault(server, f, "PATCH", "/api/v1/inbound-routes/rt-main", [&] {
      routes.startSwitch(QStringLiteral("rt-main"));
      // An ASSERT in here leaves the lambda only, and withFault still cleans up after it. The
      // check of the toast count below then stops the test.
      ASSERT_EQ(routes.pickingId(), "rt-main") << f.name;
      routes.answerPick(QStringLiteral("ivr-night"));
      ASSERT_TRUE(tarn::test::waitUntil([&] { return routes.confirming(); })) << f.name;
      routes.answerConfirm(true);
      // For the hung request the toast comes only once the client gives up, hence the long wait.
      ASSERT_TRUE(tarn::test::waitUntil([&] { return !toasts.isEmpty(); }, tarn::test::kRoutingFaultWait)) << f.name;
    });
    ASSERT_EQ(toasts.size(), 1) << f.name;
    EXPECT_NE(toasts[0], "app.admin.ivr_switched") << f.name;
    // The name is a plain char pointer; the string_view makes this compare the characters and not
    // the addresses.
    if (f.name == std::string_view("412")) {
      EXPECT_EQ(toasts[0], "app.admin.err_changed");
    }
    EXPECT_TRUE(routes.switchingId().isEmpty()) << f.name;
    EXPECT_TRUE(routes.canSwitch()) << f.name;
    EXPECT_EQ(routes.phase(), "list") << f.name;
    EXPECT_EQ(routes.rows().items(), before) << f.name;
  }
  // Unchanged rows could also mean that the page has not read again, so the server is asked:
  // version 3 shows that no write got through.
  const InboundRoutesView after = runTask(fetchInboundRoutesView(api()));
  EXPECT_EQ(after.routes[0].destinationFlowId, "ivr-day");  // nothing was switched
  EXPECT_EQ(after.routes[0].version, 3);
}
