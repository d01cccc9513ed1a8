#pragma once
// What an idle app hands back of App's own library.

#include <QtCore/QtGlobal>

namespace tarn::shell {

// Start-up runs once through much of App's code (every feature's set-up, the first screens);
// those pages stay mapped although an idle app never runs them again. This unmaps from the
// process App's read-only mappings that hold file pages only (code, read-only data, the
// loader's tables): the pages stay in the page cache and come back, without a read from the
// disk, when next used. A mapping with a page of its own (relocated data the loader wrote
// before it made it read-only) is left alone: dropping that page would bring back the file's
// bytes. Returns how many of the unmapped bytes were resident.
qint64 releaseIdleLibraryPages();

}  // namespace tarn::shell
