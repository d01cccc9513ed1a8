#pragma once
// How an attachment is shown and whether it can be previewed, by its name and MIME type
// (chat rooms and the team inbox).

#include <QtCore/QString>

namespace tarn::chat {

enum class FileKind { pdf, text, sheet, slides, doc, archive, audio, video, image, other };
FileKind fileKindOf(const QString& fileName, const QString& mimeType);

}  // namespace tarn::chat
