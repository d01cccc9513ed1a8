// Push receipts to the stand-in relay, with the receipt address from the stand-in server's
// web-push state: each push id once, the relay's answers 200, 401, 404 and 500, addresses that
// are refused, and the remembered ids' limit.
#include "app/notify/push/push_receipts.h"

#include "app/platform/http/http_client.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

#include "tests/support/signed_in_account.h"
#include "tests/types/enums/qstring_printer.h"

using namespace tarn::notify;
using tarn::test::runTask;

namespace {

class Receipts : public tarn::test::SignedInServerTest {
 protected:
  void SetUp() override {
    SignedInServerTest::SetUp();
    serverUrl(relayUrl());
  }
  QString relayUrl() const { return server.baseUrl() + "/relay/v1/receipts"; }
  void serverUrl(const QString& url) {
    server.setState(
        {{"webpush.info", QJsonObject{{"available", true}, {"devices", QJsonArray()}, {"receipt_url", url}}}});
  }
  PushReceiptSender& sender() {
    if (!sender_) {
      PushReceiptSender::Store store{[this]() -> QCoro::Task<std::optional<QString>> { co_return stored; },
                                     [this](QString v) -> QCoro::Task<void> {
                                       stored = v;
                                       co_return;
                                     }};
      auto api = container.read(tarn::core::apiClientProvider);
      sender_ = std::make_unique<PushReceiptSender>(std::make_shared<tarn::platform::HttpClient>(), store,
                                                    webPushReceiptFetcher([api] { return api; }), defaultUrl);
    }
    return *sender_;
  }
  bool send(const QString& id) { return runTask(sender().send(id, "receipt-token")); }
  int posted() { return server.state().value("relay.receipts").toArray().size(); }
  int asked() {
    int n = 0;
    for (const QJsonValue& r : server.requests()) n += r.toObject().value("path").toString() == "/api/v1/me/web-push";
    return n;
  }

  // The server has been asked for the address `times` times, and no more.
  ::testing::AssertionResult askedAgain(int times) {
    ::testing::AssertionResult reached =
        tarn::test::waitFor(QStringLiteral("the server asked %1 times").arg(times), [&] { return asked() >= times; });
    if (!reached) return reached;
    if (asked() != times) return ::testing::AssertionFailure() << "asked " << asked() << " times, not " << times;
    return ::testing::AssertionSuccess();
  }

  std::optional<QString> stored;
  std::optional<QString> defaultUrl;
  std::unique_ptr<PushReceiptSender> sender_;
};

}  // namespace

TEST(ReceiptAddresses, HttpsOnlyWithLoopbackExcepted) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {{"https://relay.example.com/v1/receipts", true},
               {"http://127.0.0.1:8080/r", true},
               {"http://localhost/r", true},
               {"http://[::1]/r", true},
               {"http://relay.example.com/r", false},
               {"ftp://relay.example.com/r", false},
               {"/v1/receipts", false},
               {"not a url", false}};
  for (const auto& c : cases) EXPECT_EQ(validReceiptUrl(c.text).has_value(), c.valid) << c.text;
  EXPECT_EQ(defaultReceiptUrl("  https://relay.example.com// "), "https://relay.example.com/v1/receipts");
  EXPECT_EQ(defaultReceiptUrl(""), std::nullopt);
}

TEST_F(Receipts, EachPushIdOnceToTheServersAddress) {
  EXPECT_TRUE(send("p-1"));
  ASSERT_EQ(posted(), 1);
  EXPECT_EQ(server.state().value("relay.receipts").toArray()[0].toObject(),
            (QJsonObject{{"push_id", "p-1"}, {"receipt", "receipt-token"}}));
  EXPECT_EQ(stored, relayUrl());  // kept for the next start
  EXPECT_FALSE(send("p-1"));
  EXPECT_EQ(posted(), 1);
  EXPECT_FALSE(send(QString(65, 'a')));
  EXPECT_EQ(posted(), 1);
  EXPECT_TRUE(send(QString(64, 'a')));
  EXPECT_EQ(posted(), 2);
  EXPECT_EQ(asked(), 1);
}

TEST_F(Receipts, TheRelaysAnswers) {
  server.setState({{"relay.status", 500}});
  EXPECT_FALSE(send("p-500"));
  // A failure forgets the id: it goes again.
  server.setState({{"relay.status", 200}});
  EXPECT_TRUE(send("p-500"));
  EXPECT_EQ(posted(), 2);

  // 401 keeps the id (not sent again) and makes the next receipt ask the server anew.
  server.setState({{"relay.status", 401}});
  const int before = asked();
  EXPECT_FALSE(send("p-401"));
  server.setState({{"relay.status", 200}});
  EXPECT_FALSE(send("p-401"));
  // The stored address serves this receipt; the server is asked beside it, so its request may
  // arrive after the receipt's.
  EXPECT_TRUE(send("p-next"));
  ASSERT_TRUE(askedAgain(before + 1));
  // So does 404.
  server.setState({{"relay.status", 404}});
  EXPECT_FALSE(send("p-404"));
  server.setState({{"relay.status", 200}});
  EXPECT_TRUE(send("p-after"));
  ASSERT_TRUE(askedAgain(before + 2));
}

TEST_F(Receipts, AddressesThatAreRefusedAndTheLimitOfRememberedIds) {
  for (const QString& bad : {QString("ftp://relay.example.com/r"), QString("http://relay.example.com/r")}) {
    serverUrl(bad);
    sender_.reset();
    stored.reset();
    EXPECT_FALSE(send("p-x")) << bad.toStdString();
    EXPECT_EQ(stored, std::nullopt);
  }
  EXPECT_EQ(posted(), 0);
  // The relay's default stands in when the server names none.
  defaultUrl = relayUrl();
  sender_.reset();
  EXPECT_TRUE(send("p-0"));
  for (int i = 1; i <= kMaxSentPushIds; ++i) ASSERT_TRUE(send(QStringLiteral("p-%1").arg(i)));
  EXPECT_TRUE(send("p-0"));  // the oldest was forgotten after 256 newer ones
}
