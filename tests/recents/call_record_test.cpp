/*
 * Pins how call records and dial codes are decoded and what the calls list derives from them. Most
 * record tests start from one valid JSON record, change a few fields through with(), and so pass
 * through CallRecord::fromJson() before they check a classification, label, number or filter.
 * Decoding is strict: a wrong type or a missing required field throws DecodeError, and one bad
 * record fails its whole page. Text helpers receive a lookup function, so the tests compare
 * translation keys and need no translations loaded.
 */
#include "app/core/history/call_record.h"
#include "app/core/numbers/dial_codes.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::recents;
using tarn::core::DecodeError;

namespace {
// Optional fields such as the end time, codec, summary and reject reason are left out, so decoding
// this also shows they may be absent. It is an answered inbound call with 125.4 s of talk; tests
// that need an unanswered one must change both the disposition and talk_ms.
QJsonObject minimalRecord() {
  return QJsonDocument::fromJson(R"({"id":"cdr-1","answered_by":"","callee":"201","callee_e164":"",
    "caller":"+4930123456","caller_e164":"+4930123456","caller_name":"Inès","did":"","direction":"inbound",
    "disposition":"answered","hangup_by":"caller","hangup_reason":"normal","hold_ms":0,"leg_count":1,
    "one_way_audio":false,"queue_wait_ms":0,"ring_ms":4000,"sip_final_code":200,
    "start_time":"2026-12-01T09:15:00Z","tags":["vip"],"talk_ms":125400})")
      .object();
}

// Replaces or adds fields, then decodes the result, so a change of the wrong type throws here,
// before the caller's own check.
CallRecord with(std::initializer_list<std::pair<const char*, QJsonValue>> changes) {
  QJsonObject o = minimalRecord();
  for (const auto& [k, v] : changes) o.insert(QLatin1String(k), v);
  return CallRecord::fromJson(o);
}
}  // namespace

// Fractions are dropped, not rounded: 12.9 becomes 12 and 1500.7 becomes 1500, while mos stays a
// floating-point value.
TEST(CallRecordJson, NumbersAreCutAndOptionalsWrittenAsNull) {
  const CallRecord r = with({{"cost_micros", 12.9}, {"mos", 4}, {"talk_ms", 1500.7}});
  EXPECT_EQ(r.costMicros, 12);
  EXPECT_EQ(r.mos, 4.0);
  EXPECT_EQ(r.talkMs, 1500);
  const QJsonObject written = r.toJson();
  // Unset fields are written too, as null, so the object's size is fixed; a field added to
  // toJson() changes this count. Reading the nulls back must give an equal record.
  EXPECT_EQ(written.size(), 41);
  EXPECT_TRUE(written.value(QStringLiteral("answer_time")).isNull());
  EXPECT_TRUE(written.value(QStringLiteral("end_time")).isNull());
  EXPECT_EQ(CallRecord::fromJson(written), r);
}

TEST(CallRecordJson, RejectsBadRecordsAndTheirPage) {
  QJsonObject missing = minimalRecord();
  missing.remove(QStringLiteral("hangup_by"));
  // One record for each way to fail: a required field missing, a tag that isn't a string, an
  // unreadable time, an optional field of the wrong type, and text where a boolean belongs. The
  // codec case shows that optional means absent or null, not unchecked.
  const QJsonValue bad[] = {
      QJsonObject(missing),
      [] {
        QJsonObject o = minimalRecord();
        o.insert(QStringLiteral("tags"), QJsonArray{1});
        return o;
      }(),
      [] {
        QJsonObject o = minimalRecord();
        o.insert(QStringLiteral("start_time"), QStringLiteral("yesterday"));
        return o;
      }(),
      [] {
        QJsonObject o = minimalRecord();
        o.insert(QStringLiteral("codec"), 7);
        return o;
      }(),
      [] {
        QJsonObject o = minimalRecord();
        o.insert(QStringLiteral("one_way_audio"), QStringLiteral("no"));
        return o;
      }(),
  };
  for (const QJsonValue& v : bad) {
    EXPECT_THROW(CallRecord::fromJson(v.toObject()), DecodeError);
    // The valid record beside the bad one proves that the page is refused as a whole, not returned
    // with the bad item dropped.
    const QJsonObject page{{QStringLiteral("items"), QJsonArray{minimalRecord(), v}},
                           {QStringLiteral("next_cursor"), QJsonValue()}};
    EXPECT_THROW(CallRecordPage::fromJson(page), DecodeError);
  }
  EXPECT_THROW(CallRecordPage::fromJson(QJsonObject{{QStringLiteral("items"), QJsonArray{1}}}), DecodeError);
}

