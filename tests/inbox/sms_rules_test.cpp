// The SMS rules that need no server: strict records, the error mapping, the body limit, the
// thread's own line and the send body, how MMS parts show and are named.
#include "app/inbox/sms/mms_media.h"
#include "app/inbox/sms/sms_records.h"
#include "app/inbox/sms/sms_repository.h"
#include "app/inbox/sms/sms_segments.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::inbox;

namespace {

QJsonObject message(const QString& direction, const QString& from, const QString& to) {
  return QJsonObject{{"id", "m1"},
                     {"conversation_id", "s-1"},
                     {"direction", direction},
                     {"from", from},
                     {"to", to},
                     {"body", ""},
                     {"kind", "mms"},
                     {"status", "whatever"},
                     {"provider_id", "p"},
                     {"segments", 1},
                     {"media_count", 2},
                     {"created_at", "2026-12-25T10:00:00.000Z"},
                     {"version", 1}};
}

}  // namespace

TEST(SmsRules, ErrorsComeFromTheStatusFirstThenTheCode) {
  struct Case {
    std::optional<int> status;
    std::optional<QString> code;
    SmsSendProblem kind;
  };
  const Case cases[] = {
      {403, "VELK-SMS-BODY-INVALID", SmsSendProblem::forbidden},
      {429, "VELK-SMS-NUMBER-INVALID", SmsSendProblem::busy},
      {422, "VELK-SMS-NUMBER-INVALID", SmsSendProblem::number},
      {422, "VELK-SMS-FROM-NOT-OWNED", SmsSendProblem::from},
      {422, "VELK-SMS-NUMBER-DISABLED", SmsSendProblem::from},
      {422, "VELK-SMS-PROVIDER-DISABLED", SmsSendProblem::from},
      {400, "VELK-SMS-BODY-INVALID", SmsSendProblem::body},
      {400, "VELK-SMS-LINK-TEXT-TOO-LONG", SmsSendProblem::body},
      {422, "VELK-SMS-OTHER", SmsSendProblem::generic},
      {500, std::nullopt, SmsSendProblem::generic},
      {std::nullopt, std::nullopt, SmsSendProblem::generic},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SmsError::fromStatusAndCode(c.status, c.code).kind, c.kind) << c.code.value_or("-").toStdString();
  EXPECT_EQ(toString(SmsSendProblem::from), "SmsSendProblem.from");
  EXPECT_EQ(smsErrorText(SmsSendProblem::from), "app.sms.err.from");
}

TEST(SmsRules, TheBodyLimitCountsCodePoints) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  struct Case {
    const char* name;
    QString text;
    bool within;
  };
  const Case cases[] = {
      {"1600 emoji", emoji.repeated(1600), true},
      {"1601 emoji", emoji.repeated(1601), false},
      {"1600 letters", QString(1600, u'a'), true},
      {"only spaces", QStringLiteral("    "), false},
      {"empty", QString(), false},
      {"spaces around count", QStringLiteral(" ") + QString(1599, u'a'), true},
      {"1599 letters and two spaces", QString(1599, u'a') + QStringLiteral("  "), false},
      {"1601 letters", QString(1601, u'a'), false},
      {"one letter", QStringLiteral("a"), true},
      {"spaces and line breaks", QStringLiteral(" \n\t \r\n"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(smsBodyWithinLimit(c.text), c.within) << c.name;
}

TEST(SmsRules, RecordsAreReadStrictly) {
  const SmsMessage m = SmsMessage::fromJson(message("inbound", "+1555", "+1666"));
  EXPECT_EQ(m.status, "whatever");  // kept, not interpreted
  EXPECT_EQ(m.shownTime().text(), "2026-12-25T10:00:00.000Z");
  QJsonObject missing = message("inbound", "+1555", "+1666");
  missing.remove("provider_id");
  EXPECT_THROW(SmsMessage::fromJson(missing), core::DecodeError);
  QJsonObject wrong = message("inbound", "+1555", "+1666");
  wrong.insert("segments", "two");
  EXPECT_THROW(SmsMessage::fromJson(wrong), core::DecodeError);
  EXPECT_THROW(SmsMediaList::fromJson(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "x"}}}}}), core::DecodeError);

  // The own line: `to` of an inbound newest message, `from` of an outbound one; an unknown
  // direction counts as inbound.
  EXPECT_EQ(smsOwnLine({m}), "+1666");
  EXPECT_EQ(smsOwnLine({SmsMessage::fromJson(message("outbound", "+1777", "+1555"))}), "+1777");
  EXPECT_EQ(smsOwnLine({SmsMessage::fromJson(message("sideways", "+1555", "+1888"))}), "+1888");
  EXPECT_EQ(smsOwnLine({}), std::nullopt);
}

