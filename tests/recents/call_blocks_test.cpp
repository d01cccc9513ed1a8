// The user's own call blocks: the one-tap draft, the form's checks, the bodies of a new rule and
// of a change, the reading of a stored one and the texts of its row.
#include "app/core/history/call_blocks.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

using namespace tarn::recents;
using tarn::types::BlockAction;
using tarn::types::BlockKind;
using tarn::types::BlockResponse;
using tarn::types::BlockSource;

namespace {
// Used for input records and for expected bodies alike. Comparing two QJsonObjects ignores the
// order of keys but fails on a missing or additional one.
QJsonObject objectOf(const char* json) { return QJsonDocument::fromJson(json).object(); }
}  // namespace

TEST(CallBlocks, AQuickBlockIsANumberRuleOrOneForHiddenNumbers) {
  // The leading space stays in the draft; it is newCallBlockBody that trims the pattern when the
  // rule is sent.
  const CallBlockDraft number = quickBlockDraft(QStringLiteral(" +41 44 000 20 20"), BlockSource::history);
  EXPECT_EQ(number.kind, BlockKind::number);
  EXPECT_EQ(number.pattern, QStringLiteral(" +41 44 000 20 20"));  // kept as given
  EXPECT_TRUE(number.calls);
  EXPECT_TRUE(number.sms);
  EXPECT_EQ(number.action, BlockAction::block);
  EXPECT_EQ(number.response, BlockResponse::rejected);
  EXPECT_EQ(number.source, BlockSource::history);

  // The word selects the kind and is not stored as a pattern. SMS starts switched off for this
  // kind, while a number rule starts with both channels on.
  const CallBlockDraft hidden = quickBlockDraft(QStringLiteral("anonymous"), BlockSource::history);
  EXPECT_EQ(hidden.kind, BlockKind::anonymous);
  EXPECT_TRUE(hidden.pattern.isEmpty());
  EXPECT_FALSE(hidden.sms);
  EXPECT_TRUE(hidden.calls);
}

// The pattern is checked first, then the channels, then the end time, and the result is the text
// key of the first failure or an empty string when the draft passes.
TEST(CallBlocks, TheChecksInTheirOrder) {
  // Read once and used both to build each end time and as the validator's current time, so the
  // outcome does not depend on how long the test runs.
  const QDateTime now = QDateTime::currentDateTime();
  // isNew decides whether the pattern is checked: "12-34" fails for a new number rule and passes
  // for an existing one. A prefix may have spaces around it, but a zero after the plus or sixteen
  // digits are refused. SMS alone is enough for a number rule and not for an anonymous one, where
  // only calls count. "12" with both channels off reports the number, which shows that the pattern
  // comes before the channels.
  struct Case {
    BlockKind kind;
    const char* pattern;
    bool calls, sms;
    int untilSecs;  // 0: none
    bool isNew;
    const char* key;
  } cases[] = {
      {BlockKind::number, "12-34", true, true, 0, true, "app.blocklist.err_number"},
      {BlockKind::number, "+1 555", true, true, 0, true, ""},
      {BlockKind::number, "12-34", true, true, 0, false, ""},  // a stored pattern is not checked again
      {BlockKind::prefix, "+0123", true, true, 0, true, "app.blocklist.err_prefix"},
      {BlockKind::prefix, " +44 ", true, true, 0, true, ""},
      {BlockKind::prefix, "+1234567890123456", true, true, 0, true, "app.blocklist.err_prefix"},
      {BlockKind::number, "5551234", false, true, 0, true, ""},
      {BlockKind::anonymous, "", false, true, 0, true, "app.blocklist.err_channels"},
      {BlockKind::number, "5551234", false, false, 0, true, "app.blocklist.err_channels"},
      {BlockKind::number, "12", false, false, 0, true, "app.blocklist.err_number"},  // the first failure wins
      {BlockKind::number, "5551234", true, true, -60, true, "app.blocklist.err_until"},
      {BlockKind::number, "5551234", true, true, 3600, true, ""},
  };
  for (const Case& c : cases) {
    CallBlockDraft d;
    d.kind = c.kind;
    d.pattern = QString::fromUtf8(c.pattern);
    d.calls = c.calls;
    d.sms = c.sms;
    // Zero leaves the end time unset, so the table cannot express an end at exactly the current
    // moment; that case follows the loop.
    if (c.untilSecs != 0) d.until = now.addSecs(c.untilSecs);
    EXPECT_EQ(validateCallBlockDraft(d, now, c.isNew), QString::fromUtf8(c.key)) << c.pattern << " " << c.untilSecs;
  }
  // An until at the current moment is not after it.
  CallBlockDraft d = quickBlockDraft(QStringLiteral("5551234"), BlockSource::manual);
  d.until = now;
  // The comparison is strict: an end 3600 seconds ahead passes, while one 60 seconds back or equal
  // to now is refused.
  EXPECT_EQ(validateCallBlockDraft(d, now, true), QStringLiteral("app.blocklist.err_until"));
}

