// The room screen's timed marks on the app's clock, against the stand-in server: the message a
// jump lands on stays marked 1.2 s, and the sticky day over the list goes 1.4 s after the last
// scroll (each scroll starts the wait again).
#include "app/chat/room/chat_room_screen.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/chat/service/chat_session_support.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using platform::Millis;
using tarn::test::waitUntil;

namespace {

const QString kRoom = QStringLiteral("room-ops");
QString mid(int seq) { return QStringLiteral("room-ops.m%1").arg(seq); }

class RoomTiming : public ::testing::Test {
 protected:
  // The screen's reads and receipts still under way end while the screen is whole.
  void TearDown() override { tarn::platform::endRequestsInFlight(); }
  void SetUp() override {
    server.control("POST", QStringLiteral("chat/rooms/room-ops/history"), QJsonObject{{"count", 80}});
    session = std::make_unique<chat::test::ChatSession>(
        server, QStringLiteral("a1"), std::vector<platform::Override>{core::timersProvider.overrideWithValue(&clock)});
    screen.setContainer(session->container.get());
    screen.start(kRoom);
    ASSERT_TRUE(waitUntil([&] { return screen.timeline()->count() >= 50 && !screen.timeline()->loading(); }));
  }
  // The row of a loaded message, -1 when it is not loaded.
  int rowOf(const QString& id) {
    for (int i = 0; i < screen.timeline()->count(); ++i)
      if (screen.timeline()->rows().at(i).id == id) return i;
    return -1;
  }

  tarn::test::DevServerProcess server;
  platform::FakeClock clock;
  std::unique_ptr<chat::test::ChatSession> session;
  ChatRoomScreen screen;
};

TEST_F(RoomTiming, AJumpMarksItsMessageForOnePointTwoSeconds) {
  const struct {
    const char* name;
    int seq;
  } cases[]{{"a loaded message", 75}, {"one pages back to", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen.jump()->to(mid(c.seq));
    ASSERT_TRUE(waitUntil([&] { return screen.jump()->highlightId() == mid(c.seq); }));
    const int row = rowOf(mid(c.seq));
    ASSERT_GE(row, 0);
    EXPECT_TRUE(screen.timeline()->rows().at(row).highlighted);
    clock.advance(Millis(1199));
    EXPECT_EQ(screen.jump()->highlightId(), mid(c.seq));
    clock.advance(Millis(1));
    EXPECT_TRUE(screen.jump()->highlightId().isEmpty());
    EXPECT_FALSE(screen.timeline()->rows().at(rowOf(mid(c.seq))).highlighted);
  }
}

TEST_F(RoomTiming, TheStickyDayGoesOnePointFourSecondsAfterTheLastScroll) {
  const int top = screen.timeline()->count() - 1;
  // Rows well clear of their day's separator, as in the middle of a scroll.
  screen.scroll()->followTopRows(top - 5, 300, top - 6, 300);
  ASSERT_TRUE(screen.scroll()->stickyDayShown());
  clock.advance(Millis(1000));
  screen.scroll()->followTopRows(top - 4, 300, top - 5, 300);  // still scrolling
  clock.advance(Millis(1399));
  EXPECT_TRUE(screen.scroll()->stickyDayShown());
  clock.advance(Millis(1));
  EXPECT_FALSE(screen.scroll()->stickyDayShown());
}

// A page of history reaches the list as its own rows at the older end and, at most, a change of
// the row at its edge: the rows already shown are neither moved, removed nor told of a change.
TEST_F(RoomTiming, APageOfHistoryInsertsItsRowsAndTouchesOnlyTheRowAtItsEdge) {
  auto& rows = screen.timeline()->rows();
  const int shown = screen.timeline()->count();
  ASSERT_TRUE(screen.timeline()->hasOlder());
  QList<std::pair<int, int>> inserted;
  QList<std::pair<int, int>> changed;
  int other = 0;
  QObject::connect(&rows, &QAbstractItemModel::rowsInserted, &rows, [&](const QModelIndex&, int first, int last) {
    inserted.append({first, last});
  });
  QObject::connect(&rows, &QAbstractItemModel::dataChanged, &rows, [&](const QModelIndex& a, const QModelIndex& b) {
    changed.append({a.row(), b.row()});
  });
  QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, &rows, [&] { ++other; });
  QObject::connect(&rows, &QAbstractItemModel::rowsMoved, &rows, [&] { ++other; });
  QObject::connect(&rows, &QAbstractItemModel::modelReset, &rows, [&] { ++other; });
  screen.timeline()->loadOlder();
  ASSERT_TRUE(waitUntil([&] {
    return !screen.timeline()->hasOlder() && !screen.timeline()->loadingOlder() && screen.timeline()->count() == 80;
  }));
  EXPECT_EQ(inserted, (QList<std::pair<int, int>>{{shown, 79}}));
  for (const auto& [first, last] : changed) {
    EXPECT_EQ(first, shown - 1);
    EXPECT_EQ(last, shown - 1);
  }
  EXPECT_EQ(other, 0);
  EXPECT_EQ(screen.timeline()->rows().at(79).id, mid(1));
}

}  // namespace
