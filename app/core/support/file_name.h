#pragma once
// Names from a server, a message or the user made into one safe component of a path: it can
// neither leave the target folder nor hold a character that file systems refuse or that reorders
// what the user reads.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace tarn::core {

// The last segment of name (after '/' or '\') with control and direction-override characters and
// :*?"<>| as '_', trimmed; never empty: "file" for nothing, "." or "..".
QString sanitizeFileName(const QString& name);

// At most this many UTF-8 bytes in a name writeNewFile makes (file systems allow 255), with room
// for the copy number.
inline constexpr qsizetype kMaxSavedNameBytes = 200;

// sanitizeFileName(name) cut to kMaxSavedNameBytes, its extension (up to 16 units) kept.
QString savedFileName(const QString& name);

// Writes bytes into a new file in folder (made if missing): savedFileName(name), or
// "stem (n).ext" while that name is taken. Each name is created exclusively, so no file is ever
// replaced, not even one made meanwhile. The path, or none: the folder cannot be written, every
// number up to 9,999 is taken, or the write fails (the partial file is removed).
std::optional<QString> writeNewFile(const QString& folder, const QString& name, const QByteArray& bytes);

// As writeNewFile, but no reader ever sees a part of the file: the bytes go to a private file of
// the folder first (flushed), which is then linked under the first free name and unlinked.
std::optional<QString> writeNewFileAtomically(const QString& folder, const QString& name, const QByteArray& bytes);

}  // namespace tarn::core