TEST(CallBlocks, TheBodyOfANewRule) {
  // Only the outer spaces go: "  +1 555 0100 " is sent as "+1 555 0100", with the inner ones kept.
  CallBlockDraft d = quickBlockDraft(QStringLiteral("  +1 555 0100 "), BlockSource::history);
  d.note = QStringLiteral("  sales calls ");
  d.action = BlockAction::silence;
  d.response = BlockResponse::notInService;
  // A fixed offset of 3600 seconds makes the expected value independent of the machine's zone:
  // 09:30 at one hour ahead is sent as 08:30 UTC.
  d.until = QDateTime(QDate(2027, 3, 1), QTime(9, 30), QTimeZone(3600));
  EXPECT_EQ(newCallBlockBody(d), objectOf(R"({"kind": "number", "pattern": "+1 555 0100", "action": "silence",
      "calls": true, "sms": true, "response": "not_in_service", "note": "sales calls", "source": "history",
      "expires_at": "2027-03-01T08:30:00Z"})"));
  // Hidden numbers: no pattern, never SMS, no expiry key without an until.
  CallBlockDraft hidden = quickBlockDraft(QString(), BlockSource::history);
  // Set against the rule for hidden numbers on purpose: the body must say false whatever the draft
  // holds. The null string above gives the same kind of draft as the word "anonymous".
  hidden.sms = true;
  // An empty note is still sent as an empty string, whereas pattern and expires_at are left out
  // altogether.
  EXPECT_EQ(newCallBlockBody(hidden), objectOf(R"({"kind": "anonymous", "action": "block", "calls": true,
      "sms": false, "response": "rejected", "note": "", "source": "history"})"));
}

