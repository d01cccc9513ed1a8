// An idle app hands back the pages of App's code and read-only data and the other libraries'
// loader tables; what the loader wrote (the relocated tables) stays, and the libraries work on
// as before.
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
  qint64 tablesKb = 0;   // resident in the mapping at the start of the file (the loader's tables)
};

// The library that holds `symbol`, as its mappings name it.
QByteArray libraryOf(const void* symbol) {
  Dl_info info{};
  if (!dladdr(symbol, &info) || !info.dli_fname) return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath().toLocal8Bit();
}

LibraryPages libraryPages(const QByteArray& library) {
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  if (library.isEmpty() || !smaps.open(QIODevice::ReadOnly)) return {};
  LibraryPages pages;
  QByteArray perms, offset;
  bool ours = false;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    const QList<QByteArray> f = line.simplified().split(' ');
    if (f.size() >= 6 && f[0].contains('-') && !f[0].endsWith(':')) {
      ours = f[5] == library;
      perms = f[1];
      offset = f[2];
    } else if (ours && f.size() >= 2 && f[0] == "Rss:") {
      if (perms.contains('x')) pages.codeKb += f[1].toLongLong();
      if (perms == "r--p" && offset.toULongLong(nullptr, 16) == 0) pages.tablesKb += f[1].toLongLong();
    } else if (ours && f.size() >= 2 && f[0] == "Anonymous:" && !perms.contains('w')) {
      pages.writtenKb += f[1].toLongLong();
    }
  }
  return pages;
}

LibraryPages libraryPages() {
  return libraryPages(libraryOf(reinterpret_cast<void*>(&tarn::shell::releaseIdleLibraryPages)));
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

TEST(ShellIdlePages, OtherLibrariesGiveBackTheirLoaderTablesAndStillResolveSymbols) {
  const QByteArray qtCore = libraryOf(reinterpret_cast<void*>(&qVersion));
  ASSERT_FALSE(qtCore.isEmpty());
  // The loader read them when it bound the libraries at start-up.
  const qint64 before = libraryPages(qtCore).tablesKb;
  ASSERT_GT(before, 0);
  tarn::shell::releaseIdleLibraryPages();
  EXPECT_LT(libraryPages(qtCore).tablesKb, before);
  // A lookup reads them again from the page cache, and finds what it found before.
  void* const found = dlsym(RTLD_DEFAULT, "qVersion");
  EXPECT_EQ(found, reinterpret_cast<void*>(&qVersion));
  EXPECT_STREQ(qVersion(), QT_VERSION_STR);
}

// Mappings as the kernel lists them: the library's code and tables, one of them written by the
// loader, its data, and another file's code.
constexpr const char* kSmaps = R"(7f0000000000-7f0000004000 r--p 00000000 fe:01 12 /opt/lib/libApp.so
Rss:                  16 kB
Private_Dirty:         0 kB
Anonymous:             0 kB
7f0000004000-7f0000010000 r-xp 00004000 fe:01 12 /opt/lib/libApp.so
Rss:                  48 kB
Private_Dirty:        40 kB
Anonymous:             0 kB
7f0000010000-7f0000012000 r--p 00010000 fe:01 12 /opt/lib/libApp.so
Rss:                   8 kB
Private_Dirty:         8 kB
Anonymous:             8 kB
7f0000012000-7f0000013000 rw-p 00012000 fe:01 12 /opt/lib/libApp.so
Rss:                   4 kB
Anonymous:             4 kB
7f0000020000-7f0000030000 r-xp 00000000 fe:01 13 /opt/lib/libOther.so
Rss:                  64 kB
Anonymous:             0 kB
7f0000040000-7f0000044000 r--p 00000000 fe:01 14 /usr/lib/libQt6Core.so.6.4.2
Rss:                  12 kB
Anonymous:             0 kB
7f0000044000-7f0000050000 r-xp 00004000 fe:01 14 /usr/lib/libQt6Core.so.6.4.2
Rss:                  20 kB
Anonymous:             0 kB
7f0000050000-7f0000052000 r--p 00010000 fe:01 14 /usr/lib/libQt6Core.so.6.4.2
Rss:                   8 kB
Anonymous:             0 kB
7f0000060000-7f0000062000 r--p 00000000 fe:01 15 /usr/lib/libWritten.so.1
Rss:                   8 kB
Anonymous:             4 kB
7f0000070000-7f0000072000 r--p 00000000 fe:01 16 /usr/share/fonts/Sans.ttf
Rss:                   8 kB
Anonymous:             0 kB
7f0000080000-7f0000082000 r--p 00000000 00:01 17 /memfd:libfake.so (deleted)
Rss:                   8 kB
Anonymous:             0 kB
7f0000090000-7f0000092000 r--p 00000000 fe:01 18 /opt/lib/libsonar.sox
Rss:                   8 kB
Anonymous:             0 kB
7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0                          [stack]
Rss:                  12 kB
Anonymous:            12 kB
)";

TEST(ShellIdlePages, OnlyTheLibrarysReadOnlyMappingsWithoutPagesOfTheProcessAreChosen) {
  using tarn::shell::IdleRange;
  // The code's file pages not yet written back to the disk count as dirty, yet are the file's.
  EXPECT_EQ(tarn::shell::idleLibraryRanges(kSmaps, "/opt/lib/libApp.so"),
            (std::vector<IdleRange>{{0x7f0000000000, 0x7f0000004000, 16}, {0x7f0000004000, 0x7f0000010000, 48}}));
  EXPECT_TRUE(tarn::shell::idleLibraryRanges(kSmaps, "/opt/lib/libNone.so").empty());
  EXPECT_TRUE(tarn::shell::idleLibraryRanges("garbage\n-\nRss: 4 kB\n", "/opt/lib/libApp.so").empty());
}

TEST(ShellIdlePages, OfTheOtherLibrariesOnlyTheTablesAtTheStartOfTheFileAreChosen) {
  using tarn::shell::IdleRange;
  // Not App's own (it gives back more), not code or later read-only data, not a mapping the
  // loader wrote to, not a font, a deleted file or a name that only looks like a library.
  EXPECT_EQ(tarn::shell::loaderTableRanges(kSmaps, "/opt/lib/libApp.so"),
            (std::vector<IdleRange>{{0x7f0000040000, 0x7f0000044000, 12}}));
  EXPECT_TRUE(tarn::shell::loaderTableRanges("garbage\n-\nRss: 4 kB\n", "/opt/lib/libApp.so").empty());
}

}  // namespace
