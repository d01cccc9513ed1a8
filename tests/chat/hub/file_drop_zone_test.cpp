// Files dropped on a view: which items are handed over, and the zone's drag mark.
#include "app/chat/hub/file_drop_zone.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn::chat::hub;

namespace {

// Returns the local URL of a file it has just written. The file object closes when the function
// returns, so the bytes are on disk before a caller uses the URL. The check is an EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value. The directory must
// outlive the URL's use, since QTemporaryDir deletes its contents when destroyed.
QUrl writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  QFile f(dir.filePath(name));
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return QUrl::fromLocalFile(f.fileName());
}

}  // namespace

TEST(FileDrop, OnlyReadableFilesAreHandedOverInTheirOrder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QUrl notes = writeFile(dir, QStringLiteral("notes.txt"), "some notes");
  const QUrl picture = writeFile(dir, QStringLiteral("harbour view.png"), QByteArray(64, 'p'));
  const QUrl empty = writeFile(dir, QStringLiteral("empty.csv"), {});
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
  const QUrl folder = QUrl::fromLocalFile(dir.filePath(QStringLiteral("folder")));
  // Never created, so the URL is well formed and local but has nothing behind it.
  const QUrl missing = QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.txt")));
  const QUrl remote(QStringLiteral("https://example.com/file.txt"));
  struct Case {
    const char* what;
    QList<QUrl> dropped;
    QStringList names;
  };
  const Case cases[] = {
      {"two files", {notes, picture}, {"notes.txt", "harbour view.png"}},
      {"a folder beside a file", {folder, notes}, {"notes.txt"}},
      {"a missing file and an address elsewhere", {missing, remote, picture}, {"harbour view.png"}},
      {"an empty file is still a file", {empty}, {"empty.csv"}},
      {"nothing readable", {folder, missing, remote}, {}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList names;
    for (const DroppedFile& f : readableDroppedFiles(c.dropped)) names.append(f.name);
    // Comparing whole lists checks the order and the number of files as well as their names.
    EXPECT_EQ(names, c.names);
  }
}

TEST(FileDrop, TheMarkFollowsTheDragAndOnlyAReadableDropSaysAnything) {
  QTemporaryDir dir;
  const QUrl notes = writeFile(dir, QStringLiteral("notes.txt"), "some notes");
  // The temporary directory itself serves as the dropped folder.
  const QUrl folder = QUrl::fromLocalFile(dir.path());
  FileDropState zone;
  // Listens from before the first drag, so the counts below cover the whole test.
  QSignalSpy dropped(&zone, &FileDropState::filesDropped);
  EXPECT_FALSE(zone.dragging());
  zone.enter();
  EXPECT_TRUE(zone.dragging());
  zone.leave();  // over and out without a drop
  EXPECT_FALSE(zone.dragging());
  EXPECT_EQ(dropped.count(), 0);

  zone.enter();
  // A drop with nothing readable still ends the drag, but sends no signal.
  zone.drop({folder});
  EXPECT_FALSE(zone.dragging());
  EXPECT_EQ(dropped.count(), 0);
  EXPECT_EQ(zone.handedOver(), 0);

  zone.enter();
  zone.drop({folder, notes});
  EXPECT_FALSE(zone.dragging());
  // Stops the test here on a wrong count, because the next lines index the first signal.
  ASSERT_EQ(dropped.count(), 1);
  // The folder is missing from the URLs and from the names alike, so the two lists match entry for
  // entry.
  EXPECT_EQ(dropped.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{notes});
  EXPECT_EQ(dropped.at(0).at(1).toStringList(), QStringList{"notes.txt"});
  EXPECT_EQ(zone.handedOver(), 1);
}
