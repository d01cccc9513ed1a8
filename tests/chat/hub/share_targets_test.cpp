// The share screen's targets: the search folding, and which chats and colleagues are offered
// and in what order.
#include "app/chat/hub/share_targets.h"
#include "tests/chat/hub/room_fixture.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using namespace tarn::chat::hub;
using tarn::chat::test::roomRecord;

namespace {

// Builds a directory entry whose extension is 100 unless given, and whose department and job title
// stay empty. The search and subtitle cases set just the fields they are about.
contacts::DirectoryEntry person(const QString& id, const QString& name, const QString& ext = QStringLiteral("100"),
                                const QString& department = {}, const QString& job = {}) {
  contacts::DirectoryEntry e;
  e.userId = id;
  e.name = name;
  e.extension = ext;
  e.department = department;
  e.jobTitle = job;
  return e;
}

// Reduces rows to their keys, so that one comparison covers which rows are offered and in what
// order.
QStringList keysOf(const QList<ShareTargetRow>& rows) {
  QStringList keys;
  for (const ShareTargetRow& r : rows) keys.append(r.key);
  return keys;
}

}  // namespace

TEST(ShareTargets, OfferPostableChatsThenColleaguesWithoutAChatFoundWithoutAccents) {
  // The input order differs from the expected one, new, dm-ann, old, so the test shows that
  // activity_at decides. The rooms ro, which cannot be posted to, and gone, which is archived,
  // must not appear.
  const QList<ChatRoom> rooms = {
      roomRecord({{"id", "old"}, {"name", "Zoë's team"}, {"activity_at", "2026-01-01T00:00:00Z"}}),
      roomRecord({{"id", "new"}, {"name", "Ops"}, {"activity_at", "2026-03-01T00:00:00Z"}}),
      roomRecord({{"id", "ro"}, {"name", "Announcements"}, {"can_post", false}}),
      roomRecord({{"id", "gone"}, {"name", "Archive"}, {"my_archived_at", "2026-01-02T00:00:00Z"}}),
      roomRecord({{"id", "dm-ann"},
                  {"kind", "direct"},
                  {"name", "Ann"},
                  {"peer_user_id", "u-ann"},
                  {"activity_at", "2026-02-01T00:00:00Z"}}),
      // A direct chat the user archived: its colleague is offered as a person.
      roomRecord({{"id", "dm-bo"},
                  {"kind", "direct"},
                  {"name", "Bo"},
                  {"peer_user_id", "u-bo"},
                  {"my_archived_at", "2026-01-02T00:00:00Z"}}),
  };
  // Only u-al and u-bo remain as people. Ann is covered by her direct chat, u-me is the user, the
  // second u-al repeats an id and the last entry has none. Álvaro comes before Bo because names
  // are compared without accents.
  const QList<contacts::DirectoryEntry> people = {
      person("u-ann", "Ann Lee"),
      person("u-me", "Me Myself"),
      person("u-bo", "Bo Ström", "205", "Logística"),
      person("u-al", "Álvaro Núñez", "301", {}, "Engineer"),
      person("u-al", "Álvaro again"),
      person("", "Nobody"),
  };
  const auto title = [](const ChatRoom& r) { return r.name; };
  // Stands for the translation and returns the key with the value of the first argument, such as
  // app.msg3s.ext|205. It needs at least one argument, since firstKey requires a map that is not
  // empty.
  const auto text = [](const QString& key, const QVariantMap& args) {
    return key + u'|' + args.value(args.firstKey()).toString();
  };
  const struct {
    const char* what;
    const char* query;
    QStringList keys;
  } cases[] = {
      {"everything: newest chat first, then people by folded name",
       "",
       {"room:new", "room:dm-ann", "room:old", "person:u-al", "person:u-bo"}},
      {"only blanks lists everything", "   ", {"room:new", "room:dm-ann", "room:old", "person:u-al", "person:u-bo"}},
      {"a query without accents finds accented names", "zoe", {"room:old"}},
      {"either case", "ALVARO", {"person:u-al"}},
      {"by department", "logistica", {"person:u-bo"}},
      {"by extension", "301", {"person:u-al"}},
      {"a colleague with an offered chat never shows as a person, even when the chat is hidden", "lee", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // For the query lee the result is empty for two reasons: the chat is titled Ann and does not
    // match, and Ann Lee is not offered as a person while that chat is.
    EXPECT_EQ(keysOf(shareTargetRows(rooms, people, "u-me", QString::fromUtf8(c.query), {}, title, text)), c.keys);
  }
  // With an empty query the rows are new, dm-ann, old, u-al and u-bo, which the indexes below
  // refer to.
  const QList<ShareTargetRow> rows = shareTargetRows(rooms, people, "u-me", {}, {"person:u-al"}, title, text);
  EXPECT_EQ(rows.at(0).subtitle, QStringLiteral("app.msg3s.members|2"));
  EXPECT_EQ(rows.at(1).subtitle, QString());  // a direct chat
  EXPECT_EQ(rows.at(3).subtitle, QStringLiteral("Engineer"));
  // Bo has no job title, so the extension is shown. The department Logística can be searched for
  // but does not become the subtitle.
  EXPECT_EQ(rows.at(4).subtitle, QStringLiteral("app.msg3s.ext|205"));
  // The picked mark follows the set of keys passed in, so it is on u-al alone of the two people.
  EXPECT_TRUE(rows.at(3).picked);
  EXPECT_FALSE(rows.at(4).picked);
}
