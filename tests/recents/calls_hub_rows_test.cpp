/*
 * Checks, without a server, which rows the calls list shows and in what order. Each case gives
 * calls and messages as minutes from a fixed noon; keysOf turns them into records, runs
 * buildHubRows on them and writes the chosen rows as "call:" and "vm:" keys. A case then fails
 * with a readable list and its own name.
 */
#include "app/recents/calls_hub.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarn::recents;
using tarn::voicemail::VoicemailMessage;

namespace {

// A fixed moment in UTC keeps the cases free of the clock and the time zone.
const QDateTime kNoon = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

struct Call {
  const char* id;
  const char* direction;
  int minute;  // after noon
};
struct Message {
  const char* id;
  const char* callId;  // nullptr: none
  // May be negative: -600 is two in the morning of the same day, -5 is five to twelve.
  int minute;
};

QStringList keysOf(CallsSegment segment, const std::vector<Call>& calls, bool hasMore,
                   const std::vector<Message>& messages) {
  QList<CallRecord> records;
  for (const Call& c : calls) {
    CallRecord& r = records.emplace_back();
    r.id = QString::fromUtf8(c.id);
    r.direction = QString::fromUtf8(c.direction);
    r.startTime = kNoon.addSecs(c.minute * 60);
  }
  QList<VoicemailMessage> mails;
  for (const Message& m : messages) {
    VoicemailMessage& v = mails.emplace_back();
    v.id = QString::fromUtf8(m.id);
    // A null pointer leaves callId unset, while "" sets it to an empty string. The cases use both,
    // and neither may replace a call.
    if (m.callId) v.callId = QString::fromUtf8(m.callId);
    v.folder = QStringLiteral("new");
    v.receivedAt = kNoon.addSecs(m.minute * 60);
  }
  QStringList keys;
  // A pick carries only an index into the list it came from, so records and mails must stay in the
  // order in which they were handed over.
  for (const HubPick& p : buildHubRows(segment, records, hasMore, mails))
    keys << (p.voicemail ? QStringLiteral("vm:") + mails[p.index].id : QStringLiteral("call:") + records[p.index].id);
  return keys;
}

}  // namespace

TEST(CallsHubRows, MessagesReplaceTheirInboundCallsWaitForOlderPagesAndStandByTime) {
  struct Case {
    const char* name;
    CallsSegment segment;
    std::vector<Call> calls;  // newest first, as the list holds them
    bool hasMore;
    std::vector<Message> messages;
    QStringList expected;
  };
  const auto all = CallsSegment::all;
  // The cutoff is the time of the last loaded call while older pages remain. With calls at 30 and
  // 10, the message at 20 is placed between them and the one at 5 waits, because calls not yet
  // loaded may belong before it. Once hasMore is false, the message at 5 closes the list.
  const std::vector<Case> cases = {
      {"an inbound call is shown by its message",
       all,
       {{"c1", "inbound", 10}, {"c2", "inbound", 0}},
       false,
       {{"m1", "c1", 11}},
       {"vm:m1", "call:c2"}},
      {"outbound and internal calls keep their rows",
       all,
       {{"c1", "outbound", 10}, {"c2", "internal", 0}},
       false,
       {{"m1", "c1", 11}, {"m2", "c2", 1}},
       {"vm:m1", "call:c1", "vm:m2", "call:c2"}},
      {"an empty call id and an id not listed replace nothing",
       all,
       {{"c1", "inbound", 10}},
       false,
       {{"m1", "", 5}, {"m2", "c9", 20}},
       {"vm:m2", "call:c1", "vm:m1"}},
      {"a message older than the last loaded call waits while pages remain",
       all,
       {{"c1", "inbound", 30}, {"c2", "outbound", 10}},
       true,
       {{"m1", nullptr, 20}, {"m2", nullptr, 5}},
       {"call:c1", "vm:m1", "call:c2"}},
      {"with every page loaded the older message shows last",
       all,
       {{"c1", "inbound", 30}, {"c2", "outbound", 10}},
       false,
       {{"m1", nullptr, 20}, {"m2", nullptr, 5}},
       {"call:c1", "vm:m1", "call:c2", "vm:m2"}},
      {"a replaced last call still sets the cutoff",
       all,
       {{"c1", "outbound", 30}, {"c2", "inbound", 10}},
       true,
       {{"m2", "c2", 11}, {"m3", nullptr, 9}},
       {"call:c1", "vm:m2"}},
      {"no cutoff without calls", all, {}, true, {{"m1", nullptr, -600}}, {"vm:m1"}},
      {"messages out of order are sorted among the calls",
       all,
       {{"c1", "outbound", 50}, {"c2", "outbound", 0}},
       false,
       {{"m1", nullptr, -5}, {"m2", nullptr, 60}, {"m3", nullptr, 20}},
       {"vm:m2", "call:c1", "vm:m3", "call:c2", "vm:m1"}},
      {"missed lists its calls in order and no messages",
       CallsSegment::missed,
       {{"c1", "inbound", 10}, {"c2", "inbound", 0}},
       false,
       {{"m1", "c1", 11}},
       {"call:c1", "call:c2"}},
      {"voicemail lists every message newest first and no calls",
       CallsSegment::voicemail,
       {{"c1", "inbound", 10}},
       true,
       {{"m1", "c1", -20}, {"m2", nullptr, 40}},
       {"vm:m2", "vm:m1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(keysOf(c.segment, c.calls, c.hasMore, c.messages), c.expected) << c.name;
}