// Blocked wins over missed: an unanswered inbound call rejected with "blocked_by_user" is not
// missed and keeps the plain inbound label, whereas "user_busy" leaves it missed. Unanswered
// internal and outbound calls are never missed here.
TEST(CallRecordTests, Classification) {
  struct Case {
    const char* direction;
    const char* disposition;
    const char* reject;
    bool missed, blocked;
    const char* label;
  } cases[] = {
      {"inbound", "busy", nullptr, true, false, "app.history.missed"},
      {"inbound", "no_answer", "blocked_by_user", false, true, "app.history.in"},
      {"inbound", "answered", nullptr, false, false, "app.history.in"},
      {"internal", "no_answer", nullptr, false, false, "app.history.internal"},
      {"outbound", "no_answer", nullptr, false, false, "app.history.out"},
      {"inbound", "no_answer", "user_busy", true, false, "app.history.missed"},
  };
  const auto text = [](const QString& key) { return key; };
  for (const auto& c : cases) {
    // Zero talk time keeps the duration out of the label, so the table compares the direction
    // alone.
    CallRecord r = with({{"direction", c.direction}, {"disposition", c.disposition}, {"talk_ms", 0}});
    if (c.reject) r.rejectReason = QString::fromUtf8(c.reject);
    EXPECT_EQ(r.isMissed(), c.missed) << c.direction << " " << c.disposition;
    EXPECT_EQ(r.isBlocked(), c.blocked) << c.direction << " " << c.disposition;
    EXPECT_EQ(callDirectionLabel(text, r), QString::fromUtf8(c.label));
  }
  // 62 * 60000 + 5000 ms is 3725 s, shown as 62:05: minutes run past 59 instead of turning into
  // hours.
  EXPECT_EQ(callDirectionLabel(text, with({{"talk_ms", 62 * 60000 + 5000}})), QStringLiteral("app.history.in · 62:05"));
  EXPECT_TRUE(with({{"id", "local:abc"}}).isLocal());
  EXPECT_FALSE(with({}).isLocal());
}

