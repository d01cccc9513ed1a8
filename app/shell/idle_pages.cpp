#include "app/shell/idle_pages.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QList>

#include <vector>

namespace tarn::shell {

qint64 releaseIdleLibraryPages() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&releaseIdleLibraryPages), &info) || !info.dli_fname) return 0;
  const QByteArray library = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath().toLocal8Bit();
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  if (library.isEmpty() || !smaps.open(QIODevice::ReadOnly)) return 0;
  struct Range {
    quintptr start = 0, end = 0;
    bool ours = false;
    bool ownPages = false;
    qint64 residentKb = 0;
  };
  std::vector<Range> ranges;
  Range current;
  const auto finish = [&] {
    if (current.ours && !current.ownPages) ranges.push_back(current);
  };
  const auto kilobytes = [](const QByteArray& line) { return line.simplified().split(' ').value(1).toLongLong(); };
  // Read whole: files under /proc report no size.
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    // A mapping's line starts with its range ("start-end"), a field's with "Name:".
    const QByteArray first = line.left(line.indexOf(' '));
    if (first.contains('-') && !first.endsWith(':')) {
      finish();
      current = Range{};
      const QList<QByteArray> f = line.simplified().split(' ');
      if (f.size() < 6) continue;
      const QList<QByteArray> span = f[0].split('-');
      current.start = span.value(0).toULongLong(nullptr, 16);
      current.end = span.value(1).toULongLong(nullptr, 16);
      current.ours = !f[1].contains('w') && f[5] == library;
    } else if (current.ours && (line.startsWith("Anonymous:") || line.startsWith("Private_Dirty:"))) {
      if (kilobytes(line) != 0) current.ownPages = true;
    } else if (current.ours && line.startsWith("Rss:")) {
      current.residentKb = kilobytes(line);
    }
  }
  finish();
  qint64 released = 0;
  for (const Range& r : ranges)
    if (r.end > r.start && madvise(reinterpret_cast<void*>(r.start), r.end - r.start, MADV_DONTNEED) == 0)
      released += r.residentKb * 1024;
  return released;
}

}  // namespace tarn::shell