TEST(CallBlocks, AStoredRuleIsReadWithItsDefaults) {
  // The id is the only key a stored rule must have. Calls default to on and SMS to off, unlike a
  // quick number draft, which starts with both on.
  const CallBlock bare = CallBlock::fromJson(objectOf(R"({"id": "cb-1"})"));
  EXPECT_EQ(bare.kind, BlockKind::number);
  EXPECT_EQ(bare.pattern, std::nullopt);
  EXPECT_EQ(bare.action, BlockAction::block);
  EXPECT_TRUE(bare.calls);
  EXPECT_FALSE(bare.sms);
  EXPECT_EQ(bare.response, BlockResponse::rejected);
  EXPECT_TRUE(bare.note.isEmpty());
  EXPECT_EQ(bare.expiresAt, std::nullopt);
  EXPECT_TRUE(bare.active);
  EXPECT_EQ(bare.version, 1);
  // The version is 1 both when the key is absent and when it is null, so this flag is what tells a
  // record without the key from one that has it.
  EXPECT_TRUE(bare.unversioned);

  // Values that cannot be used fall back instead of failing the record: null calls reads as true,
  // the text "true" is no boolean and leaves SMS off, a numeric kind becomes number, and an expiry
  // that is not a date is dropped.
  const CallBlock loose = CallBlock::fromJson(objectOf(
      R"({"id": "cb-2", "calls": null, "sms": "true", "version": null, "response": "notInService",
          "expires_at": "soon", "kind": 7, "active": false})"));
  EXPECT_TRUE(loose.calls);
  EXPECT_FALSE(loose.sms);
  EXPECT_EQ(loose.version, 1);
  EXPECT_FALSE(loose.unversioned);  // the key is there
  // The wire spelling is "not_in_service"; the enumerator's own spelling is not recognised and
  // gives the default.
  EXPECT_EQ(loose.response, BlockResponse::rejected);
  EXPECT_EQ(loose.expiresAt, std::nullopt);
  EXPECT_EQ(loose.kind, BlockKind::number);
  EXPECT_FALSE(loose.active);

  EXPECT_EQ(CallBlock::fromJson(objectOf(R"({"id": "cb-3", "response": "not_in_service", "version": 4})")).response,
            BlockResponse::notInService);
  // These do fail the record: an absent or non-text id, a pattern that is not text, a version
  // given as text, and a numeric expiry. Compare the record above, where a null version and an
  // expiry of "soon" were accepted.
  for (const char* bad : {R"({"kind": "number"})", R"({"id": 5})", R"({"id": "x", "pattern": 5})",
                          R"({"id": "x", "version": "2"})", R"({"id": "x", "expires_at": 1})"}) {
    // Caught by hand because the fields of the error are checked as well as its type.
    try {
      (void)CallBlock::fromJson(objectOf(bad));
      ADD_FAILURE() << bad;
    } catch (const CallBlockError& e) {
      // A reading failure carries neither an HTTP status nor a server code, and without a status
      // outdated() answers false, as the next test shows.
      EXPECT_EQ(e.status, std::nullopt) << bad;
      EXPECT_EQ(e.code, std::nullopt) << bad;
    }
  }
}

// A 404 alone is ambiguous, so the code decides: none, or the one for an unknown route, means the
// server lacks the list, while the one for an unknown call block means only that the rule is gone.
// 405 and 501 also count as outdated; a 500 or an error without a status does not.
TEST(CallBlocks, AServerWithoutTheListIsOutdated) {
  struct Case {
    std::optional<int> status;
    std::optional<QString> code;
    bool outdated;
  } cases[] = {{404, std::nullopt, true},
               {404, QStringLiteral("VELK-ROUTE-NOT-FOUND"), true},
               {404, QStringLiteral("VELK-CALL-BLOCK-NOT-FOUND"), false},
               {405, std::nullopt, true},
               {501, std::nullopt, true},
               {500, std::nullopt, false},
               {std::nullopt, std::nullopt, false}};
  // The zero only labels a case without a status in the failure output.
  for (const Case& c : cases)
    EXPECT_EQ(CallBlockError(c.status, c.code, "x").outdated(), c.outdated) << c.status.value_or(0);
}

TEST(CallBlocks, AStoredRuleBecomesADraftAndAChangeBody) {
  const CallBlock stored = CallBlock::fromJson(objectOf(
      R"({"id": "cb-7", "kind": "prefix", "pattern": "+44", "action": "silence", "calls": false, "sms": true,
          "response": "busy", "note": " late ", "expires_at": "2027-05-01T10:00:00Z", "source": "contact",
          "version": 3})"));
  const CallBlockDraft d = draftFromCallBlock(stored);
  EXPECT_EQ(d.kind, BlockKind::prefix);
  EXPECT_EQ(d.pattern, QStringLiteral("+44"));
  EXPECT_EQ(d.action, BlockAction::silence);
  EXPECT_FALSE(d.calls);
  EXPECT_TRUE(d.sms);
  EXPECT_EQ(d.response, BlockResponse::busy);
  ASSERT_TRUE(d.until.has_value());
  EXPECT_EQ(*d.until, *stored.expiresAt);         // the same moment,
  // Comparing QDateTimes compares moments and ignores how they are expressed, so the conversion to
  // local time needs a check of its own.
  EXPECT_EQ(d.until->timeSpec(), Qt::LocalTime);  // shown on the user's clock
  // The expected clock time is computed and not written out, because this test runs in whatever
  // zone the machine has.
  EXPECT_EQ(d.until->time(), stored.expiresAt->toLocalTime().time());
  // The stored source, "contact", is not carried over. The draft says manual, and the change body
  // below leaves the source out.
  EXPECT_EQ(d.source, BlockSource::manual);
  // What a change sends: never kind, pattern or source; the note trimmed.
  EXPECT_EQ(changedCallBlockBody(d), objectOf(R"({"action": "silence", "calls": false, "sms": true,
      "response": "busy", "note": "late", "expires_at": "2027-05-01T10:00:00Z"})"));
  // An until cleared goes out as null, so that the server drops it.
  CallBlockDraft cleared = d;
  cleared.until.reset();
  // A change differs here from a new rule, whose body has no expires_at key when there is no end
  // time.
  const QJsonObject body = changedCallBlockBody(cleared);
  ASSERT_TRUE(body.contains(QStringLiteral("expires_at")));
  EXPECT_TRUE(body.value(QStringLiteral("expires_at")).isNull());
  // An anonymous rule read without a pattern edits with an empty one.
  EXPECT_TRUE(
      draftFromCallBlock(CallBlock::fromJson(objectOf(R"({"id": "a", "kind": "anonymous"})"))).pattern.isEmpty());
}

