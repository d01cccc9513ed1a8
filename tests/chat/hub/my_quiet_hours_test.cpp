// The quiet hours' rules: days toggled in order, times read and written, zone suggestions.
#include "app/chat/hub/my_quiet_hours.h"

#include <gtest/gtest.h>

using namespace tarn::chat::hub;

// Checks plain functions that take values and return values, so no container or event loop is
// needed: a day list goes in and a new one comes out.
TEST(MyQuietHours, QuietDaysToggleInOrder) {
  EXPECT_EQ(toggledQuietDay({1, 2, 4, 5}, 3), (QList<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(toggledQuietDay(toggledQuietDay({1, 2, 4, 5}, 3), 3), (QList<int>{1, 2, 4, 5}));
  EXPECT_EQ(toggledQuietDay({}, 7), (QList<int>{7}));
  EXPECT_EQ(toggledQuietDay({5, 1}, 1), (QList<int>{5}));
}

TEST(MyQuietHours, QuietTimes) {
  struct Case {
    const char* text;
    int minutes;
  };
  // 07:30 is 7 * 60 + 30 = 450. Text that is not two-digit HH:MM within the day gives 0, which a
  // caller cannot tell from midnight.
  for (const Case& c : {Case{"07:30", 450}, Case{"23:59", 1439}, Case{"00:00", 0}, Case{"7:30", 0}, Case{"24:00", 0},
                        Case{"12:60", 0}, Case{"", 0}, Case{" 08:00", 0}})
    EXPECT_EQ(quietTimeMinutes(c.text), c.minutes) << c.text;
  EXPECT_EQ(quietTimeText(7, 30), "07:30");
  EXPECT_EQ(quietTimeText(23, 5), "23:05");
}

TEST(MyQuietHours, ZoneSuggestions) {
  EXPECT_EQ(timeZoneSuggestions("").size(), 25);
  EXPECT_EQ(timeZoneSuggestions("").first(), "UTC");
  // Case is ignored, and London stands before Lisbon, so the matches are not sorted by name.
  EXPECT_EQ(timeZoneSuggestions("europe/l"), (QStringList{"Europe/London", "Europe/Lisbon"}));
  EXPECT_EQ(timeZoneSuggestions("atlantis"), QStringList());
}