TEST(SmsRules, TheSendBodyWritesEveryKey) {
  EXPECT_EQ(QJsonDocument(SmsSendRequest{"hi", "+1", {}, "+2"}.toJson()).toJson(QJsonDocument::Compact),
            R"({"body":"hi","from":"+1","media_urls":null,"to":"+2"})");
  EXPECT_EQ(QJsonDocument(SmsSendRequest{"", "+1", {"https://m/1"}, "+2"}.toJson()).toJson(QJsonDocument::Compact),
            R"({"body":"","from":"+1","media_urls":["https://m/1"],"to":"+2"})");
}

TEST(SmsRules, SendKeysFollowTheText) {
  SmsSendKeySource keys;
  const QString a = keys.keyFor("+1", "+2", "hi");
  EXPECT_EQ(a.size(), 32);
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(a).hasMatch());
  EXPECT_EQ(keys.keyFor("+1", "+2", "hi"), a);
  // The parts are kept apart: moving a character across the NUL is another text.
  EXPECT_NE(keys.keyFor("+1", "+2h", "i"), a);
  const QString b = keys.keyFor("+1", "+2", "hi");
  EXPECT_NE(b, a);
  keys.reset();
  EXPECT_NE(keys.keyFor("+1", "+2", "hi"), b);
}

TEST(SmsSegments, TheTablesAreThoseOfTheStandard) {
  QFile file(QStringLiteral(TARN_TEST_DATA_DIR "/gsm-7bit/gsm-7bit-alphabet.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  int defaults = 0, extensions = 0;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QList<QByteArray> cols = line.split('\t');
    ASSERT_GE(cols.size(), 3) << line.toStdString();
    const char32_t c = char32_t(cols.at(2).mid(2).toUInt(nullptr, 16));
    const int want = cols.at(0) == "default" ? 1 : 2;
    (want == 1 ? defaults : extensions) += 1;
    EXPECT_EQ(gsmSeptets(c), want) << line.toStdString();
  }
  EXPECT_EQ(defaults, 127);
  EXPECT_EQ(extensions, 10);
  // Lookalikes outside both tables.
  for (char32_t c : {U'ç', U'ł', U'`', U'\t', U'\u00A0', U'\U0001F600', char32_t(0)}) EXPECT_EQ(gsmSeptets(c), 0);
}

TEST(SmsSegments, SegmentsFollowTheAlphabet) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  const QString euro = QString::fromUtf8("\xE2\x82\xAC");
  struct Case {
    const char* name;
    QString text;
    int segments;
  };
  const Case cases[] = {
      {"empty", QString(), 0},
      {"a word", QStringLiteral("Hello"), 1},
      {"160 GSM", QString(160, u'a'), 1},
      {"161 GSM", QString(161, u'a'), 2},
      {"306 GSM", QString(306, u'a'), 2},
      {"307 GSM", QString(307, u'a'), 3},
      {"80 euro signs", euro.repeated(80), 1},
      {"81 euro signs", euro.repeated(81), 2},
      {"form feed is two septets", QString(79, u'a') + QString(81, u'\f'), 2},
      {"Ç capital is GSM", QString::fromUtf8("\xC3\x87").repeated(160), 1},
      {"one ç: UCS-2 at 70", QString::fromUtf8("\xC3\xA7") + QString(69, u'a'), 1},
      {"one ç: UCS-2 at 71", QString::fromUtf8("\xC3\xA7") + QString(70, u'a'), 2},
      {"ł switches too", QString::fromUtf8("\xC5\x82") + QString(134, u'a'), 3},
      {"an emoji is two units", emoji + QString(68, u'a'), 1},
      {"an emoji is two units, 71", emoji + QString(69, u'a'), 2},
      {"1600 emoji", emoji.repeated(1600), 48},
  };
  for (const Case& c : cases) EXPECT_EQ(countSmsSegments(c.text), c.segments) << c.name;
}

