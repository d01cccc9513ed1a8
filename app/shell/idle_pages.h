#pragma once
// What an idle app hands back of the libraries it runs on.

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <vector>

namespace tarn::shell {

struct IdleRange {
  quintptr start = 0, end = 0;
  qint64 residentKb = 0;
  bool operator==(const IdleRange&) const = default;
};

// The mappings of `library` in a /proc/<pid>/smaps text that are read-only and hold no page of
// the process's own. Only "Anonymous" tells such a page: a file page the page cache has not yet
// written back (a library just built or installed) counts as dirty but is the file's all the same.
std::vector<IdleRange> idleLibraryRanges(const QByteArray& smaps, const QByteArray& library);

// Every other shared library's loader tables in the same text: the read-only mapping at the
// start of its file (its headers, symbols, hash tables and relocation records), when it holds
// no page of the process's own.
std::vector<IdleRange> loaderTableRanges(const QByteArray& smaps, const QByteArray& exceptLibrary);

// Start-up runs once through much of App's code (every feature's set-up, the first screens);
// those pages stay mapped although an idle app never runs them again. And the loader read the
// symbol tables of every library the app links to bind them to each other; only a library
// loaded later reads them again. This unmaps from the process App's read-only mappings that
// hold file pages only (code, read-only data, the loader's tables) and the other libraries'
// loader tables: the pages stay in the page cache and come back, without a read from the disk,
// when next used. A mapping with a page of its own (relocated data the loader wrote before it
// made it read-only) is left alone: dropping that page would bring back the file's bytes.
// Returns how many of the unmapped bytes were resident.
qint64 releaseIdleLibraryPages();

}  // namespace tarn::shell
