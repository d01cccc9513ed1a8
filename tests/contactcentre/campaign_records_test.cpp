// The campaign records and the panel's rules: strict readers (a missing nested record fails the
// page), unknown modes and machine actions kept and written back, `counts` of any shape kept,
// message steps and their text maps, the rows of message campaigns, the progress fraction, the
// commands by status and who may give them.
#include "app/contactcentre/agent/campaign_records.h"
#include "app/contactcentre/supervisor/campaigns_panel.h"
#include "app/core/records/cursor_page.h"
#include "app/core/state/permission_state.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::contactcentre;
using tarn::types::CampaignAction;
using tarn::types::CampaignKind;
using tarn::types::CampaignMode;

namespace {

// Checks the campaign records and the rules built on them with plain values, without a server. Two
// JSON texts serve as complete, valid records; a test copies one, changes or removes a field and
// passes it to fromJson, so a failure points at that field. Records that must survive unchanged
// are written with toJson and compared with their input. The rule tests turn records, statuses and
// permissions into rows, fractions and commands.
QJsonObject json(const char* text) {
  QJsonParseError error;
  const QJsonObject o = QJsonDocument::fromJson(QByteArray(text), &error).object();
  // A text that does not parse gives an empty object, and EXPECT does not stop the test. Printing
  // the text here tells a typing slip in a sample from a real decoding failure.
  EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
  return o;
}

// The fraction in max_attempts is deliberate: 3.9 reads as 3 but has to be written back as 3.9.
// There is no "counts" key, which the test of absent counts relies on.
const char* kDialer = R"({"id": "c1", "name": "Renewals", "status": "running", "mode": "predictive",
  "queue_id": "q1", "caller_extension_id": "e1", "pacing_ratio": 1.5, "max_channels": 10, "reserve_sc": 1,
  "max_abandon_pct": 3.5, "max_attempts": 3.9, "retry_delay_s": 600, "retry_delays": {"busy": 300},
  "ring_timeout_s": 25, "amd_enabled": true, "machine_action": "retry", "require_consent": false,
  "blaster": {"voicemail_drop": true}, "contact_window_start_min": 540, "contact_window_end_min": 1080,
  "windows": [{"day": 1, "start_min": 540, "end_min": 1080}], "timezone": "Europe/London",
  "start_at": null, "created_at": "2025-01-02T10:00:00.000Z", "updated_at": "2025-01-03T10:00:00.000Z",
  "version": 4})";

// The step has nothing but its channel, the one field the tests show a step cannot lack. Of 10
// messages 4 are pending, which is where the 6 done in the row test comes from.
const char* kMessage = R"({"id": "m1", "name": "Offers", "purpose": "marketing", "status": "running",
  "audience_ids": ["a1"], "steps": [{"channel": "sms"}],
  "counts": {"total": 10, "pending": 4, "sent": 6, "delivered": 4, "read": 0, "replied": 0, "failed": 2,
             "skipped": 0, "opted_out": 0, "cost_micros": 1200},
  "rate_per_min": 60, "max_retries": 2, "retry_delay_s": 300, "days_mask": 31, "window_start_min": 540,
  "window_end_min": 1080, "timezone": "Europe/London", "currency": "GBP", "sms_segment_price_micros": 4000,
  "created_at": "2025-01-02T10:00:00.000Z", "updated_at": "2025-01-03T10:00:00.000Z", "version": 1})";

// Wraps one record as a last page: a null next_cursor means that nothing follows.
QJsonObject page(const QJsonObject& item) {
  return QJsonObject{{"items", QJsonArray{item}}, {"next_cursor", QJsonValue()}};
}

TEST(CampaignRecords, ADialerCampaignKeepsUnknownWireValuesAndWritesThemBack) {
  QJsonObject in = json(kDialer);
  in.insert("mode", "robocall");
  // A number where text is expected counts as an unknown value here, not as a decoding error.
  in.insert("machine_action", 7);
  in.insert("max_channels", 1e300);  // out of range: shown clamped, kept as it came
  const DialerCampaign c = DialerCampaign::fromJson(in);
  EXPECT_TRUE(c.mode.isUnknown());
  EXPECT_TRUE(c.machineAction.isUnknown());
  EXPECT_EQ(c.maxAttempts.value(), 3);  // truncated
  EXPECT_EQ(c.maxChannels.value(), std::numeric_limits<qint64>::max());
  // The whole objects are compared below, so the input must lose the one key that toJson leaves
  // out.
  in.remove("start_at");  // null is none, which is not written
  EXPECT_EQ(c.toJson(), in);
  // The counterpart of the unknown mode: the unchanged sample gives the enum value.
  EXPECT_EQ(DialerCampaign::fromJson(json(kDialer)).mode.value(), CampaignMode::predictive);
}

