#pragma once
// What kind of file an attachment is, the short forms of its length and size, the files with
// made-up names, the first link of a text, and which messages of a room the media viewer pages
// through. Pure functions.

#include "app/chat/message/message_text.h"
#include "app/chat/model/chat_message.h"
#include "app/chat/public/file_kinds.h"

#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>

#include <optional>

namespace tarn::chat::media {

// "m:ss" of a duration in milliseconds, rounded to whole seconds.
QString formatClipDuration(qint64 ms);
// Names made by cameras, pickers, recorders and generators.
bool isGenericFileName(const QString& name);
// The first http(s) link, without trailing punctuation; none without one.
std::optional<QString> firstLinkInText(const QString& text);

// A photo or video the viewer shows: message and attachment ids, "image" or "video".
struct GalleryItem {
  QString messageId;
  QString attachmentId;
  QString kind;
  QString fileName;
  QString caption;
  qint64 sizeBytes = 0;
  bool operator==(const GalleryItem&) const = default;
};

// The photos and videos of the messages, in their order (deleted ones left out).
QList<GalleryItem> galleryItems(const QList<ChatMessage>& messages);
// Where the message sits in the items; -1 when it is not one of them (it is shared instead).
int galleryIndexOf(const QList<GalleryItem>& items, const QString& messageId);

// The largest photo and video the viewer downloads: the HTTP client's reply limit for a
// download that sets none (16 MiB); larger ones show their "unavailable" state.
inline constexpr qint64 kMaxViewedImageBytes = 16'777'216;
// A picture whose header states more is not shown: a small file can state a huge picture.
inline constexpr qint64 kMaxViewedImagePixels = 50'000'000;
inline constexpr int kMaxViewedImageSide = 16384;
inline constexpr qint64 kMaxViewedVideoBytes = 16'777'216;

}  // namespace tarn::chat::media
