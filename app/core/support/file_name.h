#pragma once
// Names from a server, a message or the user made into one safe component of a path: it can
// neither leave the target folder nor hold a character that file systems refuse or that reorders
// what the user reads.

#include <QtCore/QString>

namespace tarn::core {

// The last segment of name (after '/' or '\') with control and direction-override characters and
// :*?"<>| as '_', trimmed; never empty: "file" for nothing, "." or "..".
QString sanitizeFileName(const QString& name);

}  // namespace tarn::core
