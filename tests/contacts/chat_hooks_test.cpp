// The chat screen's delete window as the stand-in server's policy gives it, and the fallback
// when the policy cannot be asked.
#include "app/chat/model/chat_hooks.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/session_store.h"
#include "app/core/http/api_client.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_account.h"

#include <gtest/gtest.h>

using namespace tarn::core;
using tarn::contacts::chatDeleteWindowHours;
using tarn::test::runTask;

namespace {

class ChatDeleteWindow : public tarn::test::SignedInServerTest {
 protected:
  std::shared_ptr<ApiClient> api() { return container.read(apiClientProvider); }
};

}  // namespace

TEST_F(ChatDeleteWindow, ThePolicysHoursOrTheFallbackWhenItCannotBeAsked) {
  EXPECT_EQ(runTask(chatDeleteWindowHours(api())), 48);
  server.setState(QJsonObject{{QStringLiteral("chat.delete_window_hours"), 0}});
  EXPECT_EQ(runTask(chatDeleteWindowHours(api())), 0);
  server.setState(QJsonObject{{QStringLiteral("chat.delete_window_hours"), 6}});
  EXPECT_EQ(runTask(chatDeleteWindowHours(api())), 6);
  // The server refuses, or does not answer at all.
  server.setState(QJsonObject{{QStringLiteral("chat.policy.fail"), true}});
  EXPECT_EQ(runTask(chatDeleteWindowHours(api())), 48);
  const auto nowhere = std::make_shared<ApiClient>(api()->httpClient(), QStringLiteral("http://127.0.0.1:9"));
  EXPECT_EQ(runTask(chatDeleteWindowHours(nowhere)), 48);
}
