// Voicemail messages as the calls list reads them: the record's keys, the caller's name and the
// menu of a message by its folder.
#include "app/voicemail/public/voicemail.h"

#include "app/core/http/cursor_page.h"
#include "app/recents/caller_names.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::voicemail;
using tarn::recents::buildNameByNumberIndex;
using tarn::recents::CallerNameIndex;
using tarn::recents::lookupNameByNumber;

namespace {
VoicemailMessage message(const char* json) {
  return VoicemailMessage::fromJson(QJsonDocument::fromJson(json).object());
}
QStringList valuesOf(const QList<VoicemailChoice>& choices) {
  QStringList out;
  for (const VoicemailChoice& c : choices) out.append(c.value);
  return out;
}
}  // namespace

TEST(VoicemailMessages, RecordKeys) {
  const VoicemailMessage m = message(
      R"({"id":"vm-1","folder":"new","received_at":"2026-12-01T08:41:00Z","caller_name":null,"caller_number":"204",
          "duration_ms":42000.7,"urgent":true,"call_id":"cdr-1"})");
  EXPECT_EQ(m.id, QStringLiteral("vm-1"));
  EXPECT_EQ(m.callerName, QString());
  EXPECT_EQ(m.durationMs, 42000);
  EXPECT_TRUE(m.urgent);
  EXPECT_EQ(m.callId, QStringLiteral("cdr-1"));
  EXPECT_EQ(m.receivedAt, QDateTime(QDate(2026, 12, 1), QTime(8, 41), Qt::UTC));

  for (const char* bad :
       {R"({"folder":"new","received_at":"2026-12-01T08:41:00Z"})",
        R"({"id":"v","received_at":"2026-12-01T08:41:00Z"})", R"({"id":"v","folder":"new","received_at":"yesterday"})",
        R"({"id":"v","folder":"new","received_at":"2026-12-01T08:41:00Z","urgent":"yes"})",
        R"({"id":"v","folder":"new","received_at":"2026-12-01T08:41:00Z","duration_ms":"12"})",
        R"({"id":"v","folder":"new","received_at":"2026-12-01T08:41:00Z","caller_number":204})"})
    EXPECT_THROW(message(bad), tarn::core::DecodeError) << bad;
}

TEST(VoicemailMessages, CallerNameAndMenu) {
  const auto colleague = [](const QString& n) { return n == u"204" ? QString::fromUtf8("Inès Moreau") : QString(); };
  const CallerNameIndex index = buildNameByNumberIndex({{"44 000 20 20", "Dana Delivery"}, {"204", "Not a colleague"}});
  const NameLookup books = [&index](const QString& n) { return lookupNameByNumber(index, n); };
  struct Case {
    const char* json;
    const char* name;
    QStringList choices;
  } cases[] = {
      {R"({"id":"a","folder":"new","received_at":"2026-12-01T08:41:00Z","caller_name":" Oliver ","caller_number":"204"})",
       "Oliver",
       {"call", "old", "saved", "transcript", "delete"}},
      // A colleague's extension gives the colleague's name alone.
      {R"({"id":"b","folder":"saved","received_at":"2026-12-01T08:41:00Z","caller_number":"204"})",
       "Inès Moreau",
       {"call", "old", "new", "transcript", "delete"}},
      // A number the books know gives the book's name; one they do not, the formatted number.
      {R"({"id":"d","folder":"old","received_at":"2026-12-01T08:41:00Z","caller_number":"+41440002020"})",
       "Dana Delivery",
       {"call", "saved", "new", "transcript", "delete"}},
      {R"({"id":"e","folder":"old","received_at":"2026-12-01T08:41:00Z","caller_number":"+41440003030"})",
       "+41 44 000 30 30",
       {"call", "saved", "new", "transcript", "delete"}},
      // Neither name nor number: unknown, and no call back.
      {R"({"id":"c","folder":"old","received_at":"2026-12-01T08:41:00Z"})",
       "Unknown",
       {"saved", "new", "transcript", "delete"}},
  };
  for (const Case& c : cases) {
    const VoicemailMessage m = message(c.json);
    EXPECT_EQ(voicemailCallerName(m, colleague, QStringLiteral("Unknown"), books), QString::fromUtf8(c.name)) << c.json;
    EXPECT_EQ(valuesOf(voicemailMenuChoices(m)), c.choices) << c.json;
  }
  const QList<VoicemailChoice> keys =
      voicemailMenuChoices(message(R"({"id":"x","folder":"new","received_at":"2026-12-01T08:41:00Z"})"));
  EXPECT_EQ(keys.first().key, QStringLiteral("calls-vm-listened-x"));
  EXPECT_TRUE(keys.last().destructive);
  EXPECT_EQ(keys.last().key, QStringLiteral("calls-vm-delete-x"));
}

TEST(VoicemailMessages, ATranscriptBecomesOneShortLineForItsRow) {
  EXPECT_EQ(voicemailSnippet(
                {QStringLiteral("  Hello,  this\tis Oliver. "), QStringLiteral(""), QStringLiteral("Call\nme back.")}),
            std::optional<QString>(QStringLiteral("Hello, this is Oliver. Call me back.")));
  EXPECT_EQ(voicemailSnippet({QStringLiteral("  "), QString()}), std::nullopt);
  EXPECT_EQ(voicemailSnippet({}), std::nullopt);
  // 70 characters stay whole; 71 are cut at the last space when it lies beyond index 35.
  const QString seventy = QString(30, u'a') + u' ' + QString(39, u'b');
  ASSERT_EQ(seventy.size(), 70);
  EXPECT_EQ(voicemailSnippet({seventy}), std::optional<QString>(seventy));
  const QString late = QString(40, u'a') + u' ' + QString(30, u'b');
  EXPECT_EQ(voicemailSnippet({late}), std::optional<QString>(QString(40, u'a') + QStringLiteral("\u2026")));
  // A space at index 35 or before is not a place to cut: the first 70 characters stay.
  const QString early = QString(35, u'a') + u' ' + QString(40, u'b');
  EXPECT_EQ(voicemailSnippet({early}),
            std::optional<QString>(QString(35, u'a') + u' ' + QString(34, u'b') + QStringLiteral("\u2026")));
  const QString unbroken(80, u'x');
  EXPECT_EQ(voicemailSnippet({unbroken}), std::optional<QString>(QString(70, u'x') + QStringLiteral("\u2026")));
}
