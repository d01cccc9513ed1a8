#pragma once
// The bundled fonts as files on disk. A font added from a resource is read into memory and
// copied again per face; one added from a file is mapped by FreeType, which keeps only the
// pages it reads.

#include <QtCore/QString>

namespace tarn::design {

// "<user cache folder>/fonts", or empty when there is no absolute cache folder.
QString fontCacheFolder();

// Path of `name`.ttf in `folder` when a copy of `resource` of the same size is there, else empty.
QString fontCopyPath(const QString& resource, const QString& folder, const QString& name);

// Writes that copy (aside, then renamed); its path, or empty when it cannot be made.
QString writeFontCopy(const QString& resource, const QString& folder, const QString& name);

}  // namespace tarn::design
