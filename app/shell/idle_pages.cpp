#include "app/shell/idle_pages.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QList>

namespace tarn::shell {

std::vector<IdleRange> idleLibraryRanges(const QByteArray& smaps, const QByteArray& library) {
  std::vector<IdleRange> ranges;
  IdleRange current;
  bool ours = false;
  bool ownPages = false;
  const auto finish = [&] {
    if (ours && !ownPages) ranges.push_back(current);
  };
  const auto kilobytes = [](const QByteArray& line) { return line.simplified().split(' ').value(1).toLongLong(); };
  for (const QByteArray& line : smaps.split('\n')) {
    if (line.isEmpty()) continue;
    // A mapping's line starts with its range ("start-end"), a field's with "Name:".
    const QByteArray first = line.left(line.indexOf(' '));
    if (first.contains('-') && !first.endsWith(':')) {
      finish();
      current = IdleRange{};
      ours = ownPages = false;
      const QList<QByteArray> f = line.simplified().split(' ');
      if (f.size() < 6) continue;
      const QList<QByteArray> span = f[0].split('-');
      current.start = span.value(0).toULongLong(nullptr, 16);
      current.end = span.value(1).toULongLong(nullptr, 16);
      ours = !f[1].contains('w') && f[5] == library && current.end > current.start;
    } else if (ours && line.startsWith("Anonymous:")) {
      if (kilobytes(line) != 0) ownPages = true;
    } else if (ours && line.startsWith("Rss:")) {
      current.residentKb = kilobytes(line);
    }
  }
  finish();
  return ranges;
}

qint64 releaseIdleLibraryPages() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&releaseIdleLibraryPages), &info) || !info.dli_fname) return 0;
  const QByteArray library = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath().toLocal8Bit();
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  if (library.isEmpty() || !smaps.open(QIODevice::ReadOnly)) return 0;
  // Read whole: files under /proc report no size.
  qint64 released = 0;
  for (const IdleRange& r : idleLibraryRanges(smaps.readAll(), library))
    if (madvise(reinterpret_cast<void*>(r.start), r.end - r.start, MADV_DONTNEED) == 0) released += r.residentKb * 1024;
  return released;
}

}  // namespace tarn::shell
