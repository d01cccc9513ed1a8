/*
 * Sorts files by name and content type, formats clip lengths, finds links in text and picks the
 * messages the media viewer can show. galleryItems and galleryIndexOf belong together: the index
 * of the second counts in the filtered list of the first, not in the room's messages.
 */
#include "app/chat/media/media_types.h"

#include "app/chat/service/chat_images.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include <cmath>

namespace tarn::chat::media {

QString fileExtension(const QString& name) {
  // The last dot counts: "a.tar.gz" gives "gz"; a name without a dot, or ending in one, gives "".
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool isVideoFileName(const QString& name) {
  static const QStringList kinds = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                    QStringLiteral("webm")};
  return kinds.contains(fileExtension(name));
}

bool isImageFile(const QString& name, const QString& contentType) {
  static const QStringList types = {QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                    QStringLiteral("image/gif"), QStringLiteral("image/webp")};
  // The content type must match exactly, apart from case. When it does not, the name still
  // decides, so a picture sent with a general type is recognised.
  if (types.contains(contentType.toLower())) return true;
  const QString lower = name.toLower();
  for (const char* end : {".png", ".jpg", ".jpeg", ".gif", ".webp"})
    if (lower.endsWith(QLatin1String(end))) return true;
  return false;
}

QString formatClipDuration(qint64 ms) {
  // 1499 ms gives "0:01", 1500 ms "0:02" and 59,500 ms "1:00". Negative lengths count as 0, and
  // minutes run on past 59.
  const qint64 seconds = std::max<qint64>(0, std::llround(double(ms) / 1000.0));
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool isGenericFileName(const QString& name) {
  // Anchored at the start only, so the rest of the name is free: "IMG_2041.jpg" matches by
  // "img_2". Eight digits in a row match, a leading year such as "2024 plan" does not.
  static const QRegularExpression generic(QStringLiteral(
      "^(image_picker_|img[_-]?\\d|vid[_-]?\\d|pxl_\\d|dsc[_-]?\\d|mov[_-]?\\d|scaled_|screenshot|screen shot|"
      "photo[_-]?\\d|video[_-]?\\d|voice[_-]?\\d|audio[_-]?\\d|rec[_-]?\\d|recording[_-]?\\d|attachment[_-]?\\d|"
      "file[_-]?\\d|\\d{8,}|[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4})"));
  const QString n = name.trimmed().toLower();
  return n.isEmpty() || generic.match(n).hasMatch();
}

std::optional<QString> firstLinkInText(const QString& text) {
  static const QRegularExpression link(QStringLiteral("https?://[^\\s<>\"']+"));
  static const QRegularExpression tail(QStringLiteral("[.,!?;:)]+$"));
  const QRegularExpressionMatch m = link.match(text);
  if (!m.hasMatch()) return std::nullopt;
  QString url = m.captured(0);
  // Cuts the whole run of punctuation at the end, such as ").", while dots inside the link stay.
  url.remove(tail);
  return url;
}

QList<GalleryItem> galleryItems(const QList<ChatMessage>& messages) {
  QList<GalleryItem> items;
  for (const ChatMessage& m : messages) {
    if (m.isDeleted() || !m.attachment) continue;
    const ChatAttachment& a = *m.attachment;
    // An attachment with a mediaKind is taken only when playableKind says image or video. The file
    // name and type are asked only when mediaKind is missing.
    const std::optional<QString> kind = playableKind(a);
    QString shown;
    if (kind == u"image" || kind == u"video")
      shown = *kind;
    else if (!a.mediaKind && isImageFile(a.fileName, a.contentType))
      shown = QStringLiteral("image");
    else
      continue;
    items.append({m.id, a.id, shown, a.fileName, m.body.trimmed(), a.sizeBytes});
  }
  return items;
}

int galleryIndexOf(const QList<GalleryItem>& items, const QString& messageId) {
  for (int i = 0; i < items.size(); ++i)
    if (items.at(i).messageId == messageId) return i;
  return -1;
}

}  // namespace tarn::chat::media
