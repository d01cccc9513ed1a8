// A live location card on the app's clock: its countdown moves on the 5 s tick, and the card
// turns to ended by itself on the first tick after the share's expiry.
#include "app/chat/media/live_location_view.h"
#include "app/chat/model/chat_events.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/state/provider.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using namespace tarn::chat::media;
using platform::Millis;

namespace {

QStringList gLogged;
void keepLine(QtMsgType, const QMessageLogContext&, const QString& message) { gLogged << message; }

// Every message bubble has a card; the ones without a live location give it no share, which is
// no failure to log.
TEST(LiveCard, ACardWithoutAShareReadsNothingAndLogsNothing) {
  platform::ProviderContainer container{
      {chatEventFeedProvider.overrideWithValue(std::shared_ptr<ChatEventFeed>()),
       liveLocationProvider.overrideWithValue(std::shared_ptr<LiveLocationController>())}};
  LiveLocationState card;
  card.setContainer(&container);
  gLogged.clear();
  const QtMessageHandler before = qInstallMessageHandler(keepLine);
  card.setShare({});
  card.setShare(QVariantMap{{"session_id", "s1"}});  // not a share
  qInstallMessageHandler(before);
  EXPECT_FALSE(card.live());
  EXPECT_EQ(gLogged, QStringList()) << gLogged.join(u'\n').toStdString();
}

TEST(LiveCard, TheCountdownMovesOnTheFiveSecondTickAndTheCardEndsByItself) {
  platform::FakeClock clock;
  platform::ProviderContainer container{
      {core::clockProvider.overrideWithValue(&clock), core::timersProvider.overrideWithValue(&clock),
       chatEventFeedProvider.overrideWithValue(std::shared_ptr<ChatEventFeed>()),
       liveLocationProvider.overrideWithValue(std::shared_ptr<LiveLocationController>())}};
  LiveLocationShare share;
  share.sessionId = QStringLiteral("s1");
  share.roomId = QStringLiteral("room-ops");
  share.messageId = QStringLiteral("room-ops.m1");
  share.userId = QStringLiteral("u-ann");
  share.state = QStringLiteral("active");
  share.startedAt = ChatTime::fromDateTime(clock.now());
  share.expiresAt = ChatTime::fromDateTime(clock.now().addSecs(61));
  LiveLocationState card;
  card.setContainer(&container);
  int changes = 0;
  QObject::connect(&card, &LiveLocationState::changed, [&] { ++changes; });
  card.setShare(QVariant::fromValue(share));
  ASSERT_TRUE(card.live());
  EXPECT_EQ(card.endsKey(), QStringLiteral("app.chatloc.live_ends_minutes"));
  EXPECT_EQ(card.endsCount(), 2);  // 61 s left

  changes = 0;
  clock.advance(Millis(4999));
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(card.endsCount(), 2);
  clock.advance(Millis(1));  // 56 s left
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(card.endsCount(), 1);

  // Expired at 61 s; the tick at 65 s says so.
  clock.advance(Millis(59'999));
  EXPECT_TRUE(card.live());
  clock.advance(Millis(1));
  EXPECT_FALSE(card.live());
  // The ticks of an ended share change nothing more.
  changes = 0;
  clock.advance(Millis(10'000));
  EXPECT_EQ(changes, 0);
}

}  // namespace
