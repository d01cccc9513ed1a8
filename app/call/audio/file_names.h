#pragma once
// Names from a server, a message or the user made into one safe component of a path: it can
// neither leave the target folder nor hold a character that file systems refuse.

#include <QtCore/QString>

namespace tarn::call {

// Never empty: "file" when nothing usable is left.
QString sanitizeFileName(const QString& name);

}  // namespace tarn::call
