// The share screen's rules: the size text of a tile, the search folding, which chats and
// colleagues are offered and in what order, the tiles of files that cannot be read, and where
// the screen goes afterwards.
#include "app/chat/composer/composer_rules.h"
#include "app/chat/hub/share_sheet_state.h"
#include "tests/chat/hub/room_fixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tarn;
using namespace tarn::chat;
using namespace tarn::chat::hub;
using tarn::chat::test::roomRecord;

namespace {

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

QStringList keysOf(const QList<ShareTargetRow>& rows) {
  QStringList keys;
  for (const ShareTargetRow& r : rows) keys.append(r.key);
  return keys;
}

}  // namespace

TEST(ShareSheet, ShortFileSize) {
  const QLocale en(QLocale::English);
  const QLocale de(QLocale::German);
  const struct {
    qint64 bytes;
    const QLocale& locale;
    const char* text;
  } cases[] = {
      {0, en, "0 KB"},         {1, en, "1 KB"},          {1024, en, "1 KB"},
      {1025, en, "2 KB"},      {1048575, en, "1024 KB"}, {1048576, en, "1.0 MB"},
      {1572864, de, "1,5 MB"}, {10485760, en, "10 MB"},  {15 * 1048576 + 600000, en, "16 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortFileSize(c.bytes, c.locale), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(ShareSheet, TargetsOfferPostableChatsThenColleaguesWithoutAChatFoundWithoutAccents) {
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
  const QList<contacts::DirectoryEntry> people = {
      person("u-ann", "Ann Lee"),
      person("u-me", "Me Myself"),
      person("u-bo", "Bo Ström", "205", "Logística"),
      person("u-al", "Álvaro Núñez", "301", {}, "Engineer"),
      person("u-al", "Álvaro again"),
      person("", "Nobody"),
  };
  const auto title = [](const ChatRoom& r) { return r.name; };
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
    EXPECT_EQ(keysOf(shareTargetRows(rooms, people, "u-me", QString::fromUtf8(c.query), {}, title, text)), c.keys);
  }
  const QList<ShareTargetRow> rows = shareTargetRows(rooms, people, "u-me", {}, {"person:u-al"}, title, text);
  EXPECT_EQ(rows.at(0).subtitle, QStringLiteral("app.msg3s.members|2"));
  EXPECT_EQ(rows.at(1).subtitle, QString());  // a direct chat
  EXPECT_EQ(rows.at(3).subtitle, QStringLiteral("Engineer"));
  EXPECT_EQ(rows.at(4).subtitle, QStringLiteral("app.msg3s.ext|205"));
  EXPECT_TRUE(rows.at(3).picked);
  EXPECT_FALSE(rows.at(4).picked);
}

TEST(ShareSheet, TilesNameFilesThatCannotBeReadAndKeepTheRest) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto write = [&](const QString& name, qint64 size) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    return f.fileName();
  };
  const QString photo = write(QStringLiteral("photo.HEIC"), 10);
  const QString clip = write(QStringLiteral("clip.webm"), 2048);
  const QString notes = write(QStringLiteral("notes.txt"), 0);
  const QString secret = write(QStringLiteral("secret.txt"), 5);
  QFile::setPermissions(secret, QFileDevice::WriteOwner);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
  shell::IncomingShare share;
  share.files = {{photo, "photo.HEIC", ""},
                 {clip, "clip.webm", "video/webm"},
                 {notes, "notes.txt", "text/plain"},
                 {dir.filePath("gone.pdf"), "gone.pdf", "application/pdf"},
                 {dir.filePath("folder"), "folder", ""},
                 {secret, "secret.txt", "text/plain"}};
  const QList<SharePreviewTile> tiles = sharePreviewTiles(share, {1}, QLocale(QLocale::English));
  ASSERT_EQ(tiles.size(), 6);
  const struct {
    const char* kind;
    const char* glyph;
    const char* size;
    bool readable;
    bool problem;
  } want[] = {
      {"image", "image", "1 KB", true, false},
      {"file-attachment", "video", "2 KB", true, true},  // a video type without a known ending
      {"file-attachment", "file", "", true, false},      // empty: no size
      {"file-attachment", "file", "", false, false},
      {"file-attachment", "file", "", false, false},
      {"file-attachment", "file", ::geteuid() == 0 ? "1 KB" : "", ::geteuid() == 0, false},  // root reads anything
  };
  for (int i = 0; i < tiles.size(); ++i) {
    SCOPED_TRACE(tiles.at(i).name.toStdString());
    EXPECT_EQ(tiles.at(i).kind, QString::fromLatin1(want[i].kind));
    EXPECT_EQ(tiles.at(i).glyph, QString::fromLatin1(want[i].glyph));
    EXPECT_EQ(tiles.at(i).sizeText, QString::fromLatin1(want[i].size));
    EXPECT_EQ(tiles.at(i).readable, want[i].readable);
    EXPECT_EQ(tiles.at(i).problem, want[i].problem);
  }
}

TEST(ShareSheet, AfterTheShareOneRoomOpensElseHome) {
  const auto outcome = [](std::optional<QString> room) {
    ShareOutcome o;
    o.roomId = std::move(room);
    return o;
  };
  EXPECT_EQ(routeAfterShare({outcome(QStringLiteral("r1"))}), QStringLiteral("/chat/r1"));
  EXPECT_EQ(routeAfterShare({outcome(QStringLiteral("r1")), outcome(QStringLiteral("r2"))}), QStringLiteral("/home"));
  EXPECT_EQ(routeAfterShare({outcome(std::nullopt)}), QStringLiteral("/home"));  // a person whose room did not open
  EXPECT_EQ(routeAfterShare({}), QStringLiteral("/home"));
}
