// Messages taken by AI agents: the record's strict reading, the local time of a row, and what a
// row shows for each kind of caller and call-back number.
#include "app/core/history/agent_messages.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace tarn::recents;

namespace {

// Parse errors are not reported: malformed text gives a null document and so an empty object. A
// mistyped literal therefore reaches the reader as a record without keys.
QJsonObject parsed(const char* json) { return QJsonDocument::fromJson(json).object(); }

AgentMessage message(const char* json) { return AgentMessage::fromJson(parsed(json)); }

// The process's time zone for one test; the one before comes back after it.
class TimeZoneScope {
 public:
  // tzset follows each change of TZ so that the C library's time functions take up the new zone.
  // The setting belongs to the whole process, so the object has to live for as long as the test
  // formats times.
  explicit TimeZoneScope(const char* tz) {
    // The old value is copied into a string because the pointer from getenv need not survive the
    // setenv below.
    if (const char* before = std::getenv("TZ")) before_ = before;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~TimeZoneScope() {
    // A variable that was not set is removed again, since an unset TZ means the system's default
    // zone and a set but empty one does not.
    if (before_)
      ::setenv("TZ", before_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  // Empty when TZ was not set at construction, which the destructor tells apart from a set value.
  std::optional<std::string> before_;
};

// Takes the place of the translation lookup. A key it does not know comes back unchanged, so an
// unexpected one is visible in the failed comparison.
QString texts(const QString& key, const QVariantMap& args) {
  if (key == u"app.agentmsg.unknown_caller") return QStringLiteral("Unknown caller");
  if (key == u"app.agentmsg.callback")
    return QStringLiteral("Call back on ") + args.value(QStringLiteral("number")).toString();
  return key;
}

}  // namespace

TEST(AgentMessages, ARecordNeedsItsFourKeysAndEveryValueOfItsKind) {
  // An optional key may be null, as caller_name is here, and then reads as no value. A value of
  // the wrong type is refused instead, as the list further down shows.
  const AgentMessage m = message(
      R"({"id": "m1", "call_id": "c1", "message": "Call me", "created_at": "2025-01-02T23:30:00Z",
          "caller_name": null, "extension_number": "201", "read_at": "2025-01-03T08:00:00Z"})");
  EXPECT_EQ(m.id, QStringLiteral("m1"));
  EXPECT_EQ(m.callerName, std::nullopt);
  EXPECT_EQ(m.extensionNumber, std::optional<QString>(QStringLiteral("201")));
  EXPECT_FALSE(m.unread());
  // Only the four required keys are given; without read_at the message counts as unread.
  EXPECT_TRUE(
      message(R"({"id": "m1", "call_id": "c1", "message": "x", "created_at": "2025-01-02T23:30:00Z"})").unread());

  // The first four each leave out one required key. The fifth has a created_at that is text but
  // not a date, and the last two give an optional key a number where text is expected.
  for (
      const char* bad : {
          R"({"call_id": "c1", "message": "x", "created_at": "2025-01-02T23:30:00Z"})",
          R"({"id": "m1", "message": "x", "created_at": "2025-01-02T23:30:00Z"})",
          R"({"id": "m1", "call_id": "c1", "created_at": "2025-01-02T23:30:00Z"})",
          R"({"id": "m1", "call_id": "c1", "message": "x"})",
          R"({"id": "m1", "call_id": "c1", "message": "x", "created_at": "yesterday"})",
          R"({"id": "m1", "call_id": "c1", "message": "x", "created_at": "2025-01-02T23:30:00Z", "read_at": 5})",
          R"({"id": "m1", "call_id": "c1", "message": "x", "created_at": "2025-01-02T23:30:00Z", "caller_number": 555})",
      })
    EXPECT_THROW(message(bad), tarn::core::DecodeError) << bad;
  // One such item fails the page it is on.
  EXPECT_THROW(tarn::core::CursorPage<AgentMessage>::fromJson(parsed(
                   R"({"items": [{"id": "m1", "call_id": "c1", "message": "x", "created_at": "2025-01-02T23:30:00Z"},
                                 {"id": "m2", "call_id": "c2", "created_at": "2025-01-02T23:30:00Z"}],
                       "next_cursor": null})")),
               tarn::core::DecodeError);
}

TEST(AgentMessages, TimesAreShownInLocalTimeOnATwentyFourHourClock) {
  // POSIX zone strings count westward, so the minus sign puts local time three hours ahead of UTC.
  const TimeZoneScope threeAhead("UTC-3");
  // 23:30 plus three hours is 02:30 on the next day, so both the date and the hour have to come
  // from local time.
  EXPECT_EQ(formatLocalDateTime(QDateTime::fromString(QStringLiteral("2025-01-02T23:30:00Z"), Qt::ISODate)),
            QStringLiteral("2025-01-03 02:30"));
  // 04:05 becomes 07:05 on the same date, with the leading zeros of month, day and hour kept.
  EXPECT_EQ(formatLocalDateTime(QDateTime::fromString(QStringLiteral("2025-03-09T04:05:00Z"), Qt::ISODate)),
            QStringLiteral("2025-03-09 07:05"));
}

TEST(AgentMessages, ARowIsNamedMarkedWhileUnreadAndListsItsLines) {
  // With UTC as local time, the 23:30 of created_at appears unshifted in every expected subtitle.
  const TimeZoneScope utc("UTC");
  // A case's json holds only the keys that vary; the loop adds the required four before the record
  // is read.
  struct Case {
    const char* json;
    const char* title;
    const char* subtitle;
  } cases[] = {
      // A name wins over a number; a bullet follows while unread.
      {R"({"caller_name": "Rita Moss", "caller_number": "+15550142"})", "Rita Moss  \u2022",
       "Call me\n2025-01-02 23:30"},
      {R"({"caller_name": "", "caller_number": "+15550142", "read_at": "2025-01-03T08:00:00Z"})", "+15550142",
       "Call me\n2025-01-02 23:30"},
      {R"({"caller_name": "", "caller_number": null})", "Unknown caller  \u2022", "Call me\n2025-01-02 23:30"},
      // The call-back line only for a number that is not empty.
      {R"({"caller_name": "Ann", "callback_number": "+15550199"})", "Ann  \u2022",
       "Call me\nCall back on +15550199\n2025-01-02 23:30"},
      {R"({"caller_name": "Ann", "callback_number": ""})", "Ann  \u2022", "Call me\n2025-01-02 23:30"},
  };
  for (const Case& c : cases) {
    // insert replaces a key that is already there, so a case cannot bring its own id, call_id,
    // message or created_at.
    QJsonObject o = parsed(c.json);
    o.insert(QStringLiteral("id"), QStringLiteral("m1"));
    o.insert(QStringLiteral("call_id"), QStringLiteral("c1"));
    o.insert(QStringLiteral("message"), QStringLiteral("Call me"));
    o.insert(QStringLiteral("created_at"), QStringLiteral("2025-01-02T23:30:00Z"));
    const AgentMessageRowView row = agentMessageRowView(AgentMessage::fromJson(o), texts);
    EXPECT_EQ(row.title, QString::fromUtf8(c.title)) << c.json;
    EXPECT_EQ(row.subtitle, QString::fromUtf8(c.subtitle)) << c.json;
    // A case that has read_at at all gives it a date, so the presence of the key is enough to tell
    // a read message from an unread one.
    EXPECT_EQ(row.unread, !o.contains(QStringLiteral("read_at"))) << c.json;
  }
}
