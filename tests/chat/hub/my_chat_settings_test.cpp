// The chat settings page's save body: the note only with a time, the time in UTC, the zone as typed.
#include "app/chat/hub/my_chat_settings_state.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

using namespace tarn::chat::hub;

// Runs myChatSettingsBody over a table of out-of-office times and zones and compares the whole
// JSON object, so an added, dropped or renamed key fails as well. The typed note, the days and the
// hours stay the same in all rows, which shows that the note's fate hangs on the time alone.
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
  // Berlin is on summer time on this date, two hours ahead of UTC, so 09:30 there must be written
  // as 07:30Z.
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
    // The object passed in says Europe/London, which no row expects: a body that kept that zone
    // instead of the zone argument would fail here.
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
