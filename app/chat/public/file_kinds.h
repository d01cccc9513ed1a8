#pragma once
// What kind of file an attachment is by its name and MIME type, as every conversation shows it
// (chat rooms, the team inbox, SMS). Pure functions (app/chat/media/media_types.cpp).

#include <QtCore/QString>

namespace tarn::chat::media {

// After the last dot, lower case; "" without a dot.
QString fileExtension(const QString& name);
// mp4, mov, m4v, webm.
bool isVideoFileName(const QString& name);
// PNG, JPEG, GIF or WebP by MIME type, else by the name's ending.
bool isImageFile(const QString& name, const QString& contentType);

}  // namespace tarn::chat::media
