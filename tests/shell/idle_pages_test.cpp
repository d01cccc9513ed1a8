// An idle app hands back the pages of App's code and read-only data; what the loader wrote
// (the relocated tables) stays, and the library works on as before.
#include "app/shell/idle_pages.h"
#include "app/design/qml/theme_objects.h"
#include "app/shell/app_entry.h"

#include <dlfcn.h>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>

#include <gtest/gtest.h>

namespace {

struct LibraryPages {
  qint64 codeKb = 0;     // resident in the executable mappings
  qint64 writtenKb = 0;  // pages the loader wrote, in the read-only mappings
};

LibraryPages libraryPages() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&tarn::shell::releaseIdleLibraryPages), &info)) return {};
  const QByteArray library = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath().toLocal8Bit();
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  if (!smaps.open(QIODevice::ReadOnly)) return {};
  LibraryPages pages;
  QByteArray perms;
  bool ours = false;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    const QList<QByteArray> f = line.simplified().split(' ');
    if (f.size() >= 6 && f[0].contains('-') && !f[0].endsWith(':')) {
      ours = f[5] == library;
      perms = f[1];
    } else if (ours && f.size() >= 2 && f[0] == "Rss:" && perms.contains('x')) {
      pages.codeKb += f[1].toLongLong();
    } else if (ours && f.size() >= 2 && f[0] == "Anonymous:" && !perms.contains('w')) {
      pages.writtenKb += f[1].toLongLong();
    }
  }
  return pages;
}

TEST(ShellIdlePages, TheLibrarysCodeLeavesTheResidentSetAndWhatTheLoaderWroteStays) {
  // Run some of App first, so its code is resident.
  EXPECT_TRUE(tarn::shell::parseLaunchArguments({QStringLiteral("--autostart")}).autostart);
  const LibraryPages before = libraryPages();
  ASSERT_GT(before.codeKb, 0) << "App's mappings were not found";
  const qint64 released = tarn::shell::releaseIdleLibraryPages();
  const LibraryPages after = libraryPages();
  EXPECT_GT(released, 0);
  EXPECT_LT(after.codeKb, before.codeKb);
  EXPECT_EQ(after.writtenKb, before.writtenKb);
  // The code comes back when run, and the relocated tables (virtual calls, meta-objects) hold.
  const tarn::shell::LaunchRequest request =
      tarn::shell::parseLaunchArguments({QStringLiteral("--autostart"), QStringLiteral("notes.txt")});
  EXPECT_TRUE(request.autostart);
  EXPECT_EQ(request.shareItems, QStringList{QStringLiteral("notes.txt")});
  const QObject& tokens = tarn::design::TarnTokensQml::instance();
  EXPECT_STREQ(tokens.metaObject()->className(), "tarn::design::TarnTokensQml");
  EXPECT_TRUE(tokens.inherits("QObject"));
}

}  // namespace
