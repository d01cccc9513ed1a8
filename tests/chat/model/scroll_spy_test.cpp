// The day chip of message lists: which label, when the chip shows, when it hides.
#include "app/chat/model/scroll_spy.h"
#include "app/platform/async/fake_clock.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using platform::Millis;
using Box = ScrollSpy::RowBox;

TEST(ScrollSpy, PicksTheRowNearestTheTopAndHidesAtASeparator) {
  struct Case {
    const char* name;
    QHash<QString, Box> boxes;  // list top at 100
    std::optional<QString> label;
    bool chip;
  };
  // "a" opens a new day (marked); "b" and "c" follow.
  const Case cases[] = {
      {"separator exactly 36 above is not near",
       {{"a", {64, 30}}, {"b", {94, 30}}, {"c", {124, 30}}},
       QStringLiteral("Tue"),
       true},
      {"separator 35 above is near", {{"a", {65, 40}}, {"b", {105, 30}}}, QStringLiteral("Mon"), false},
      {"separator 43 below is near", {{"a", {143, 30}}, {"b", {30, 20}}}, QStringLiteral("Mon"), false},
      {"separator 44 below is not", {{"a", {144, 30}}, {"b", {60, 20}}}, QStringLiteral("Mon"), true},
      {"a straddling row wins over rows below", {{"b", {90, 30}}, {"c", {100, 30}}}, QStringLiteral("Tue"), true},
      {"the first registered wins a tie", {{"b", {110, 30}}, {"c", {110, 30}}}, QStringLiteral("Tue"), true},
      {"all rows above", {{"a", {0, 30}}, {"b", {40, 30}}}, std::nullopt, true},
      {"rows not laid out", {{"b", {100, 0}}}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    platform::FakeClock clock;
    ScrollSpy spy(clock);
    spy.setRow(QStringLiteral("a"), QStringLiteral("Mon"), true);
    spy.setRow(QStringLiteral("b"), QStringLiteral("Tue"), false);
    spy.setRow(QStringLiteral("c"), QStringLiteral("Wed"), false);
    spy.update(100, c.boxes);
    EXPECT_EQ(spy.currentLabel(), c.label) << c.name;
    EXPECT_EQ(spy.showChip(), c.chip) << c.name;
  }
}

TEST(ScrollSpy, TheChipHides1400msAfterTheLastUpdate) {
  platform::FakeClock clock;
  ScrollSpy spy(clock);
  spy.setRow(QStringLiteral("b"), QStringLiteral("Tue"), false);
  int changes = 0;
  QObject::connect(&spy, &ScrollSpy::changed, [&] { ++changes; });
  spy.update(std::nullopt, {{"b", {100, 30}}});  // no layout: nothing
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(spy.hasLabel());
  spy.update(100, {{"b", {100, 30}}});
  clock.advance(Millis(1000));
  spy.update(100, {{"b", {100, 30}}});
  clock.advance(Millis(1399));
  EXPECT_TRUE(spy.showChip());
  clock.advance(Millis(1));
  EXPECT_FALSE(spy.showChip());
  EXPECT_EQ(spy.currentLabel(), QStringLiteral("Tue"));  // the label stays for the fade
  EXPECT_EQ(changes, 3);
}

TEST(ScrollSpy, AwayFromNewest) {
  EXPECT_FALSE(isAwayFromNewest(0));
  EXPECT_FALSE(isAwayFromNewest(320));
  EXPECT_TRUE(isAwayFromNewest(320.5));
}
