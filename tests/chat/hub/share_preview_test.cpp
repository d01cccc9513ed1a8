// The share screen's preview: the size text of a tile and the tiles of files that cannot be
// read.
#include "app/chat/hub/share_preview.h"
#include "app/chat/composer/composer_rules.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tarn;
using namespace tarn::chat;
using namespace tarn::chat::hub;

// Below 1048576 bytes the size is in whole KB, rounded up: 1025 bytes give 2 KB and 1048575 give
// 1024 KB. From there on it is in MB with one decimal, and from 10 MB without decimals: 15 *
// 1048576 + 600000 bytes are about 15.57 MB and show as 16 MB.
TEST(SharePreview, ShortFileSize) {
  const QLocale en(QLocale::English);
  // German writes the decimal with a comma, so 1572864 bytes, 1.5 MB, must read 1,5 MB.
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

// Puts six files of different condition into one share and expects six tiles in the same order,
// because a file that cannot be read keeps its tile and is only marked.
TEST(SharePreview, TilesNameFilesThatCannotBeReadAndKeepTheRest) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The file closes when f leaves scope, so its bytes are on disk before the tiles look at its
  // size.
  const auto write = [&](const QString& name, qint64 size) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    return f.fileName();
  };
  // The share gives this file no type and its ending is in capitals, yet an image tile is
  // expected.
  const QString photo = write(QStringLiteral("photo.HEIC"), 10);
  const QString clip = write(QStringLiteral("clip.webm"), 2048);
  const QString notes = write(QStringLiteral("notes.txt"), 0);
  const QString secret = write(QStringLiteral("secret.txt"), 5);
  // Takes the read permission away. Root can still read the file, which is why the last expected
  // row depends on geteuid.
  QFile::setPermissions(secret, QFileDevice::WriteOwner);
  // A folder exists under its path but has no content to send, so it is expected to be unreadable
  // like the file that is gone.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
  shell::IncomingShare share;
  share.files = {{photo, "photo.HEIC", ""},
                 {clip, "clip.webm", "video/webm"},
                 {notes, "notes.txt", "text/plain"},
                 {dir.filePath("gone.pdf"), "gone.pdf", "application/pdf"},
                 {dir.filePath("folder"), "folder", ""},
                 {secret, "secret.txt", "text/plain"}};
  // The set {1} holds the index of a file with a problem, so only the second tile, clip.webm, has
  // problem set.
  const QList<SharePreviewTile> tiles = sharePreviewTiles(share, {1}, QLocale(QLocale::English));
  // The loop below uses the tile's index on the six rows of want, so a larger count must stop the
  // test before it reads past them.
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
