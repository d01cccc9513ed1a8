// The bundled fonts copied to disk: a whole copy that loads, a short one neither used nor kept,
// and no copy (so the resource is used) where the folder cannot be written.
#include "app/design/qml/font_cache.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFontDatabase>

#include <gtest/gtest.h>

namespace tarn::design {
namespace {

const QString kResource = QStringLiteral(":/Tarn/IBMPlexSans-Regular.ttf");

QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FontCache, CopiesTheResourceWholeAndTheCopyLoads) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("cache/fonts"));
  EXPECT_TRUE(fontCopyPath(kResource, folder, QStringLiteral("IBMPlexSans-Regular")).isEmpty());
  const QString path = writeFontCopy(kResource, folder, QStringLiteral("IBMPlexSans-Regular"));
  ASSERT_FALSE(path.isEmpty());
  EXPECT_EQ(fontCopyPath(kResource, folder, QStringLiteral("IBMPlexSans-Regular")), path);
  EXPECT_EQ(bytesOf(path), bytesOf(kResource));
  const int id = QFontDatabase::addApplicationFont(path);
  ASSERT_GE(id, 0);
  EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("IBM Plex Sans")));
  QFontDatabase::removeApplicationFont(id);
}

TEST(FontCache, AShortCopyIsNotUsedAndIsReplaced) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("IBMPlexSans-Regular.ttf"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytesOf(kResource).left(1000));
  }
  EXPECT_TRUE(fontCopyPath(kResource, dir.path(), QStringLiteral("IBMPlexSans-Regular")).isEmpty());
  EXPECT_EQ(writeFontCopy(kResource, dir.path(), QStringLiteral("IBMPlexSans-Regular")), path);
  EXPECT_EQ(bytesOf(path), bytesOf(kResource));
}

TEST(FontCache, NoCopyWhereItCannotBeMade) {
  QTemporaryDir dir;
  // A file where the folder should be: nothing can be created under it.
  const QString blocked = dir.filePath(QStringLiteral("blocked"));
  {
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_TRUE(writeFontCopy(kResource, blocked + QStringLiteral("/fonts"), QStringLiteral("x")).isEmpty());
  EXPECT_TRUE(writeFontCopy(kResource, QString(), QStringLiteral("x")).isEmpty());
  EXPECT_TRUE(fontCopyPath(kResource, QString(), QStringLiteral("x")).isEmpty());
  EXPECT_TRUE(writeFontCopy(QStringLiteral(":/Tarn/missing.ttf"), dir.path(), QStringLiteral("missing")).isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.ttf"))));
}

}  // namespace
}  // namespace tarn::design