// Time is rounded to the nearest second before it is split, so 59,499 ms stays 0:59 while 59,500
// ms becomes 60 s and carries over to 1:00. Seconds keep two digits; minutes aren't padded.
TEST(CallRecordTests, TalkTime) {
  struct Case {
    qint64 ms;
    const char* want;
  } cases[] = {{59'499, "0:59"}, {59'500, "1:00"}, {0, "0:00"}, {3'725'000, "62:05"}, {600'000, "10:00"}};
  for (const auto& c : cases) EXPECT_EQ(formatTalkTime(c.ms), QString::fromUtf8(c.want)) << c.ms;
}

TEST(CallRecordTests, FiltersAndSeenMark) {
  EXPECT_EQ(buildCallFilters(QStringLiteral("u-1"), false), QStringList{QStringLiteral("user_id:eq:u-1")});
  EXPECT_EQ(buildCallFilters(QStringLiteral("u-1"), true),
            (QStringList{"user_id:eq:u-1", "direction:eq:inbound", "disposition:eq:no_answer"}));
  const CallRecord missed = with({{"disposition", "no_answer"}, {"start_time", "2026-12-01T09:15:00.000Z"}});
  // A null mark and an unreadable one both come back as no mark instead of throwing, and with no
  // mark a missed call counts as unseen.
  EXPECT_EQ(seenAtOf(QJsonObject{{QStringLiteral("seen_at"), QJsonValue()}}), std::nullopt);
  EXPECT_EQ(seenAtOf(QJsonObject{{QStringLiteral("seen_at"), QStringLiteral("soon")}}), std::nullopt);
  EXPECT_TRUE(isUnseenMissed(missed, std::nullopt));
  const QDateTime at = missed.startTime;
  EXPECT_FALSE(isUnseenMissed(missed, at));              // began exactly at the mark: seen
  EXPECT_TRUE(isUnseenMissed(missed, at.addMSecs(-1)));  // the mark is earlier: unseen
  EXPECT_FALSE(isUnseenMissed(with({}), std::nullopt));  // answered calls are never unseen missed
}

TEST(CallRecordTests, DialTargetsAndCallBackNumbers) {
  // Digits are taken from the user part only; the 42 in the host name would otherwise end up in
  // the number. The plus sign goes too.
  EXPECT_EQ(dialTargetDigits(QStringLiteral("sip:+49 30 123@pbx42.example")), QStringLiteral("4930123"));
  EXPECT_EQ(dialTargetDigits(QStringLiteral("sips:200")), QStringLiteral("200"));
  // Visual separators and a SIP wrapper are stripped, but text that could add parameters, header
  // lines or brackets to an address gives no number at all, not a shortened one. An empty caller
  // and one of 33 digits give none either.
  struct Case {
    const char* caller;
    std::optional<QString> want;
  } cases[] = {
      {"+49 (30) 123-456", QStringLiteral("+4930123456")},
      {"sip:alice@pbx.example", QStringLiteral("alice")},
      {"200;maddr=evil.example", std::nullopt},
      {"200\r\nVia: x", std::nullopt},
      {"<sip:200>", std::nullopt},
      {"", std::nullopt},
      {"123456789012345678901234567890123", std::nullopt},
  };
  for (const auto& c : cases) {
    // The E.164 form is preferred when present, so it is emptied here to make callBackNumber()
    // work from the raw caller text.
    const CallRecord r = with({{"caller", c.caller}, {"caller_e164", ""}});
    EXPECT_EQ(callBackNumber(r), c.want) << c.caller;
  }
  // Outbound: the callee, E.164 form first.
  EXPECT_EQ(callBackNumber(with({{"direction", "outbound"}, {"callee", "0301"}, {"callee_e164", "+49301"}})),
            QStringLiteral("+49301"));
}

// Captions kept on the device belong to a call of the same party that started close to it.
TEST(CallRecordTests, CaptionTranscriptsAreFoundByTheirNumberAndStart) {
  // findCaptionTranscript() works on this local type as it stands, reading the number and start
  // from fields with these names. The id is there for the test to tell entries apart.
  struct Kept {
    QString id;
    QString remoteNumber;
    QDateTime startedAt;
  };
  const QDateTime start = QDateTime::fromString(QStringLiteral("2026-12-01T09:15:00.000Z"), Qt::ISODateWithMs);
  // The window is 120 s inclusive, to the millisecond. Numbers are compared by digits:
  // 441234567890 and 0234567890 both end in 234567890 and match by those nine, while a number of
  // only 8 digits must be equal in full, so 12345678 doesn't match 912345678. With no digits on
  // either side nothing matches, even if the texts are the same.
  const struct Case {
    const char* what;
    const char* kept;
    qint64 keptOffsetMs;
    const char* number;
    bool found;
  } cases[] = {
      {"same number and start", "+4930123456", 0, "+49 30 123456", true},
      {"a SIP address keeps its user part", "sip:+49 30 123456@pbx42.example", 0, "+4930123456", true},
      {"120 s apart is still the call", "+4930123456", -120'000, "+4930123456", true},
      {"121 s before is another call", "+4930123456", -121'000, "+4930123456", false},
      {"a millisecond past 120 s", "+4930123456", 120'001, "+4930123456", false},
      {"8 digits match only the same 8", "12345678", 0, "912345678", false},
      {"the same 8 digits", "12345678", 0, "1234-5678", true},
      {"12 digits meet 10 by the last 9", "441234567890", 0, "0234567890", true},
      {"the last 9 differ", "441234567890", 0, "0234567891", false},
      {"no digits kept", "anonymous", 0, "anonymous", false},
      {"no number asked", "+4930123456", 0, "", false},
  };
  for (const Case& c : cases) {
    const QList<Kept> kept{{QStringLiteral("t1"), QString::fromUtf8(c.kept), start.addMSecs(c.keptOffsetMs)}};
    EXPECT_EQ(findCaptionTranscript(kept, QString::fromUtf8(c.number), start).has_value(), c.found) << c.what;
  }
  // Newest first: the first that matches wins; a start that is not known matches nothing.
  const QList<Kept> kept{{QStringLiteral("other"), QStringLiteral("+15555550100"), start},
                         {QStringLiteral("unknown start"), QStringLiteral("+4930123456"), QDateTime()},
                         {QStringLiteral("newer"), QStringLiteral("+4930123456"), start.addSecs(30)},
                         {QStringLiteral("older"), QStringLiteral("+4930123456"), start.addSecs(-30)}};
  // "newer" and "older" are both 30 s from the start, so list order decides between them; callers
  // must pass the list newest first. The entries before them fail on the number and on the invalid
  // start.
  const std::optional<Kept> found = findCaptionTranscript(kept, QStringLiteral("+4930123456"), start);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->id, QStringLiteral("newer"));
  EXPECT_FALSE(findCaptionTranscript(kept, QStringLiteral("+4930123456"), QDateTime()).has_value());
}

// The detail offers to summarise a call on the device only when the device can, the server gave
// no summary, and captions were kept or the server holds a talked call's transcript.
TEST(CallRecordTests, AnOnDeviceSummaryNeedsCaptionsOrATalkedServerCall) {
  const CallRecord talked = with({});
  const CallRecord summarised = with({{"summary", "Asked for the contract."}});
  // Both fields change because the base record has talk time; the offer without captions depends
  // on something having been said.
  const CallRecord unanswered = with({{"talk_ms", 0}, {"disposition", "no_answer"}});
  // Keeps the base record's 125.4 s of talk, so when no summary is offered without captions, the
  // reason is the "local:" id and not a silent call.
  const CallRecord local = with({{"id", "local:7"}});
  const struct Case {
    const char* what;
    // Only a reference, so the records above must be named locals that outlive the table.
    const CallRecord& record;
    bool captionsKept;
    bool canSummarise;
    bool offered;
  } cases[] = {
      {"a talked call of the server", talked, false, true, true},
      {"the device cannot summarise", talked, true, false, false},
      {"the server summarised it", summarised, true, true, false},
      {"nothing said and no captions", unanswered, false, true, false},
      {"captions of an unanswered call", unanswered, true, true, true},
      {"a device record without captions", local, false, true, false},
      {"a device record with captions", local, true, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(offersOnDeviceCallSummary(c.record, c.captionsKept, c.canSummarise), c.offered) << c.what;
}

TEST(DialCodesTests, DerivedCodes) {
  // The fields must be present but may be empty, and an empty code or zero orbits selects the
  // built-in default, as the next checks show.
  const QJsonObject empty{{"orbits", 0}, {"park", ""},      {"pickup", ""}, {"prefix", ""},
                          {"pull", ""},  {"test_call", ""}, {"unpark", ""}, {"voicemail_leave", ""}};
  const DialCodes none = DialCodes::fromJson(empty);
  EXPECT_EQ(pullCode(none), QStringLiteral("*85"));
  EXPECT_EQ(voicemailLeaveCode(none), QStringLiteral("*88"));
  EXPECT_EQ(testCallCode(none), QStringLiteral("*22"));
  EXPECT_EQ(parkCodesOf(none), (ParkCodes{"*", "0", "1", 10}));

  QJsonObject spaced = empty;
  // Spaces are trimmed from each part before joining: " *" and "9 " give "*9". The orbit count 3.0
  // is a JSON number and reads as 3.
  spaced.insert(QStringLiteral("prefix"), QStringLiteral(" *"));
  spaced.insert(QStringLiteral("pull"), QStringLiteral("9 "));
  spaced.insert(QStringLiteral("orbits"), 3.0);
  const DialCodes codes = DialCodes::fromJson(spaced);
  EXPECT_EQ(pullCode(codes), QStringLiteral("*9"));
  EXPECT_EQ(codes.orbits, 3);
  // An empty code takes the default, and the result is "*85", with the prefix appearing once.
  EXPECT_EQ(joinedCode(QStringLiteral("*"), QString(), kDefaultPullCode), QStringLiteral("*85"));
  EXPECT_EQ(DialCodes::fromJson(codes.toJson()), codes);

  // Missing and null are both errors, unlike an empty string, which means the default. A quoted
  // number is refused as well, not converted.
  for (const char* key : {"orbits", "park", "voicemail_leave"}) {
    QJsonObject missing = empty;
    missing.remove(QLatin1String(key));
    EXPECT_THROW(DialCodes::fromJson(missing), DecodeError) << key;
    QJsonObject null = empty;
    null.insert(QLatin1String(key), QJsonValue());
    EXPECT_THROW(DialCodes::fromJson(null), DecodeError) << key;
  }
  QJsonObject wrong = empty;
  wrong.insert(QStringLiteral("orbits"), QStringLiteral("8"));
  EXPECT_THROW(DialCodes::fromJson(wrong), DecodeError);
}

TEST(CallRecordTests, PartyAndMeta) {
  // The brackets mark what went through translation, which sets it apart from literal parts such
  // as the separator and the talk time.
  const auto text = [](const QString& key) { return QStringLiteral("<") + key + u'>'; };
  // The base record's caller name is still set, yet the label is the fallback: without a number
  // that name isn't shown.
  const CallRecord empty = with({{"caller", ""}, {"caller_e164", ""}, {"callee", ""}});
  EXPECT_EQ(otherPartyNumber(empty), QString());
  EXPECT_EQ(callPartyLabel(empty, QString(), QStringLiteral("Unknown")), QStringLiteral("Unknown"));

  const CallRecord placed = with(
      {{"direction", "internal"}, {"caller", "201"}, {"caller_e164", ""}, {"callee", "204"}, {"caller_name", "Demo"}});
  // The second argument is the user's own extension. As 201 the user placed the call, so the other
  // party is 204; 299 is neither side, so the caller is taken.
  EXPECT_EQ(otherPartyNumber(placed, QStringLiteral("201")), QStringLiteral("204"));
  EXPECT_EQ(otherPartyNumber(placed, QStringLiteral("299")), QStringLiteral("201"));
  // The server's caller name goes with the caller's number, 201. For 204, the callee, the name
  // comes from the lookup instead, and "Demo" must not appear.
  EXPECT_EQ(callPartyLabel(placed, QStringLiteral("201"), {}), QStringLiteral("Demo (201)"));
  const auto lookup = [](const QString& n) { return n == u"204" ? QStringLiteral("Inès") : QString(); };
  EXPECT_EQ(callPartyLabel(placed, QStringLiteral("204"), {}, lookup), QStringLiteral("Inès (204)"));

  // An outbound call never shows the server's caller name.
  const CallRecord out = with({{"direction", "outbound"}, {"callee", "+15555550100"}, {"caller_name", "Me"}});
  EXPECT_NE(callPartyLabel(out, otherPartyNumber(out), {}), QStringLiteral("Me"));

  // After the direction comes at most one detail: the talk time if there is any (65,000 ms is
  // 1:05), the blocked result in place of the disposition, or the reason an outbound call failed.
  // A missed call gets none, as its label already says it, and neither does an answered call
  // without talk time.
  struct Case {
    const char* direction;
    const char* disposition;
    qint64 talk;
    const char* reject;
    const char* want;
  } cases[] = {
      {"inbound", "no_answer", 0, nullptr, "<app.history.missed>"},
      {"outbound", "answered", 65'000, nullptr, "<app.history.out> · 1:05"},
      {"outbound", "busy", 0, nullptr, "<app.history.out> · <app.history.disp.busy>"},
      {"inbound", "rejected", 0, "blocked_by_rule", "<app.history.in> · <app.blocklist.result_blocked>"},
      {"internal", "answered", 0, nullptr, "<app.history.internal>"},
  };
  for (const auto& c : cases) {
    CallRecord r = with({{"direction", c.direction}, {"disposition", c.disposition}, {"talk_ms", c.talk}});
    if (c.reject) r.rejectReason = QString::fromUtf8(c.reject);
    EXPECT_EQ(callMetaText(text, r), QString::fromUtf8(c.want)) << c.direction << " " << c.disposition;
  }
}
