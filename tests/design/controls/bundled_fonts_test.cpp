// The bundled fonts: one from App's resources loads in place, a file on disk loads by its path,
// and what is not a font gives no id.
#include "app/design/qml/bundled_fonts.h"

#include <QtCore/QFile>
#include <QtCore/QResource>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFontDatabase>

#include <gtest/gtest.h>

namespace tarn::design {
namespace {

const QString kRegular = QStringLiteral(":/Tarn/IBMPlexSans-Regular.ttf");

struct Added {
  int id = -1;
  ~Added() {
    if (id >= 0) QFontDatabase::removeApplicationFont(id);
  }
};

TEST(BundledFonts, AResourceLoadsInPlaceAndAFileByItsPath) {
  // The build keeps the fonts uncompressed, or each would be unpacked into memory.
  EXPECT_EQ(QResource(kRegular).compressionAlgorithm(), QResource::NoCompression);
  QTemporaryDir dir;
  const QString copy = dir.filePath(QStringLiteral("regular.ttf"));
  ASSERT_TRUE(QFile::copy(kRegular, copy));
  for (const QString& where : {kRegular, copy}) {
    Added font{addBundledFont(where)};
    ASSERT_GE(font.id, 0) << where.toStdString();
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(font.id).contains(QStringLiteral("IBM Plex Sans")))
        << where.toStdString();
  }
}

TEST(BundledFonts, WhatIsNotAFontGivesNoId) {
  QTemporaryDir dir;
  const QString text = dir.filePath(QStringLiteral("not-a-font.ttf"));
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text, not a font");
  }
  for (const QString& where : {QStringLiteral(":/Tarn/missing.ttf"), text, dir.filePath(QStringLiteral("gone.ttf"))})
    EXPECT_LT(addBundledFont(where), 0) << where.toStdString();
}

}  // namespace
}  // namespace tarn::design
