#pragma once
// Received files and the desktop's opener. A file whose type can run (a program, a script, a
// desktop entry, a Java archive; known by its first bytes or by its name's extension) is never
// handed to the opener, which would start it on one click: it is kept where the user finds it,
// without the execute bit. Anything else opens through the portal's OpenURI (OpenFile, with the
// file's descriptor) where the session bus has it, else through QDesktopServices.
// Threading: event loop only.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace tarn::platform::portal {

enum class Runnable { none, linuxProgram, windowsProgram, script, desktopEntry, javaArchive, byName };

// What the file would be started as; `head` is its first bytes (4 KiB or more is plenty).
Runnable runnableKind(const QString& name, const QByteArray& head);

// Writes the bytes into the downloads folder under the sender's name (its last path segment,
// leading dots dropped, " (2)" and up before the extension when taken), mode 0600 and never
// over another file. The path, or none when it could not be written.
std::optional<QString> keepReceivedFile(const QString& name, const QByteArray& bytes);

// Hands a local file to the desktop's opener, unless its content or name can run (false then).
bool openWithDesktop(const QString& path);

}  // namespace tarn::platform::portal
