#pragma once
// The fonts bundled in App's resources. An uncompressed resource goes to the font database in
// place: FreeType reads the pages it needs from the library's mapping and nothing is copied (a
// font added by its resource path is read into memory whole, and once more for each face).

#include <QtCore/QString>

namespace tarn::design {

// Adds the font at `resource` (or at a file path); its id, or -1 when it does not load.
int addBundledFont(const QString& resource);

}  // namespace tarn::design
