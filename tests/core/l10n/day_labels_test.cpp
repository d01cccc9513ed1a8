// Day labels by calendar day (not by hours passed) and clock times by the locale and the
// device's 24-hour choice.
#include "app/core/l10n/day_labels.h"

#include <gtest/gtest.h>

using namespace tarn::core;

namespace {

// ICU puts a narrow no-break space before the day period.
QString plain(QString s) { return s.replace(QChar(0x202F), u' ').replace(QChar(0x00A0), u' '); }

TEST(DayLabels, TodayYesterdayOrTheDate) {
  const auto text = [](const QString& key) { return QStringLiteral("<%1>").arg(key); };
  const QDate today(2026, 12, 29);
  struct Case {
    QDate day;
    const char* expected;
  } cases[] = {
      {today, "<app.screens.recents.today>"}, {today.addDays(-1), "<app.screens.recents.yesterday>"},
      {today.addDays(-2), "Dec 27, 2026"},    {today.addDays(1), "Dec 30, 2026"},
      {QDate(2025, 12, 28), "Dec 28, 2025"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plain(relativeDayLabel(c.day, today, text, QStringLiteral("en"))), c.expected) << c.expected;
  EXPECT_EQ(relativeDayLabel(today.addDays(-3), today, text, QStringLiteral("de")), "26. Dez. 2026");

  // 23:50 yesterday seen at 00:10: twenty minutes, and yet "yesterday".
  const QDateTime seen(QDate(2026, 12, 29), QTime(0, 10));
  const QDateTime call(QDate(2026, 12, 28), QTime(23, 50));
  EXPECT_EQ(relativeDayKey(call.date(), seen.date()), "app.screens.recents.yesterday");
}

TEST(DayLabels, ClockTimeFollowsTheLocaleUnlessTheDeviceChooses) {
  const QDateTime moment(QDate(2026, 12, 29), QTime(13, 5), Qt::LocalTime);
  struct Case {
    const char* tag;
    std::optional<bool> use24;
    const char* expected;
  } cases[] = {
      {"en", std::nullopt, "1:05 PM"}, {"en", true, "13:05"}, {"de", std::nullopt, "13:05"},
      {"de", false, "1:05 PM"},        {"fr", true, "13:05"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plain(formatClockTime(moment, QString::fromLatin1(c.tag), c.use24)), c.expected) << c.tag;
}

}  // namespace
