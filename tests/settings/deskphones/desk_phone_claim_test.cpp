// The claim panel against the stand-in server: the form's free number, its choices of extension
// and owner and what the provision sends; the delivery's polling (every 5 s for 10 min) and its
// warning of a link on plain HTTP.
#include "app/settings/deskphones/desk_phone_claim_delivery.h"
#include "app/settings/deskphones/desk_phone_claim_form.h"
#include "tests/settings/deskphones/desk_phone_server.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using namespace tarn::settings;

namespace {

int progressReads(tarn::test::DevServerProcess& server, const QString& deviceId) {
  int n = 0;
  for (const QJsonValue& v : server.requests())
    n += v.toObject().value("method") == "GET" &&
         v.toObject().value("path").toString() == QStringLiteral("/api/v1/devices/%1/provisioning").arg(deviceId);
  return n;
}

TEST_F(DeskPhoneServer, TheClaimPanelPollsEveryFiveSecondsForTenMinutes) {
  DeskPhoneClaimState::Context ctx = claimContext();
  ctx.extensionsRead = ctx.extensionsWrite = true;
  DeskPhoneClaimState panel(labelPhone(), ctx);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !panel.form()->loadingExtensions(); }));
  EXPECT_FALSE(panel.form()->number().isEmpty());  // a free number is offered
  panel.form()->provision();
  EXPECT_EQ(panel.form()->errorKey(), QStringLiteral("app.lan_phones.choose_extension"));
  panel.form()->chooseExtension(QStringLiteral("e-204"));
  panel.form()->provision();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return panel.mode() == u"delivery"; }));
  const QString device = panel.delivery()->outcome()->deviceId;
  server.clearRequests();
  clock.advance(std::chrono::seconds(4));
  // The first check comes 5 s after provisioning: its timer is the next one due.
  EXPECT_EQ(clock.nextDue(), std::optional<tarn::platform::Millis>(std::chrono::seconds(1)));
  EXPECT_EQ(progressReads(server, device), 0);
  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return progressReads(server, device) == 1; }));
  for (int i = 0; i < 130 && panel.delivery()->polling(); ++i) {
    clock.advance(std::chrono::seconds(5));
    const int want = std::min(i + 2, 119);
    ASSERT_TRUE(
        tarn::test::waitUntil([&] { return progressReads(server, device) >= want || !panel.delivery()->polling(); }));
  }
  EXPECT_FALSE(panel.delivery()->polling());  // stopped at the deadline though nothing finished
  EXPECT_LE(progressReads(server, device), 120);
  EXPECT_FALSE(panel.delivery()->downloaded());
}

// The new extension's owner is picked from the console's users (which need users:read and
// extensions:write); the extensions come sorted by number.
TEST_F(DeskPhoneServer, TheClaimPanelOffersTheUsersAndSendsTheChosenOne) {
  DeskPhoneClaimState::Context ctx = claimContext();
  {
    ctx.extensionsWrite = true;  // no users:read: no user choice
    DeskPhoneClaimState panel(labelPhone(), ctx);
    ASSERT_TRUE(tarn::test::waitUntil([&] { return !panel.form()->loadingExtensions(); }));
    EXPECT_TRUE(panel.form()->users().isEmpty());
    EXPECT_EQ(panel.form()->target(), QStringLiteral("created"));
  }
  ctx.extensionsRead = ctx.usersRead = true;
  DeskPhoneClaimState panel(labelPhone(), ctx);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !panel.form()->loadingExtensions(); }));
  // "No user" first, then the users.
  const QList<DeskPhoneUserChoice> users = panel.form()->users();
  ASSERT_GT(users.size(), 1);
  EXPECT_EQ(panel.form()->userCount(), users.size() - 1);
  EXPECT_EQ(users[0].id, QString());
  EXPECT_FALSE(users[1].label.isEmpty());
  const QString someone = users[1].id;
  panel.form()->chooseUser(QStringLiteral("u-nobody"));  // not offered: ignored
  EXPECT_EQ(panel.form()->chosenUser(), QString());
  panel.form()->chooseUser(someone);
  EXPECT_EQ(panel.form()->chosenUser(), someone);
  panel.form()->setTarget(QStringLiteral("created"));
  panel.form()->setNumber(QStringLiteral("277"));
  server.clearRequests();
  panel.form()->provision();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return panel.mode() == u"delivery"; }));
  QJsonArray calls;
  for (const QJsonValue& v : server.requests())
    if (v.toObject().value("path").toString().endsWith(QLatin1String("/provision"))) calls.append(v);
  ASSERT_EQ(calls.size(), 1);
  const QJsonObject body = QJsonDocument::fromJson(calls[0].toObject().value("body_text").toString().toUtf8()).object();
  EXPECT_EQ(body.value("new_extension").toObject().value("user_id").toString(), someone);
  EXPECT_EQ(body.value("new_extension").toObject().value("number").toString(), QStringLiteral("277"));
}

TEST(ProvisioningLinks, PlainHttpIsTold) {
  struct Case {
    const char* url;
    bool plain;
  };
  const Case cases[] = {
      {"http://pbx.example.com/prov/abc", true},
      {"HTTP://PBX.example.com/prov/abc", true},
      {" http://10.0.0.5/prov/", true},
      {"https://pbx.example.com/prov/abc", false},
      {"HTTPS://pbx.example.com/", false},
      {"tftp://10.0.0.5/", false},
      {"", false},
      {"httpx://pbx.example.com/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPlainHttpLink(QLatin1String(c.url)), c.plain) << c.url;
}

// The stand-in hands out its links on its own plain-HTTP address, as a server without TLS does.
TEST_F(DeskPhoneServer, ThePanelWarnsOfAPlainHttpLink) {
  DeskPhoneClaimState::Context ctx = claimContext();
  ctx.extensionsRead = ctx.extensionsWrite = true;
  DeskPhoneClaimState panel(labelPhone(), ctx);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !panel.form()->loadingExtensions(); }));
  EXPECT_FALSE(panel.delivery()->plainLink());  // nothing to warn of before a link
  panel.form()->chooseExtension(QStringLiteral("e-204"));
  panel.form()->provision();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return panel.mode() == u"delivery"; }));
  EXPECT_TRUE(panel.delivery()->url().startsWith(QLatin1String("http://"))) << panel.delivery()->url().toStdString();
  EXPECT_TRUE(panel.delivery()->plainLink());
}

}  // namespace
