// The offline folder: each account's folder is named by a digest of its id, and a wipe deletes
// only a folder that lies directly inside the offline folder.
#include "app/core/accounts/offline_folder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::core;

namespace {

void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}

class OfflineFolderTest : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  QString root() const { return temp.path() + QStringLiteral("/offline"); }
  QString outside() const { return temp.path() + QStringLiteral("/outside"); }
};

}  // namespace

TEST(OfflineFolderName, DigestOfTheAccountId) {
  EXPECT_EQ(offlineFolderName(QStringLiteral("a1")), "7f14e12a979e9c17f093e2be");
  EXPECT_EQ(offlineFolderName(QStringLiteral("a2")), "5c70c477a6eeba5c40a7d23d");
  // An id that looks like a path is only hashed.
  EXPECT_EQ(offlineFolderName(QStringLiteral("../../etc")), "bc3d8db021e3efb86a755820");
}

TEST_F(OfflineFolderTest, AnAccountFolderIsAlwaysADirectChildOfTheRoot) {
  for (const char* id : {"a1", "", "../..", "/etc", "a/../../b", "..", "."}) {
    SCOPED_TRACE(id);
    const auto path = accountOfflineFolder(root(), QString::fromUtf8(id));
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, root() + u'/' + offlineFolderName(QString::fromUtf8(id)));
  }
  EXPECT_FALSE(accountOfflineFolder(QString(), QStringLiteral("a1")));
}

TEST_F(OfflineFolderTest, OnlyDirectChildrenOfTheRootAreInside) {
  ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("/kept")));
  ASSERT_TRUE(QDir().mkpath(outside()));
  ASSERT_TRUE(QFile::link(outside(), root() + QStringLiteral("/link")));
  struct Case {
    QString path;
    bool inside;
  } cases[] = {
      {root() + QStringLiteral("/kept"), true},
      {root() + QStringLiteral("/not-yet"), true},
      {root() + QStringLiteral("/kept/deeper"), false},
      {root(), false},
      {root() + QStringLiteral("/."), false},
      {root() + QStringLiteral("/.."), false},
      {temp.path(), false},
      {outside(), false},
      {root() + QStringLiteral("/../outside"), false},
      {root() + QStringLiteral("/kept/../../outside"), false},
      {root() + QStringLiteral("-sibling/x"), false},
      {root() + QStringLiteral("/link"), false},  // leads out of the folder
      {QString(), false},
      {QStringLiteral("/"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isInsideOfflineRoot(root(), c.path), c.inside) << c.path.toStdString();
  EXPECT_FALSE(isInsideOfflineRoot(QString(), root() + QStringLiteral("/kept")));
}

TEST_F(OfflineFolderTest, AnAccountWipeDeletesItsOwnFolderOnly) {
  const QString mine = *accountOfflineFolder(root(), QStringLiteral("a1"));
  const QString theirs = *accountOfflineFolder(root(), QStringLiteral("a2"));
  touch(mine + QStringLiteral("/0123.bin"));
  touch(mine + QStringLiteral("/media/clip.bin"));
  touch(theirs + QStringLiteral("/4567.bin"));
  touch(root() + QStringLiteral("/loose.bin"));
  touch(outside() + QStringLiteral("/keep.bin"));

  EXPECT_EQ(wipeAccountOfflineFolder(root(), QStringLiteral("a1")), OfflineWipe::removed);
  EXPECT_FALSE(QFileInfo::exists(mine));
  EXPECT_TRUE(QFileInfo::exists(theirs + QStringLiteral("/4567.bin")));
  EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("/loose.bin")));
  EXPECT_EQ(wipeAccountOfflineFolder(root(), QStringLiteral("a1")), OfflineWipe::absent);

  // A path outside the folder, the folder itself or its parent: refused, nothing deleted.
  for (const QString& path : {outside(), root(), temp.path(), root() + QStringLiteral("/../outside")})
    EXPECT_EQ(wipeOfflinePath(root(), path), OfflineWipe::refused) << path.toStdString();
  EXPECT_TRUE(QFileInfo::exists(outside() + QStringLiteral("/keep.bin")));
  EXPECT_TRUE(QFileInfo::exists(theirs));

  // A link inside the folder that leads out is refused too; what it points at stays.
  ASSERT_TRUE(QFile::link(outside(), root() + QStringLiteral("/link")));
  EXPECT_EQ(wipeOfflinePath(root(), root() + QStringLiteral("/link")), OfflineWipe::refused);
  EXPECT_TRUE(QFileInfo::exists(outside() + QStringLiteral("/keep.bin")));
  EXPECT_EQ(wipeAccountOfflineFolder(QString(), QStringLiteral("a2")), OfflineWipe::refused);
}

TEST_F(OfflineFolderTest, TheWholeFolderGoesWhenNoAccountIsLeft) {
  touch(*accountOfflineFolder(root(), QStringLiteral("a1")) + QStringLiteral("/x.bin"));
  touch(outside() + QStringLiteral("/keep.bin"));
  EXPECT_EQ(wipeOfflineFolder(root()), OfflineWipe::removed);
  EXPECT_FALSE(QFileInfo::exists(root()));
  EXPECT_TRUE(QFileInfo::exists(outside() + QStringLiteral("/keep.bin")));
  EXPECT_EQ(wipeOfflineFolder(root()), OfflineWipe::absent);
  EXPECT_EQ(wipeOfflineFolder(QString()), OfflineWipe::refused);
}

TEST(OfflineRoot, NoneUnderTheTestHarness) {
  const QByteArray marker = qgetenv("TARN_TEST_HARNESS");
  qputenv("TARN_TEST_HARNESS", "1");
  EXPECT_TRUE(defaultOfflineRoot().isEmpty());
  qunsetenv("TARN_TEST_HARNESS");
  const QString root = defaultOfflineRoot();
  EXPECT_TRUE(root.endsWith(QLatin1String("/offline"))) << root.toStdString();
  if (!marker.isEmpty()) qputenv("TARN_TEST_HARNESS", marker);
}
