// The small rules of the message views, each against a table.
#include "app/chat/message/message_text.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace tarn::chat;

// Every field has a plain value here, so a case passes in only what it is about. The body starts
// empty so that a card or an attachment has no text competing with it in the preview.
ChatMessage message(const QJsonObject& extra) {
  QJsonObject o{{"id", "m1"},
                {"room_id", "r1"},
                {"body", ""},
                {"created_at", "2026-01-01T10:00:00Z"},
                {"seq", 1},
                {"version", 1},
                {"reply_count", 0},
                {"mentions", QJsonArray()},
                {"reactions", QJsonArray()}};
  // insert() replaces the value of a key already there, so {"body", "hi"} takes the place of the
  // empty body, while "deleted_at" is added.
  for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
  return ChatMessage::fromJson(o);
}

TEST(MessagePreview, PicksTheTextFoldsBlanksAndCutsOnWholeCharacters) {
  // Deletion goes before the body: "hi" is still in the message, yet nothing of it may show.
  EXPECT_EQ(messagePreviewText(message({{"body", "hi"}, {"deleted_at", "2026-01-01T10:01:00Z"}})), "");
  EXPECT_EQ(messagePreviewText(message({{"body", "  one \n\n two  "}})), "one two");
  // An encrypted body is not shown as it stands. Without the plaintext as second argument the
  // preview stays empty instead of showing "cipher".
  EXPECT_EQ(messagePreviewText(message({{"body", "cipher"}, {"encrypted", true}})), "");
  EXPECT_EQ(messagePreviewText(message({{"body", "cipher"}, {"encrypted", true}}), QStringLiteral("plain")), "plain");
  // With no plaintext given, an encrypted message falls back to the name of its attachment.
  EXPECT_EQ(messagePreviewText(message(
                {{"encrypted", true},
                 {"attachment",
                  QJsonObject{
                      {"id", "a"}, {"file_name", "x.pdf"}, {"content_type", "application/pdf"}, {"size_bytes", 3}}}})),
            "x.pdf");
  EXPECT_EQ(messagePreviewText(message({{"card", QJsonObject{{"title", "Build"},
                                                             {"version", 1},
                                                             {"buttons", QJsonArray()},
                                                             {"fields", QJsonArray()},
                                                             {"files", QJsonArray()},
                                                             {"images", QJsonArray()}}}})),
            "Build");
  // The limit is 60 with the ellipsis counted in: 60 units pass untouched, 61 become 59 and the
  // ellipsis.
  const QString sixty(60, 'a');
  EXPECT_EQ(messagePreviewText(message({{"body", sixty}})), sixty);
  EXPECT_EQ(messagePreviewText(message({{"body", sixty + "b"}})), QString(59, 'a') + QChar(0x2026));
  // A character outside the BMP (two units) across the cut is left out whole.
  const QString smile = QString::fromUtf8("😀");
  // The 58 letters leave one unit before the ellipsis, and the smile needs two. It is dropped, so
  // the result is 59 units long rather than 60.
  const QString cut = cutPreview(QString(58, 'a') + smile + "tail", 60);
  EXPECT_EQ(cut, QString(58, 'a') + QChar(0x2026));
  // The unit at size() - 2 is the last one before the ellipsis, where half a character would be
  // left.
  EXPECT_FALSE(cut.at(cut.size() - 2).isHighSurrogate());
  // A flag (two regional indicators) is one grapheme: kept whole or not at all.
  const QString flag = QString::fromUtf8("🇨🇭");
  // The flag takes four units, and 59 are free before the ellipsis: 56 + 4 = 60 is one too many,
  // 55 + 4 = 59 just fits.
  EXPECT_EQ(cutPreview(QString(56, 'a') + flag + "xyz", 60), QString(56, 'a') + QChar(0x2026));
  EXPECT_EQ(cutPreview(QString(55, 'a') + flag + "xyz", 60), QString(55, 'a') + flag + QChar(0x2026));
}

