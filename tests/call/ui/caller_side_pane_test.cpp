// The side pane's rules: when two numbers name the same party, and how many of the party's
// calls today came in.
#include "app/callscreen/caller_side_pane_state.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::call::ui;

namespace {

TEST(CallerSidePane, NumbersMatchAndTodaysIncomingCalls) {
  const std::tuple<const char*, const char*, bool> pairs[] = {
      {"+49 30 1234567", "030 1234567", false},  // the trunk 0 breaks the match
      {"+4930 1234567", "301234567", true},
      {"1005", "1005", true},
      {"1005", "21005", false},
      {"alice", "alice", false},
      {"(555) 012-3456", "5550123456", true},
      {"", "1", false},
  };
  for (const auto& [a, b, same] : pairs) EXPECT_EQ(numbersMatch(a, b), same) << a << " / " << b;

  const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
  const auto record = [](const char* direction, const QDateTime& at) {
    recents::CallRecord r;
    r.direction = QString::fromLatin1(direction);
    r.startTime = at;
    return r;
  };
  const QList<recents::CallRecord> records{record("inbound", now.addSecs(-60)), record("outbound", now.addSecs(-120)),
                                           record("inbound", now.addDays(-1)), record("inbound", now.addSecs(-30))};
  EXPECT_EQ(incomingToday(records, now), 2);  // outgoing calls and yesterday's do not count
}

}  // namespace