TEST(CallBlocks, TheTextsOfARulesRow) {
  // Gives back the key followed by "|" and each argument, so the expected strings show both which
  // text was chosen and what was passed to it.
  const BlockText text = [](const QString& key, const QVariantMap& args) {
    QString out = key;
    for (auto it = args.begin(); it != args.end(); ++it) out += QLatin1Char('|') + it.value().toString();
    return out;
  };
  // Formats in UTC to keep the expected day fixed. 03:00 UTC on 2 January is still 1 January in a
  // zone five hours behind.
  const auto date = [](const QDateTime& t) { return t.toUTC().toString(QStringLiteral("yyyy-MM-dd")); };
  // A number rule's title is its bare pattern, a prefix is wrapped in a text, and an anonymous
  // rule has a text of its own. The subtitle joins action, channels, note and end in that order,
  // skipping an empty note or an absent end. The last case has no pattern, so its prefix text
  // receives an empty argument.
  struct Case {
    const char* json;
    const char* title;
    const char* subtitle;
  } cases[] = {
      {R"({"id": "1", "pattern": "+15550100", "calls": true, "sms": true})", "+15550100",
       "app.blocklist.action_block · app.blocklist.channels_both"},
      {R"({"id": "2", "kind": "prefix", "pattern": "+44", "calls": true, "note": "spam"})",
       "app.blocklist.prefix_of|+44", "app.blocklist.action_block · app.blocklist.channels_calls · spam"},
      // Neither calls nor SMS (only a server makes one) reads as SMS.
      {R"({"id": "3", "kind": "anonymous", "action": "silence", "calls": false})", "app.blocklist.kind_anonymous",
       "app.blocklist.action_silence · app.blocklist.channels_sms"},
      {R"({"id": "4", "pattern": "555", "expires_at": "2027-01-02T03:00:00Z"})", "555",
       "app.blocklist.action_block · app.blocklist.channels_calls · app.blocklist.until_text|2027-01-02"},
      // An ended rule says so and not until when.
      {R"({"id": "5", "pattern": "555", "active": false, "expires_at": "2027-01-02T03:00:00Z"})", "555",
       "app.blocklist.action_block · app.blocklist.channels_calls · app.blocklist.ended"},
      {R"({"id": "6", "kind": "prefix"})", "app.blocklist.prefix_of|",
       "app.blocklist.action_block · app.blocklist.channels_calls"},
  };
  for (const Case& c : cases) {
    // Rules go through the JSON reader, so its defaults show in the rows: a case without calls and
    // sms reads as calls only.
    const CallBlock b = CallBlock::fromJson(objectOf(c.json));
    EXPECT_EQ(callBlockTitle(b, text), QString::fromUtf8(c.title)) << c.json;
    EXPECT_EQ(callBlockSubtitle(b, text, date), QString::fromUtf8(c.subtitle)) << c.json;
  }
}
