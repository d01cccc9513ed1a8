// The stand-in server's hot desking: bearer token, strict bodies, the refusal codes, and a
// session that only its user logs off.
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include "tests/support/devserver_process.h"

using tarn::test::DevServerProcess;

namespace {

// A well-formed id of a phone that the server lets users share, as the successful login in the
// last test shows. It is a byte array so that it can be joined into the raw JSON bodies.
const QByteArray kPhone = "3f2c1a9e-5b7d-4c8e-9a10-2b3c4d5e6f70";

// Gives an empty string when the reply is not a JSON object or has no code, which matches none of
// the expected codes.
QString codeOf(const DevServerProcess::Plain& r) {
  return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("code")).toString();
}

}  // namespace

TEST(HotDeskDevServer, BodiesAreCheckedAndTheRefusalsCarryTheirCodes) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  const QString login = QStringLiteral("/api/v1/hot-desk/login");
  // The raw pieces close around the id, giving {"device_id":"3f2c…","user_id":null}. This body is
  // valid, so the refusals it meets below come from the missing token or the server's state.
  const QByteArray ok = R"({"device_id":")" + kPhone + R"(","user_id":null})";
  EXPECT_EQ(server.plain("POST", login, ok).status, 401);
  struct Case {
    const char* name;
    QByteArray body;
    int status;
    const char* code;
  };
  // The first row shows that leaving user_id out is not the same as null: null is accepted, a
  // missing key is a 400. The last row has a well-formed id, so it gets past the format check and
  // fails as a phone that is not shared.
  for (const Case& c : std::vector<Case>{
           {"no user_id key", R"({"device_id":")" + kPhone + R"("})", 400, "VELK-BAD-REQUEST"},
           {"a number for the device", R"({"device_id":7,"user_id":null})", 400, "VELK-BAD-REQUEST"},
           {"not a device id", R"({"device_id":"../x","user_id":null})", 400, "VELK-BAD-REQUEST"},
           {"another user", R"({"device_id":")" + kPhone + R"(","user_id":"u-other"})", 403, "VELK-FORBIDDEN"},
           {"not shared", R"({"device_id":"00000000-0000-4000-8000-000000000000","user_id":null})", 422,
            "VELK-HOTDESK-NOT-SHARED"},
       }) {
    const auto r = server.plain("POST", login, c.body, token);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(codeOf(r), QString::fromLatin1(c.code)) << c.name;
  }
  server.setState(QJsonObject{{"hotdesk.disabled", true}});
  EXPECT_EQ(codeOf(server.plain("POST", login, ok, token)), "VELK-HOTDESK-DISABLED");
  // The switch is turned off again in the same call, so that the login gets as far as the busy
  // check. The busy entry maps the device id to the user who holds it.
  server.setState(QJsonObject{{"hotdesk.disabled", false}, {"hotdesk.busy", QJsonObject{{QString(kPhone), "u-x"}}}});
  const auto busy = server.plain("POST", login, ok, token);
  EXPECT_EQ(busy.status, 409);
  EXPECT_EQ(codeOf(busy), "VELK-HOTDESK-DEVICE-BUSY");
}

TEST(HotDeskDevServer, ASessionIsLoggedInAndOffByItsUser) {
  DevServerProcess server;
  const QByteArray token = server.signIn();
  const QByteArray phone = R"({"device_id":")" + kPhone + R"("})";
  // Logging off before any login is refused with a code of its own, which also shows that the
  // phone starts out free.
  EXPECT_EQ(codeOf(server.plain("POST", "/api/v1/hot-desk/logout", phone, token)), "VELK-HOTDESK-NOT-LOGGED-IN");
  const auto in =
      server.plain("POST", "/api/v1/hot-desk/login", R"({"device_id":")" + kPhone + R"(","user_id":null})", token);
  ASSERT_EQ(in.status, 200);
  const QJsonObject session = QJsonDocument::fromJson(in.body).object();
  EXPECT_TRUE(session.value("active").toBool());
  EXPECT_EQ(session.value("device_id").toString(), QString(kPhone));
  // The request left the user null, so the server has to fill in the id from the token.
  EXPECT_FALSE(session.value("user_id").toString().isEmpty());
  const auto out = server.plain("POST", "/api/v1/hot-desk/logout", phone, token);
  ASSERT_EQ(out.status, 200);
  EXPECT_FALSE(QJsonDocument::fromJson(out.body).object().value("active").toBool());
  // The session's version stands at 2 once it has been logged off.
  EXPECT_EQ(QJsonDocument::fromJson(out.body).object().value("version").toInt(), 2);
}
