#include "app/types/enums/date_time.h"

#include <gtest/gtest.h>

#include "tests/types/enums/qstring_printer.h"

namespace tarn::types {
namespace {

struct ParseCase {
  const char* text;
  std::optional<qint64> utcMs;  // the instant, or none when the text must not parse
  Qt::TimeSpec zone = Qt::UTC;
};

const QDateTime kAt = QDateTime(QDate(2026, 12, 28), QTime(6, 49, 32), Qt::UTC);

TEST(ParseDateTimeOrNull, ReadsEveryIsoFormTheServerSendsAndNothingElse) {
  const qint64 at = kAt.toMSecsSinceEpoch();
  const ParseCase cases[] = {
      {"2026-12-28T06:49:32Z", at},
      {"2026-12-28T06:49:32.123Z", at + 123},
      {"2026-12-28T06:49:32.123456Z", at + 123},
      {"2026-12-28T08:49:32+02:00", at, Qt::OffsetFromUTC},
      {"2026-12-28T01:19:32.250-05:30", at + 250, Qt::OffsetFromUTC},
      {"2026-12-28T06:49:32", std::nullopt, Qt::LocalTime},  // a local time: instant checked below
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"garbage", std::nullopt},
      {"2026-13-01T00:00:00Z", std::nullopt},
      {"2026-12-28T25:00:00Z", std::nullopt},
      {"2026-12-28T06:49:32+25:00", std::nullopt},
      {"28/12/2026 06:49", std::nullopt},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<QDateTime> parsed = parseDateTimeOrNull(QString::fromLatin1(c.text));
    if (c.zone == Qt::LocalTime) {
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(parsed->timeSpec(), Qt::LocalTime);
      EXPECT_EQ(*parsed, QDateTime(QDate(2026, 12, 28), QTime(6, 49, 32), Qt::LocalTime));
      continue;
    }
    ASSERT_EQ(parsed.has_value(), c.utcMs.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->toMSecsSinceEpoch(), *c.utcMs);
    EXPECT_EQ(parsed->timeSpec(), c.zone);
  }
}

}  // namespace
}  // namespace tarn::types
