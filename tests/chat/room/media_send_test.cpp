// The media send preview's items: which one is shown after a removal or an addition, and which
// names are videos; the size of a local attachment.
#include "app/chat/room/media_send.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tarn::chat {
namespace {

TEST(MediaSend, TheShownItemAfterARemoval) {
  struct Case {
    int count, selected, removed, expected;
  };
  const QList<Case> cases{
      {3, 2, 2, 1},  // the selected last one goes: the new last
      {3, 0, 2, 0},  // another one goes: the same item
      {3, 2, 0, 1},  // one before it goes: the same item, one place on
      {3, 1, 1, 1},  // the selected middle one goes: the next takes its place
      {1, 0, 0, 0},  // the only one goes: none left
  };
  for (const Case& c : cases)
    EXPECT_EQ(selectionAfterRemove(c.count, c.selected, c.removed), c.expected)
        << c.count << " " << c.selected << " " << c.removed;
}

TEST(MediaSend, AnAttachmentsSizeIsItsLengthOrZeroWhenItCannotBeRead) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("note.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(1234, 'x'));
  file.close();
  EXPECT_EQ(attachmentFileSize(path), 1234);
  EXPECT_EQ(attachmentFileSize(dir.filePath(QStringLiteral("missing.txt"))), 0);
  EXPECT_EQ(attachmentFileSize(dir.path()), 0);  // a folder is no file
  ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions()));
  if (!QFileInfo(path).isReadable()) {  // root reads anything
    EXPECT_EQ(attachmentFileSize(path), 0);
  }
}

TEST(MediaSend, AddingShowsTheFirstNewItemAndRemovingKeepsOneShown) {
  MediaSendState media;
  const auto file = [](const char* name) { return QUrl::fromLocalFile(QStringLiteral("/tmp/") + QLatin1String(name)); };
  media.begin({file("a.jpg"), file("b.png"), QUrl(QStringLiteral("https://example.com/c.jpg"))});
  EXPECT_EQ(media.count(), 2);  // only local files
  EXPECT_EQ(media.selected(), 0);
  media.add({file("c.mov"), file("d.JPG"), file("e.webp")});
  EXPECT_EQ(media.count(), 5);
  EXPECT_EQ(media.selected(), 2);
  EXPECT_TRUE(media.selectedIsVideo());
  media.select(4);
  media.remove(4);
  EXPECT_EQ(media.selected(), 3);
  EXPECT_EQ(media.selectedName(), "d.JPG");
  // Each tile's key stays with its file: a removal moves no key onto another file.
  const QString keyOfD = media.items().at(3).key;
  media.remove(1);
  EXPECT_EQ(media.items().at(2).key, keyOfD);
  EXPECT_EQ(media.items().at(2).name, "d.JPG");
  EXPECT_EQ(media.selectedName(), "d.JPG");
  media.add({file("f.png")});
  EXPECT_NE(media.items().at(3).key, media.items().at(2).key);
  for (const QString& k : {media.items().at(0).key, media.items().at(1).key, media.items().at(2).key})
    EXPECT_NE(media.items().at(3).key, k);
  media.remove(3);
  for (int i = 0; i < 3; ++i) media.remove(0);
  EXPECT_EQ(media.count(), 0);
  EXPECT_EQ(media.selected(), 0);
  media.remove(0);  // nothing left: nothing happens
  EXPECT_EQ(media.count(), 0);
}

TEST(MediaSend, VideosByTheirNamesEnding) {
  for (const char* name : {"a.mp4", "b.MOV", "c.m4v", "d.webm", "x.y.mp4"}) EXPECT_TRUE(isVideoFileName(name)) << name;
  for (const char* name : {"a.jpg", "mp4", "b.mp4.png", "c.", "d.avi"}) EXPECT_FALSE(isVideoFileName(name)) << name;
}

}  // namespace
}  // namespace tarn::chat