TEST(MessageRules, FileSizesCallLengthsPollSharesAndPeriods) {
  // Units change at 1024, not 1000. The small values 1.0 and 5.5 carry a decimal, 10 does not.
  EXPECT_EQ(formatFileSize(1023), "1023 B");
  EXPECT_EQ(formatFileSize(1024), "1.0 KB");
  EXPECT_EQ(formatFileSize(10240), "10 KB");
  EXPECT_EQ(formatFileSize(5 * 1024 * 1024 + 512 * 1024), "5.5 MB");
  // The cast comes first because the product, 2 to the power 41, overflows a 32-bit int. GB is the
  // largest unit, so the number grows and is grouped instead of turning into 2 TB.
  EXPECT_EQ(formatFileSize(qint64(2048) * 1024 * 1024 * 1024), "2,048 GB");
  EXPECT_EQ(formatFileSize(1536, "de"), "1,5 KB");

  // A fixed now keeps the call lengths and poll closings below independent of the clock.
  const QDateTime now = QDateTime::fromString("2026-01-01T10:00:00Z", Qt::ISODate);
  // A null end leaves "ended_at" out, which makes a call still running and measured up to now.
  const auto call = [](const char* start, const char* end) {
    QJsonObject o{{"id", "c"},      {"conference", false}, {"dial", "*1"},  {"participants", QJsonArray()},
                  {"room_id", "r"}, {"started_at", start}, {"video", false}};
    if (end) o.insert("ended_at", end);
    return ChatCall::fromJson(o);
  };
  EXPECT_EQ(callDurationText(call("2026-01-01T09:59:55Z", nullptr), now), "0:05");
  // From 08:57:57 to 10:00:00 is 1 h 2 min 3 s. Once there are hours, the minutes are padded to
  // two digits.
  EXPECT_EQ(callDurationText(call("2026-01-01T08:57:57Z", nullptr), now), "1:02:03");
  EXPECT_EQ(callDurationText(call("2026-01-01T09:47:20Z", nullptr), now), "12:40");
  // An ended call is measured to its end, not to now, which would give an hour. The 9.9 seconds
  // are cut to 9, not rounded to 10.
  EXPECT_EQ(callDurationText(call("2026-01-01T09:00:00Z", "2026-01-01T09:00:09.900Z"), now), "0:09");
  // A start 30 seconds ahead of now gives zero, not a negative length.
  EXPECT_EQ(callDurationText(call("2026-01-01T10:00:30Z", nullptr), now), "0:00");

  // "voters" stays 0 in every poll built here, so the percentages below can only come from the
  // votes of the options.
  const auto poll = [](QList<int> votes, bool closed, const char* closes) {
    QJsonArray options;
    for (int i = 0; i < votes.size(); ++i)
      options.append(
          QJsonObject{{"index", i}, {"text", QString::number(i)}, {"votes", votes[i]}, {"voters", QJsonArray()}});
    QJsonObject o{{"anonymous", false}, {"closed", closed},         {"id", "p"},
                  {"multiple", false},  {"my_votes", QJsonArray()}, {"my_votes_version", 0},
                  {"options", options}, {"question", "q"},          {"voters", 0}};
    if (closes) o.insert("closes_at", closes);
    return ChatPoll::fromJson(o);
  };
  // Each share is rounded by itself, so a poll need not add up to 100: three times 33 is 99, while
  // 1 and 7 of 8 (12.5 and 87.5) give 13 and 88, together 101. Without votes the shares are 0,
  // with no division by zero.
  const struct {
    QList<int> votes;
    QList<int> percents;
  } shares[] = {
      {{0, 0}, {0, 0}}, {{1, 1, 1}, {33, 33, 33}}, {{1, 2}, {33, 67}}, {{1, 1}, {50, 50}}, {{1, 7}, {13, 88}}};
  for (const auto& s : shares) {
    const ChatPoll p = poll(s.votes, false, nullptr);
    for (int i = 0; i < s.votes.size(); ++i) EXPECT_EQ(pollOptionPercent(p, p.options[i]), s.percents[i]);
  }
  EXPECT_TRUE(isPollOpen(poll({1}, false, nullptr), now));
  // Either sign is enough to end a poll: the closed flag although the closing time is a year
  // ahead, and in the next case a past closing time although the flag is false.
  EXPECT_FALSE(isPollOpen(poll({1}, true, "2027-01-01T00:00:00Z"), now));
  EXPECT_FALSE(isPollOpen(poll({1}, false, "2025-12-31T00:00:00Z"), now));
  EXPECT_TRUE(isPollOpen(poll({1}, false, "2026-01-02T00:00:00Z"), now));

  // Only whole multiples of 365 are told in years: 730 is 2, while 400 leaves 35 over and stays in
  // days.
  EXPECT_EQ(retentionPeriodText(365), (PeriodText{"app.chat_ret.period_years", 1}));
  EXPECT_EQ(retentionPeriodText(730), (PeriodText{"app.chat_ret.period_years", 2}));
  EXPECT_EQ(retentionPeriodText(400), (PeriodText{"app.chat_ret.period_days", 400}));
  EXPECT_EQ(retentionPeriodText(30), (PeriodText{"app.chat_ret.period_days", 30}));
}

