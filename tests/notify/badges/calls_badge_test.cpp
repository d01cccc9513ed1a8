// The calls tab's count: which missed calls are unseen (server page and device records, both
// marks) and which mailboxes' new messages count.
#include "app/notify/badges/calls_badge.h"

#include <gtest/gtest.h>

namespace {

using tarn::recents::CallRecord;
using tarn::recents::LocalCallRecord;
using tarn::types::CallDirection;
using tarn::voicemail::VoicemailBox;

QDateTime at(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }

CallRecord server(const char* id, const char* start, const char* direction = "inbound",
                  const char* disposition = "no_answer", const char* caller = "+441632960123") {
  CallRecord r;
  r.id = QString::fromLatin1(id);
  r.startTime = at(start);
  r.direction = QString::fromLatin1(direction);
  r.disposition = QString::fromLatin1(disposition);
  r.caller = QString::fromLatin1(caller);
  return r;
}

LocalCallRecord device(const char* id, const char* account, const char* end, bool missed = true,
                       const char* remote = "+4930111222") {
  LocalCallRecord r;
  r.id = QString::fromLatin1(id);
  r.account = QString::fromLatin1(account);
  r.remote = QString::fromLatin1(remote);
  r.direction = CallDirection::incoming;
  r.missed = missed;
  r.end = at(end);
  r.start = r.end.addSecs(-20);
  return r;
}

struct MissedCase {
  const char* what;
  std::optional<QDateTime> serverMark;
  std::optional<QDateTime> deviceMark;
  int expected;
};

TEST(CallsBadge, UnseenMissedCallsFromTheServerPageAndTheDevice) {
  CallRecord blocked = server("b", "2026-12-01T09:30:00Z");
  blocked.rejectReason = QStringLiteral("blocked_by_user");
  const QList<CallRecord> page{
      server("a", "2026-12-01T10:00:00Z"),
      blocked,
      server("c", "2026-12-01T09:00:00Z", "inbound", "answered"),
      server("d", "2026-12-01T08:00:00Z", "outbound", "no_answer"),
      server("e", "2026-12-01T07:00:00Z", "inbound", "busy"),
  };
  const QList<LocalCallRecord> log{
      device("l1", "acc-1", "2026-12-01T11:00:00.000Z"),
      device("l2", "", "2026-12-01T06:00:00Z"),
      device("l3", "acc-2", "2026-12-01T11:30:00Z"),
      device("l4", "acc-1", "2026-12-01T11:40:00Z", false),
      // The server's "a" again (same number, within two minutes): counted once.
      device("l5", "acc-1", "2026-12-01T10:00:30Z", true, "+441632960123"),
  };
  const MissedCase cases[] = {
      // a, e, l1, l2 (blocked, answered, outbound, another account's and answered ones never).
      {"no marks", std::nullopt, std::nullopt, 4},
      {"the server's mark after a", at("2026-12-01T10:00:01Z"), std::nullopt, 1},
      {"the server's mark exactly at a's start", at("2026-12-01T10:00:00Z"), std::nullopt, 1},
      {"the device's mark drops l2", std::nullopt, at("2026-12-01T06:00:00Z"), 3},
      {"the device's mark exactly at l1's end", std::nullopt, at("2026-12-01T11:00:00Z"), 2},
      {"one millisecond before l1's end", std::nullopt, at("2026-12-01T10:59:59.999Z"), 3},
      {"both marks after everything", at("2026-12-02T00:00:00Z"), at("2026-12-02T00:00:00Z"), 0},
  };
  for (const MissedCase& c : cases)
    EXPECT_EQ(tarn::notify::unseenMissedCalls(page, c.serverMark, log, c.deviceMark, QStringLiteral("acc-1")),
              c.expected)
        << c.what;
  EXPECT_EQ(tarn::notify::unseenMissedCalls({}, std::nullopt, {}, std::nullopt, QStringLiteral("acc-1")), 0);
}

TEST(CallsBadge, OnlyTheUsersOwnPersonalMailboxesCount) {
  VoicemailBox mine;
  mine.ownerUserId = QStringLiteral("u-demo");
  mine.newMessages = 2;
  VoicemailBox sharedMine = mine;
  sharedMine.shared = true;
  VoicemailBox others = mine;
  others.ownerUserId = QStringLiteral("u-anna");
  VoicemailBox second = mine;
  second.newMessages = 0;
  EXPECT_EQ(tarn::notify::ownNewVoicemails({mine, sharedMine, others, second}, QStringLiteral("u-demo")), 2);
  EXPECT_EQ(tarn::notify::ownNewVoicemails({others}, QStringLiteral("u-demo")), 0);
  EXPECT_EQ(tarn::notify::ownNewVoicemails({}, QStringLiteral("u-demo")), 0);
}

}  // namespace
