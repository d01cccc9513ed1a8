/*
 * Finds read-only library mappings in the process's smaps text and lets the kernel drop their
 * pages. The text is parsed into mappings, a common filter refuses those that are writable or hold
 * anonymous pages, and two choices pick the ranges of the app's library and the loader tables of
 * the others. releaseIdleLibraryPages() joins both lists and adds up the resident size of the
 * ranges the kernel accepted.
 */
#include "app/shell/idle_pages.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QList>

#include <functional>

namespace tarn::shell {

namespace {

struct Mapping {
  IdleRange range;
  QByteArray perms, path;
  quint64 offset = 0;
  bool ownPages = false;
};

// The mappings of an smaps text, each with the fields the choices below read.
std::vector<Mapping> mappingsOf(const QByteArray& smaps) {
  std::vector<Mapping> all;
  // simplified() folds the padding between name and number: "Rss:      1204 kB" gives 1204.
  const auto kilobytes = [](const QByteArray& line) { return line.simplified().split(' ').value(1).toLongLong(); };
  for (const QByteArray& line : smaps.split('\n')) {
    if (line.isEmpty()) continue;
    // A mapping's line starts with its range ("start-end"), a field's with "Name:".
    const QByteArray first = line.left(line.indexOf(' '));
    if (first.contains('-') && !first.endsWith(':')) {
      const QList<QByteArray> f = line.simplified().split(' ');
      const QList<QByteArray> span = f.value(0).split('-');
      Mapping m;
      m.range.start = span.value(0).toULongLong(nullptr, 16);
      m.range.end = span.value(1).toULongLong(nullptr, 16);
      m.perms = f.value(1);
      m.offset = f.value(2).toULongLong(nullptr, 16);
      // Five fields come first: range, permissions, offset, device and inode. An anonymous mapping
      // ends there and keeps an empty path.
      if (f.size() == 6) m.path = f[5];  // a name with a space (or " (deleted)") is no library here
      all.push_back(std::move(m));
    } else if (!all.empty() && line.startsWith("Anonymous:")) {
      if (kilobytes(line) != 0) all.back().ownPages = true;
    } else if (!all.empty() && line.startsWith("Rss:")) {
      all.back().range.residentKb = kilobytes(line);
    }
  }
  return all;
}

std::vector<IdleRange> chosen(const QByteArray& smaps, const std::function<bool(const Mapping&)>& takes) {
  std::vector<IdleRange> ranges;
  // Writable mappings are refused even without anonymous pages: a private write made after smaps
  // was read would be lost with the page.
  for (const Mapping& m : mappingsOf(smaps))
    if (m.range.end > m.range.start && !m.ownPages && !m.perms.contains('w') && takes(m)) ranges.push_back(m.range);
  return ranges;
}

// "/usr/lib/libfoo.so" or "/usr/lib/libfoo.so.6.4.2".
bool isSharedLibrary(const QByteArray& path) {
  if (!path.startsWith('/')) return false;
  const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
  const qsizetype at = name.indexOf(".so");
  // In "libfoo.so" the suffix is found at 6 and ends the name at 9; "libfoo.so.6" has a dot at 9
  // and passes, while "libfoo.sock" has a "c" there and does not.
  return at > 0 && (at + 3 == name.size() || name.at(at + 3) == '.');
}

}  // namespace

std::vector<IdleRange> idleLibraryRanges(const QByteArray& smaps, const QByteArray& library) {
  return chosen(smaps, [&](const Mapping& m) { return m.path == library; });
}

std::vector<IdleRange> loaderTableRanges(const QByteArray& smaps, const QByteArray& exceptLibrary) {
  return chosen(smaps, [&](const Mapping& m) {
    return m.offset == 0 && m.perms == "r--p" && m.path != exceptLibrary && isSharedLibrary(m.path);
  });
}

qint64 releaseIdleLibraryPages() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&releaseIdleLibraryPages), &info) || !info.dli_fname) return 0;
  // The loader may have reached the library through a symbolic link, while smaps names the file
  // itself, so the path is resolved before the two are compared.
  const QByteArray library = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath().toLocal8Bit();
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  if (library.isEmpty() || !smaps.open(QIODevice::ReadOnly)) return 0;
  // Read whole: files under /proc report no size.
  const QByteArray text = smaps.readAll();
  std::vector<IdleRange> ranges = idleLibraryRanges(text, library);
  for (const IdleRange& r : loaderTableRanges(text, library)) ranges.push_back(r);
  qint64 released = 0;
  // A range the kernel refuses adds nothing; an accepted one with 1204 kB resident adds 1232896
  // bytes.
  for (const IdleRange& r : ranges)
    if (madvise(reinterpret_cast<void*>(r.start), r.end - r.start, MADV_DONTNEED) == 0) released += r.residentKb * 1024;
  return released;
}

}  // namespace tarn::shell
