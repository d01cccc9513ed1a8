// The chat finder against the stand-in server: typing searches after the pause, the same text
// is not asked twice after a success but is after a failure, hits page on, a search in one room
// asks with its id and shows no room labels, and a later reply for an older text is dropped.
#include "app/chat/hub/chat_finder_state.h"
#include "app/chat/hub/room_list_actions.h"
#include "app/chat/model/chat_events.h"
#include "app/chat/model/chat_rooms.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_client.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using tarn::test::waitUntil;

namespace {

class FinderOnServer : public ::testing::Test {
 protected:
  FinderOnServer()
      : api_(std::make_shared<core::ApiClient>(tarn::test::signedInHttpClient(server_), server_.baseUrl())),
        container_({chatAvailableProvider.overrideWithValue(true), core::apiClientProvider.overrideWithValue(api_),
                    hub::hubSettingsWriteProvider.overrideWithValue(false),
                    chatEventFeedProvider.overrideWithValue(std::static_pointer_cast<ChatEventFeed>(feed_))}) {
    server_.control("POST", "chat/rooms/room-ops/history", QJsonObject{{"count", 300}});
    finder_.setContainer(&container_);
    finder_.setTimers(&clock_);
  }
  // The searches the server was asked, as their query strings.
  QList<QUrlQuery> searches() {
    QList<QUrlQuery> out;
    for (const QJsonValue& v : server_.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() == "GET" && r["path"].toString() == "/api/v1/chat/search")
        out.append(QUrlQuery(r["query"].toString()));
    }
    return out;
  }
  bool settled() {
    return waitUntil([&] { return !finder_.busy() && !finder_.loadingMore(); }, std::chrono::seconds(15));
  }

  tarn::test::DevServerProcess server_;
  std::shared_ptr<core::ApiClient> api_;
  std::shared_ptr<LocalChatEventFeed> feed_ = std::make_shared<LocalChatEventFeed>();
  platform::ProviderContainer container_;
  platform::FakeClock clock_;
  hub::ChatFinderState finder_;
};

TEST_F(FinderOnServer, TypingPagingRepeatsAndFailures) {
  finder_.setText("Message 2");
  EXPECT_TRUE(searches().isEmpty());
  clock_.advance(platform::Millis(349));
  EXPECT_FALSE(finder_.busy());
  clock_.advance(platform::Millis(1));
  EXPECT_TRUE(finder_.busy());
  ASSERT_TRUE(settled());
  ASSERT_EQ(searches().size(), 1);
  ASSERT_FALSE(finder_.failed());
  EXPECT_EQ(searches().at(0).queryItemValue("q"), "Message 2");
  EXPECT_EQ(searches().at(0).queryItemValue("limit"), "30");
  EXPECT_FALSE(searches().at(0).hasQueryItem("room_id"));
  EXPECT_FALSE(searches().at(0).hasQueryItem("cursor"));
  // More than a page of hits, 30 a page.
  ASSERT_EQ(finder_.hitCount(), 30);
  EXPECT_TRUE(finder_.hasMore());
  const hub::FinderRow first = finder_.rowList().at(0);
  EXPECT_EQ(first.key, "chat-hit-" + first.messageId);
  EXPECT_EQ(first.roomLabel, "Ops");
  EXPECT_TRUE(first.snippet.contains(">Message 2</span>")) << first.snippet.toStdString();

  // The same text again: nothing asked.
  finder_.searchNow(" Message 2 ");
  EXPECT_FALSE(finder_.busy());
  EXPECT_EQ(searches().size(), 1);

  finder_.loadMore();
  ASSERT_TRUE(settled());
  EXPECT_EQ(finder_.hitCount(), 60);
  EXPECT_EQ(searches().last().queryItemValue("cursor"), "30");

  // A failed first page: the failure shows, the hits stay, and the same text is asked again.
  server_.control("POST", "faults", QJsonObject{{"method", "GET"}, {"path", "/api/v1/chat/search"}, {"status", 503}});
  finder_.searchNow("Message 7");
  ASSERT_TRUE(settled());
  EXPECT_TRUE(finder_.failed());
  EXPECT_EQ(finder_.hitCount(), 60);
  finder_.searchNow("Message 7");
  ASSERT_TRUE(settled());
  EXPECT_FALSE(finder_.failed());
  EXPECT_GT(finder_.hitCount(), 0);
  EXPECT_NE(finder_.hitCount(), 60);
  EXPECT_EQ(searches().size(), 4);

  // Cleared: no hits and nothing asked.
  finder_.searchNow("  ");
  EXPECT_FALSE(finder_.searched());
  EXPECT_EQ(finder_.rowList().size(), 0);
  EXPECT_EQ(searches().size(), 4);
}

TEST_F(FinderOnServer, OneRoomNoLabelsAndLateRepliesDropped) {
  finder_.setRoomId("room-ops");
  finder_.searchNow("Message 299");
  ASSERT_TRUE(settled());
  ASSERT_EQ(finder_.hitCount(), 1);
  EXPECT_EQ(searches().last().queryItemValue("room_id"), "room-ops");
  EXPECT_EQ(finder_.rowList().at(0).roomLabel, "");
  EXPECT_EQ(finder_.rowList().at(0).roomLabelKey, "");
  const hub::FinderHit hit = finder_.hit(finder_.rowList().at(0).messageId);
  EXPECT_EQ(hit.roomId, "room-ops");
  EXPECT_EQ(hit.seq, 299);
  EXPECT_EQ(finder_.hit(QStringLiteral("no-such-message")), hub::FinderHit{});

  // A slow reply for a text the user has since replaced is not shown.
  server_.control(
      "POST", "faults",
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/chat/search"}, {"mode", "delay"}, {"delay_ms", 800}});
  finder_.searchNow("Message 1");
  finder_.searchNow("nothing like this");
  ASSERT_TRUE(settled());
  // Both answers taken (the first one's too): the later text's stays.
  ASSERT_TRUE(waitUntil([] { return platform::requestsInFlight() == 0; }));
  EXPECT_EQ(finder_.query(), "nothing like this");
  EXPECT_TRUE(finder_.searched());
  EXPECT_EQ(finder_.hitCount(), 0);

  // Closed: a pending search never runs.
  finder_.setText("Message 3");
  finder_.close();
  const int asked = int(searches().size());
  clock_.advance(platform::Millis(400));
  EXPECT_FALSE(finder_.busy());
  EXPECT_EQ(searches().size(), asked);
}

}  // namespace