TEST(CampaignRecords, CountsOfAnyShapeAreKeptAsTheyCame) {
  // An object, a list, a number and null. Null has to come back as null here, unlike start_at,
  // which is dropped when null.
  const QJsonValue shapes[] = {QJsonObject{{"dialled", 4}}, QJsonArray{1, "two"}, 12.5, QJsonValue()};
  for (const QJsonValue& shape : shapes) {
    QJsonObject in = json(kDialer);
    in.remove("start_at");
    in.insert("counts", shape);
    const DialerCampaign c = DialerCampaign::fromJson(in);
    EXPECT_EQ(c.toJson(), in) << QJsonDocument(in).toJson().constData();
  }
  // With no "counts" in the input, none may appear in the output, so absent and null stay
  // distinct.
  QJsonObject absent = json(kDialer);
  absent.remove("start_at");
  EXPECT_FALSE(DialerCampaign::fromJson(absent).toJson().contains("counts"));
}

TEST(CampaignRecords, AMissingNestedRecordFailsTheWholePage) {
  // Nested records and plain required fields behave alike: one item without its key makes the page
  // throw, and the item is not skipped.
  for (const char* key : {"blaster", "retry_delays", "windows", "mode", "version"}) {
    QJsonObject in = json(kDialer);
    in.remove(key);
    EXPECT_THROW(tarn::core::CursorPage<DialerCampaign>::fromJson(page(in)), tarn::core::DecodeError) << key;
  }
  QJsonObject wrong = json(kDialer);
  // The same strictness one level down: a window without end_min fails the record that holds it.
  wrong.insert("windows", QJsonArray{QJsonObject{{"day", 1}, {"start_min", 1}}});
  EXPECT_THROW(DialerCampaign::fromJson(wrong), tarn::core::DecodeError);
}

TEST(CampaignRecords, LiveFiguresNeedTheirProgressAndMayLackANextWindow) {
  // The odd values are meant to be accepted: an unlisted mode, a text as channel limit, a
  // fractional dialled count and a list as outcomes. 50.7 dialled reads as 50, and the outcomes
  // are kept as the list they came as.
  const char* live = R"({"campaign_id": "c1", "status": "running", "mode": "anything", "dialing": "active",
    "at": "2025-01-02T10:00:00.000Z",
    "channels": {"active": 1, "effective_max": 8, "max": 10, "reserve_sc": 1, "trunk_active": 2, "limit": "x"},
    "pacing": {"ratio": 1.2, "abandon_rate": 0.5}, "progress": {"total": 200, "dialled": 50.7, "remaining": 150,
    "outcomes": [1]}, "calls_per_minute": 4, "asr": 0.4, "acd_s": 90.5,
    "calls": [{"contact_id": "k1", "number": "+44", "state": "ringing", "attempt": 1}],
    "series": [{"at": 1, "calls": 2, "answered": 1}], "next_window": null})";
  const CampaignLiveStats s = CampaignLiveStats::fromJson(json(live));
  EXPECT_EQ(s.progress.dialled.value(), 50);
  // A null next_window gives an empty optional, whereas the missing progress below throws.
  EXPECT_FALSE(s.nextWindow.has_value());
  EXPECT_EQ(s.progress.outcomes, QJsonValue(QJsonArray{1}));
  QJsonObject without = json(live);
  without.remove("progress");
  EXPECT_THROW(CampaignLiveStats::fromJson(without), tarn::core::DecodeError);
}

