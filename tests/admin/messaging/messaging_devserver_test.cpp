// The stand-in server's routes of the messaging tab: who may read them and which queries it
// refuses.
#include "tests/support/devserver_process.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace {

QJsonObject g(const char* key, const char* reach) { return {{"key", key}, {"reach", reach}}; }

TEST(MessagingDevServer, RightsAndQueries) {
  tarn::test::DevServerProcess server;
  const QByteArray token = server.signIn();
  auto status = [&](const QString& path) { return server.plain("GET", path, {}, token).status; };
  const QString sms = QStringLiteral("/api/v1/sms/");
  const QString ims = QStringLiteral("/api/v1/system/ims/esim/orders");
  const QString global = QStringLiteral("/api/v1/system/gesim/orders");
  // The demo user holds none of the grants.
  for (const QString& p : {sms + "caps", sms + "usage/report", ims, global})
    EXPECT_EQ(status(p), 403) << p.toStdString();
  // All the keys are held here, but two reach too little: "integrations:read" covers departments
  // only and "system.settings:read" the company only, so all four paths still answer 403.
  server.setState(
      {{"me.profile.u-demo",
        QJsonObject{{"permissions", QJsonArray{g("integrations:read", "departments"), g("messaging:read", "company"),
                                               g("system.settings:read", "company")}}}}});
  for (const QString& p : {sms + "caps", sms + "usage/report", ims, global})
    EXPECT_EQ(status(p), 403) << p.toStdString();
  // The new list replaces the one before, so "messaging:read" is gone again and the report stays
  // refused.
  server.setState(
      {{"me.profile.u-demo", QJsonObject{{"permissions", QJsonArray{g("integrations:read", "company"),
                                                                    g("system.settings:read", "system")}}}}});
  EXPECT_EQ(status(sms + "caps"), 200);
  EXPECT_EQ(status(sms + "usage/report"), 403);  // needs "messaging:read" too
  server.setState(
      {{"me.profile.u-demo",
        QJsonObject{{"permissions", QJsonArray{g("integrations:read", "company"), g("messaging:read", "company"),
                                               g("system.settings:read", "system")}}}}});
  struct Case {
    QString path;
    int status;
  };
  // Limits are tried at their edges: numbers takes 200 and refuses 201, and the ims orders refuse
  // 0. caps refuses even a small limit.
  const Case cases[] = {
      {sms + "usage/report", 200},
      {sms + "usage/report?from=yesterday", 400},
      {sms + "caps?limit=5", 400},
      {sms + "numbers?limit=200", 200},
      {sms + "numbers?limit=201", 400},
      {ims + "?limit=200", 200},
      {ims + "?limit=0", 400},
      {ims + "?sort=created_at", 400},
      {global + "?filter=status:eq:ready", 400},
      {global + "?cursor=page2", 400},
      {global + "?cursor=o1&limit=1", 200},
  };
  for (const Case& c : cases) EXPECT_EQ(status(c.path), c.status) << c.path.toStdString();
  // The last case again, read for its body: one item, and the cursor moves from "o1" to "o2".
  const QJsonObject page =
      QJsonDocument::fromJson(server.plain("GET", global + "?cursor=o1&limit=1", {}, token).body).object();
  EXPECT_EQ(page.value("items").toArray().size(), 1);
  EXPECT_EQ(page.value("next_cursor").toString(), "o2");
}

}  // namespace
