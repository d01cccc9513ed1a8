// The administrator's retention dialog over the real REST client and the stand-in server: the
// days rule as a table, a load and a save of days and legal hold (If-Match "*"), an empty field
// saved as null, a refused period that sends nothing, and failures that keep what was typed.
#include "app/chat/hub/admin_retention_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_client.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn;
namespace hub = tarn::chat::hub;
using tarn::test::waitUntil;

namespace {

// A valid text is blank or, once trimmed, a plain whole number from 1 to 3650. Blank counts as
// valid because it stands for having no period, which is saved as null.
TEST(RetentionDays, Table) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Both edges are tried from each side: 1 and 3650 pass, 0 and 3651 fail. "+7" fails although
  // Qt's own number parsing would read it as 7, and the last text is too long for a 64-bit
  // integer.
  const Case cases[] = {{"", true},     {"   ", true},  {"1", true},     {"3650", true},
                        {" 30 ", true}, {"0", false},   {"3651", false}, {"-5", false},
                        {"ten", false}, {"1.5", false}, {"+7", false},   {"99999999999999999999", false}};
  for (const Case& c : cases) EXPECT_EQ(hub::isValidRetentionDays(QString::fromUtf8(c.text)), c.valid) << c.text;
}

class RetentionOnServer : public ::testing::Test {
 protected:
  RetentionOnServer()
      : api_(std::make_shared<core::ApiClient>(tarn::test::signedInHttpClient(server_), server_.baseUrl())),
        container_({core::apiClientProvider.overrideWithValue(api_)}) {
    // The load depends on this right: the last test empties the list and the same room then fails
    // to load.
    server_.setState(
        {{"me.profile.u-demo",
          QJsonObject{{"permissions", QJsonArray{QJsonObject{{"key", "settings:write"}, {"reach", "company"}}}}}}});
  }
  // Returns while the load may still be running, so callers wait for loaded() or loadFailed()
  // before they check or edit. The container and room are set first because load() needs both.
  std::unique_ptr<hub::AdminRetentionState> open(const QString& room) {
    auto st = std::make_unique<hub::AdminRetentionState>();
    st->setContainer(&container_);
    st->setRoomId(room);
    st->load();
    return st;
  }
  // Asks the server directly with its own sign-in, not through the state under test. A body that
  // isn't a JSON object gives an empty object, which fails the comparisons.
  QJsonObject stored(const char* room) {
    const auto got =
        server_.plain("GET", QStringLiteral("/api/v1/chat/rooms/%1/retention").arg(room), {}, server_.signIn());
    return QJsonDocument::fromJson(got.body).object();
  }
  // Covers the requests logged since the last clearRequests(), in log order; reads are skipped, so
  // a load never adds to the count.
  QList<QJsonObject> puts() {
    QList<QJsonObject> out;
    for (const QJsonValue& r : server_.requests())
      if (r["method"].toString() == "PUT") out.append(r.toObject());
    return out;
  }

  // Declaration order matters: the client is built from the running server and the container from
  // the client. Destruction runs in reverse, so the server goes last.
  tarn::test::DevServerProcess server_;
  std::shared_ptr<core::ApiClient> api_;
  platform::ProviderContainer container_;
};

TEST_F(RetentionOnServer, LoadSaveAndAnEmptyPeriod) {
  server_.control("POST", "chat/rooms/room-ops/retention", QJsonObject{{"days", 90}});
  std::unique_ptr<hub::AdminRetentionState> st = open("room-ops");
  ASSERT_TRUE(waitUntil([&] { return st->loaded(); }));
  EXPECT_EQ(st->days(), "90");
  EXPECT_FALSE(st->legalHold());

  QSignalSpy saved(st.get(), &hub::AdminRetentionState::saved);
  st->setDays(QStringLiteral(" 30 "));
  st->setLegalHold(true);
  server_.clearRequests();
  st->save();
  ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
  ASSERT_EQ(puts().size(), 1);
  const QJsonObject put = puts().first();
  EXPECT_EQ(put["path"].toString(), "/api/v1/chat/rooms/room-ops/retention");
  // Compared as raw text, so key order and spacing count, and " 30 " must go out as the number 30,
  // not as a string.
  EXPECT_EQ(put["body_text"].toString(), R"({"legal_hold":true,"retention_days":30})");
  EXPECT_EQ(stored("room-ops"), (QJsonObject{{"legal_hold", true}, {"retention_days", 30}}));

  st->setDays(QStringLiteral("  "));
  st->setLegalHold(false);
  st->save();
  // The spy keeps counting from the first save, hence 2 here.
  ASSERT_TRUE(waitUntil([&] { return saved.count() == 2; }));
  EXPECT_EQ(stored("room-ops"), (QJsonObject{{"legal_hold", false}, {"retention_days", QJsonValue::Null}}));

  // A later dialog on that room opens with an empty field.
  std::unique_ptr<hub::AdminRetentionState> again = open("room-ops");
  ASSERT_TRUE(waitUntil([&] { return again->loaded(); }));
  EXPECT_EQ(again->days(), "");
}

TEST_F(RetentionOnServer, RefusalsAndFailuresKeepWhatWasTyped) {
  std::unique_ptr<hub::AdminRetentionState> st = open("room-ops");
  ASSERT_TRUE(waitUntil([&] { return st->loaded(); }));
  server_.clearRequests();
  for (const char* bad : {"0", "3651", "ten"}) {
    st->setDays(QString::fromUtf8(bad));
    st->save();
    EXPECT_TRUE(st->daysInvalid()) << bad;
  }
  // Checked after all three tries, so a PUT from any of them would show.
  EXPECT_TRUE(puts().isEmpty());

  // The server fails, then refuses: one text each time, nothing reads as saved.
  QSignalSpy saved(st.get(), &hub::AdminRetentionState::saved);
  st->setDays(QStringLiteral("120"));
  // Each fault serves one request, so every round meets its own status.
  for (const int status : {503, 412, 403}) {
    server_.addFault({{"method", "PUT"},
                      {"path", "/api/v1/chat/rooms/room-ops/retention"},
                      {"mode", "fail"},
                      {"status", status},
                      {"count", 1}});
    st->save();
    // Waiting for saving() to end as well keeps the next save from starting while this one runs.
    ASSERT_TRUE(waitUntil([&] { return st->saveFailed() && !st->saving(); })) << status;
    EXPECT_FALSE(st->daysInvalid());
    EXPECT_EQ(st->days(), "120");
  }
  // An unreadable reply to the save is a failure too.
  server_.addFault({{"method", "PUT"},
                    {"path", "/api/v1/chat/rooms/room-ops/retention"},
                    {"status", 200},
                    {"body_text", "saved"},
                    {"count", 1}});
  // Status 200 alone is not success: the body "saved" is not JSON.
  st->save();
  ASSERT_TRUE(waitUntil([&] { return !st->saving(); }));
  EXPECT_TRUE(st->saveFailed());
  // The spy predates the loop, so this covers all four failed saves.
  EXPECT_EQ(saved.count(), 0);

  // A room the server does not know, and a caller without the right: the load fails, no Save.
  std::unique_ptr<hub::AdminRetentionState> gone = open("room-none");
  ASSERT_TRUE(waitUntil([&] { return gone->loadFailed(); }));
  EXPECT_FALSE(gone->loaded());
  gone->save();
  server_.setState({{"me.profile.u-demo", QJsonObject{{"permissions", QJsonArray{}}}}});
  std::unique_ptr<hub::AdminRetentionState> refused = open("room-ops");
  ASSERT_TRUE(waitUntil([&] { return refused->loadFailed(); }));
}

}  // namespace
