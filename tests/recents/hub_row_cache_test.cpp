// The hub's row cache: a row is made once while its record stays the same, made again when the
// record changes, and dropped by the first sweep after a pass that did not ask for it.
#include "app/core/history/history_rows.h"

#include <gtest/gtest.h>

using tarn::recents::CallRecord;
using tarn::recents::HubRowCache;

namespace {

CallRecord call(const QString& id, qint64 talkMs = 60000) {
  CallRecord r;
  r.id = id;
  r.direction = QStringLiteral("inbound");
  r.disposition = QStringLiteral("answered");
  r.caller = QStringLiteral("+4930123456");
  r.callee = QStringLiteral("201");
  r.startTime = QDateTime(QDate(2026, 12, 1), QTime(9, 15), Qt::UTC);
  r.talkMs = talkMs;
  return r;
}

struct Counted {
  int made = 0;  // rows made: each row asks for its texts
  HubRowCache cache;
  std::function<QString(const QString&)> text = [this](const QString& key) {
    ++made;
    return key;
  };
  // Rows made for one pass over `records`, then the sweep.
  int pass(const QList<CallRecord>& records) {
    const int before = made;
    for (const CallRecord& r : records) cache.rowOf(r, text, std::nullopt);
    cache.sweep();
    return made - before;
  }
};

}  // namespace

// The rows one record makes on its own.
int rowsMadeFor(const CallRecord& r) {
  Counted fresh;
  return fresh.pass({r});
}

TEST(HubRowCache, MakesARowAgainOnlyForAChangedOrDroppedRecord) {
  Counted c;
  const CallRecord a = call(QStringLiteral("a")), b = call(QStringLiteral("b"));
  const CallRecord longer = call(QStringLiteral("b"), 90000);
  ASSERT_GT(rowsMadeFor(b), 0);
  ASSERT_GT(rowsMadeFor(longer), 0);
  EXPECT_EQ(c.pass({a, b}), rowsMadeFor(a) + rowsMadeFor(b));
  EXPECT_EQ(c.pass({a, b}), 0) << "an unchanged record's row was made again";
  EXPECT_EQ(c.pass({a, longer}), rowsMadeFor(longer)) << "a changed record kept its old row";
  EXPECT_EQ(c.pass({a}), 0);
  EXPECT_EQ(c.pass({a, b}), rowsMadeFor(b)) << "a row the last pass did not ask for was kept";
  c.cache.clear();
  EXPECT_EQ(c.pass({a, b}), rowsMadeFor(a) + rowsMadeFor(b));
}
