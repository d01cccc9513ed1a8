#pragma once
// The bundled fonts as files on disk. A font added from a resource is read into memory and
// copied again per face; one added from a file is mapped by FreeType, which keeps only the
// pages it reads.

#include <QtCore/QString>

namespace tarn::design {

// "<user cache folder>/fonts", or empty when there is no absolute cache folder.
QString fontCacheFolder();

// Path of `name`.ttf in `folder`, copied from `resource` unless a copy of the same size is
// already there; empty when the copy cannot be made (the caller then uses the resource).
QString cachedFontCopy(const QString& resource, const QString& folder, const QString& name);

}  // namespace tarn::design
