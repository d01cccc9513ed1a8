// The chat settings page's rules: quiet days, times, zone suggestions and the save's body.
#include "app/chat/hub/my_chat_settings_state.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

using namespace tarn::chat::hub;

TEST(MyChatSettings, QuietDaysToggleInOrder) {
  EXPECT_EQ(toggledQuietDay({1, 2, 4, 5}, 3), (QList<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(toggledQuietDay(toggledQuietDay({1, 2, 4, 5}, 3), 3), (QList<int>{1, 2, 4, 5}));
  EXPECT_EQ(toggledQuietDay({}, 7), (QList<int>{7}));
  EXPECT_EQ(toggledQuietDay({5, 1}, 1), (QList<int>{5}));
}

TEST(MyChatSettings, QuietTimes) {
  struct Case {
    const char* text;
    int minutes;
  };
  for (const Case& c : {Case{"07:30", 450}, Case{"23:59", 1439}, Case{"00:00", 0}, Case{"7:30", 0}, Case{"24:00", 0},
                        Case{"12:60", 0}, Case{"", 0}, Case{" 08:00", 0}})
    EXPECT_EQ(quietTimeMinutes(c.text), c.minutes) << c.text;
  EXPECT_EQ(quietTimeText(7, 30), "07:30");
  EXPECT_EQ(quietTimeText(23, 5), "23:05");
}

TEST(MyChatSettings, ZoneSuggestions) {
  EXPECT_EQ(timeZoneSuggestions("").size(), 25);
  EXPECT_EQ(timeZoneSuggestions("").first(), "UTC");
  EXPECT_EQ(timeZoneSuggestions("europe/l"), (QStringList{"Europe/London", "Europe/Lisbon"}));
  EXPECT_EQ(timeZoneSuggestions("atlantis"), QStringList());
}

TEST(MyChatSettings, SaveBody) {
  const QJsonObject quiet{{"days", QJsonArray{1, 2}},
                          {"enabled", true},
                          {"end", "08:00"},
                          {"start", "18:00"},
                          {"time_zone", "Europe/London"}};
  const QJsonValue null = QJsonValue::Null;
  struct Case {
    const char* name;
    std::optional<QDateTime> until;
    QString zone;
    QString expectedZone;
    QJsonValue note;
    QJsonValue untilText;
  };
  const QDateTime at(QDate(2026, 7, 1), QTime(9, 30), QTimeZone("Europe/Berlin"));
  const Case cases[] = {
      {"no out-of-office: no note, whatever was typed", std::nullopt, "Europe/Paris", "Europe/Paris", null, null},
      {"an empty zone is UTC", std::nullopt, "   ", "UTC", null, null},
      {"a zone trimmed", std::nullopt, "  Asia/Tokyo ", "Asia/Tokyo", null, null},
      {"a zone outside the list as typed", std::nullopt, "Pacific/Auckland", "Pacific/Auckland", null, null},
      {"out of office in UTC with its note", at, "UTC", "UTC", "Back Monday", "2026-07-01T07:30:00.000Z"},
  };
  for (const Case& c : cases) {
    QJsonObject expectedQuiet = quiet;
    expectedQuiet.insert("time_zone", c.expectedZone);
    EXPECT_EQ(myChatSettingsBody(true, c.until, "Back Monday", quiet, c.zone, false),
              (QJsonObject{{"hide_link_previews", true},
                           {"out_of_office_message", c.note},
                           {"out_of_office_until", c.untilText},
                           {"quiet_hours", expectedQuiet},
                           {"send_read_receipts", false}}))
        << c.name;
  }
}