TEST(SmsSegments, TheInfoLineShowsSegmentsThenTheCounter) {
  struct Case {
    const char* name;
    QString text;
    QList<SmsInfoPart> parts;
  };
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  const Case cases[] = {
      {"short", QStringLiteral("See you"), {}},
      {"200 GSM", QString(200, u'a'), {{"app.convo.sms_segments", 2, 0}}},
      {"1439", QString(1439, u'a'), {{"app.convo.sms_segments", 10, 0}}},
      {"1500", QString(1500, u'a'), {{"app.convo.sms_segments", 10, 0}, {"app.sms.counter", 1500, 1600}}},
      // The counter counts code points, the segments UTF-16 units.
      {"1440 emoji", emoji.repeated(1440), {{"app.convo.sms_segments", 43, 0}, {"app.sms.counter", 1440, 1600}}},
  };
  for (const Case& c : cases) EXPECT_EQ(smsInfoLine(c.text), c.parts) << c.name;
}

TEST(MmsMedia, PartsShowByTypeAndSize) {
  struct Case {
    const char* type;
    qint64 size;
    const char* kind;
  };
  const Case cases[] = {
      {"image/png", 1000, "image"},      {"IMAGE/JPEG", 5242880, "image"},
      {"image/png", 6000000, "file"},    {"image/heic", 1000, "file"},
      {"video/mp4", 1000, "video"},      {"audio/amr", 1000, "audio"},
      {"application/pdf", 1000, "file"}, {"", 0, "file"},
  };
  for (const Case& c : cases) {
    SmsMediaPart p;
    p.contentType = QString::fromLatin1(c.type);
    p.sizeBytes = c.size;
    EXPECT_EQ(mmsPartKind(p), QLatin1String(c.kind)) << c.type << " " << c.size;
  }
}

TEST(MmsMedia, FileNamesTakeTheSubtypesExtension) {
  struct Case {
    qint64 position;
    const char* type;
    const char* name;
  };
  const Case cases[] = {
      {0, "image/JPEG", "mms-1.jpg"},      {2, "audio/x-wav", "mms-3.wav"},
      {0, "audio/basic", "mms-1.wav"},     {1, "audio/mpeg", "mms-2.mp3"},
      {0, "video/quicktime", "mms-1.bin"}, {0, "audio/amr", "mms-1.amr"},
      {0, "application/pdf", "mms-1.pdf"}, {0, "text/../../x", "mms-1.x"},
      {0, "weird", "mms-1.weird"},         {0, "application/x-velk-unknown", "mms-1.bin"},
  };
  for (const Case& c : cases) {
    SmsMediaPart p;
    p.position = c.position;
    p.contentType = QString::fromLatin1(c.type);
    EXPECT_EQ(mmsFileName(p), QLatin1String(c.name)) << c.type;
  }
}

TEST(MmsMedia, ClockDurationsRoundToSeconds) {
  EXPECT_EQ(formatClockDuration(0), "0:00");
  EXPECT_EQ(formatClockDuration(65000), "1:05");
  EXPECT_EQ(formatClockDuration(59600), "1:00");
  EXPECT_EQ(formatClockDuration(600000), "10:00");
  EXPECT_EQ(formatClockDuration(-5), "0:00");
}