TEST(CampaignRecords, MessageStepsAndTheirListsAreStrict) {
  const MessageCampaign m = MessageCampaign::fromJson(json(kMessage));
  ASSERT_EQ(m.steps.size(), 1);
  EXPECT_EQ(m.steps[0].channel, QStringLiteral("sms"));
  EXPECT_FALSE(m.steps[0].body.has_value());
  EXPECT_FALSE(m.steps[0].template_.has_value());
  // Here the records are compared and not their JSON, so what is read from the written form must
  // equal the first reading.
  EXPECT_EQ(MessageCampaign::fromJson(m.toJson()), m);

  // Each entry breaks one thing: a number as a translation, a number among the media URLs, a step
  // with no channel, a number among the audience ids. A wrong element fails the page; it is not
  // dropped from its list.
  struct Bad {
    const char* key;
    QJsonValue value;
  } bad[] = {
      {"steps", QJsonArray{QJsonObject{{"channel", "sms"}, {"translations", QJsonObject{{"fr", 3}}}}}},
      {"steps", QJsonArray{QJsonObject{{"channel", "sms"}, {"media_urls", QJsonArray{"a", 1}}}}},
      {"steps", QJsonArray{QJsonObject{{"body", "no channel"}}}},
      {"audience_ids", QJsonArray{"a1", 2}},
  };
  for (const Bad& b : bad) {
    QJsonObject in = json(kMessage);
    in.insert(b.key, b.value);
    EXPECT_THROW(tarn::core::CursorPage<MessageCampaign>::fromJson(page(in)), tarn::core::DecodeError) << b.key;
  }
  // Differs from the first bad entry in the value alone, "Bonjour" in place of 3, which shows that
  // it was the number that was refused.
  QJsonObject good = json(kMessage);
  good.insert("steps", QJsonArray{QJsonObject{{"channel", "sms"}, {"translations", QJsonObject{{"fr", "Bonjour"}}}}});
  EXPECT_EQ(MessageCampaign::fromJson(good).steps[0].translations->value("fr").toString(), QStringLiteral("Bonjour"));
}

TEST(CampaignRules, AMessageCampaignShowsWhatIsNoLongerPending) {
  const CampaignRow row = messageCampaignRow(MessageCampaign::fromJson(json(kMessage)));
  EXPECT_EQ(row.kind, CampaignKind::message);
  EXPECT_EQ(row.total, 10);
  EXPECT_EQ(row.done, 6);
  EXPECT_EQ(row.failed, 2);
  // Done is the total less the pending, 10 - 4 = 6, so the fraction is 6 / 10 = 0.6.
  EXPECT_DOUBLE_EQ(campaignProgressFraction(row), 0.6);

  // The fraction stays between 0 and 1. A total of zero or less gives 0 without dividing, 9 of 7
  // is held at 1, and -2 of 7 at 0.
  struct Case {
    qint64 done, total;
    double fraction;
  } cases[] = {{0, 0, 0}, {5, 0, 0}, {3, -1, 0}, {0, 7, 0}, {7, 7, 1}, {9, 7, 1}, {-2, 7, 0}};
  for (const Case& c : cases) {
    // CampaignRow takes the total before the done count, the reverse of the order in Case; both
    // are integers, so a swap would compile.
    const CampaignRow r{CampaignKind::voice, "c", "n", "running", c.total, c.done, 0};
    EXPECT_DOUBLE_EQ(campaignProgressFraction(r), c.fraction) << c.done << " of " << c.total;
  }
}

TEST(CampaignRules, CommandsFollowTheStatusAndTheKindsWriteScope) {
  using A = CampaignAction;
  // The lists are compared in order, so pause or resume must come before stop. Statuses match
  // exactly: "Running" and the empty string offer no command, just like "stopped".
  const std::pair<const char*, QList<A>> byStatus[] = {{"draft", {A::start}},
                                                       {"scheduled", {A::start}},
                                                       {"running", {A::pause, A::stop}},
                                                       {"paused", {A::resume, A::stop}},
                                                       {"stopped", {}},
                                                       {"Running", {}},
                                                       {"", {}}};
  for (const auto& [status, commands] : byStatus) EXPECT_EQ(campaignCommands(status), commands) << status;

  // Builds a permission state from scope keys alone, with no limit on their reach.
  auto holding = [](std::initializer_list<const char*> keys) {
    tarn::types::PermissionState p;
    for (const char* k : keys) p.scopes[QString::fromLatin1(k)] = std::nullopt;  // company-wide
    return p;
  };
  // Holding queues:read must not be enough to command voice campaigns; the last check shows that
  // queues:write is.
  const tarn::types::PermissionState messagingOnly = holding({"messaging:write", "queues:read"});
  EXPECT_TRUE(canControlCampaigns(messagingOnly, CampaignKind::message));
  EXPECT_FALSE(canControlCampaigns(messagingOnly, CampaignKind::voice));
  EXPECT_TRUE(canControlCampaigns(holding({"queues:write"}), CampaignKind::voice));
}

}  // namespace