TEST(MessageRules, TileSizesColoursAndForms) {
  // The width is filled and the height follows the ratio: 1080 * 260 / 1920 = 146.25, so 146.
  EXPECT_EQ(mediaTileSize(1920, 1080, 260), QSize(260, 146));
  // At 260 wide this would be 462 high. The height stops at 320 and the width follows: 320 * 1080
  // / 1920 = 180.
  EXPECT_EQ(mediaTileSize(1080, 1920, 260), QSize(180, 320));
  // At 320 high the width would be 16. It is raised to 160, and the tile no longer has the
  // picture's ratio.
  EXPECT_EQ(mediaTileSize(100, 2000, 260), QSize(160, 320));
  // With the size unknown, or a side of 0 that gives no ratio, the tile is 4:3: 260 * 3 / 4 = 195.
  EXPECT_EQ(mediaTileSize(std::nullopt, std::nullopt, 260), QSize(260, 195));
  EXPECT_EQ(mediaTileSize(0, 100, 260), QSize(260, 195));

  EXPECT_EQ(parseHexColor(QStringLiteral("#1a2B3c")), QColor(0x1a, 0x2b, 0x3c));
  for (const char* bad : {"#12345", "123456", "#1234567", "#12345g", ""})
    EXPECT_FALSE(parseHexColor(QString::fromLatin1(bad))) << bad;
  EXPECT_FALSE(parseHexColor(std::nullopt));

  // Blank options do not count, so these four are only one.
  EXPECT_EQ(validatePollOptions({"a", " ", "", "  "}), "app.chat_collab.poll_err_two");
  EXPECT_EQ(validatePollOptions({"Yes", "yes"}), "app.chat_collab.poll_err_same");
  EXPECT_EQ(validatePollOptions({"a", QString(101, 'b')}), "app.chat_collab.poll_err_long");
  QList<QString> eleven;
  for (int i = 0; i < 11; ++i) eleven << QString::number(i);
  EXPECT_EQ(validatePollOptions(eleven), "app.chat_collab.poll_err_ten");
  QList<QString> kept;
  // No error comes back, and kept receives the options trimmed, without the blank one.
  EXPECT_FALSE(validatePollOptions({" a ", "", "b"}, &kept));
  EXPECT_EQ(kept, (QList<QString>{"a", "b"}));

  // The bounds are in days whatever the unit: 2 years are checked as 730.
  EXPECT_EQ(parseRetentionAmount("2", RetentionUnit::years, 1, 4000), 730);
  // 11 years are 4015 days, far below the upper bound, so years have a limit of their own.
  EXPECT_FALSE(parseRetentionAmount("11", RetentionUnit::years, 1, 100000));
  // Zero is refused even where the lower bound would allow it.
  EXPECT_FALSE(parseRetentionAmount("0", RetentionUnit::days, 0, 100));
  EXPECT_FALSE(parseRetentionAmount("-3", RetentionUnit::days, 0, 100));
  EXPECT_FALSE(parseRetentionAmount("29", RetentionUnit::days, 30, 100));
  // As a bare number 30 lies within 30 to 4000, but 30 years are 10950 days.
  EXPECT_FALSE(parseRetentionAmount("30", RetentionUnit::years, 30, 4000));
  EXPECT_EQ(parseRetentionAmount(" 30 ", RetentionUnit::days, 30, 100), 30);
  EXPECT_FALSE(parseRetentionAmount("3x", RetentionUnit::days, 1, 100));
}

TEST(MessageRules, SwipedRowSettlesOpenOrShut) {
  // Left is negative. 76 is the width that opens to the right, 228 the one to the left. A slow row
  // is judged by how far it was pulled: -100 shuts and -120 opens, with half of 228 being 114. A
  // fast one follows its velocity: -10 at -700 opens, -200 at 600 shuts. A row at 0 stays shut
  // even when flung.
  const struct {
    double offset, velocity, expected;
  } cases[] = {{-100, 0, 0}, {-120, 0, -228}, {-10, -700, -228}, {-200, 600, 0},
               {50, 0, 76},  {20, 700, 76},   {20, 0, 0},        {0, -900, 0}};
  for (const auto& c : cases) EXPECT_EQ(swipeSettle(c.offset, c.velocity, 76, 228), c.expected) << c.offset;
  EXPECT_EQ(swipeSettle(-40, -900, 76, 0), 0);  // nothing behind the row on that side
}

}  // namespace
