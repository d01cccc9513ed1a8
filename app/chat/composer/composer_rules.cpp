/*
 * Sorts attachments into kinds and words their sizes, and measures how near a text is to the
 * message limit.
 */
#include "app/chat/composer/composer_rules.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>

namespace tarn::chat {

// The image test comes first and either sign suffices, so "video/mp4" named "a.gif" is an image.
// Other video types, such as "video/webm" with a .webm name, end as plain files.
QString attachmentKindOf(const QString& mimeType, const QString& fileName) {
  static const QStringList images = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("heic"),
                                     QStringLiteral("heif")};
  static const QStringList videos = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
  const QString mime = mimeType.toLower();
  const qsizetype dot = fileName.lastIndexOf(u'.');
  const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
  if (mime.startsWith(u"image/") || images.contains(ext)) return QStringLiteral("image");
  if (mime == u"video/mp4" || mime == u"video/quicktime" || videos.contains(ext)) return QStringLiteral("video");
  return QStringLiteral("file-attachment");
}

std::optional<int> sizeNearLimitUsedKiB(const QString& text) {
  // Spares short texts the UTF-8 conversion: a UTF-16 unit takes at most 3 bytes, so 8,191 of them
  // stay under 24,574, far below the warning mark.
  constexpr qsizetype kShortest = 8192;
  constexpr double kWarnFrom = 65536 * 0.9;
  if (text.size() < kShortest) return std::nullopt;
  const qsizetype bytes = text.toUtf8().size();
  if (double(bytes) < kWarnFrom) return std::nullopt;
  return int(std::ceil(double(bytes) / 1024.0));
}

QString shortFileSize(qint64 bytes, const QLocale& locale) {
  constexpr qint64 kMiB = 1'048'576;
  // Adding 1,023 rounds up: 1,500 bytes give 2 KB. Negative sizes count as 0.
  if (bytes < kMiB) return QString::number((std::max<qint64>(bytes, 0) + 1023) / 1024) + QStringLiteral(" KB");
  const double mb = double(bytes) / double(kMiB);
  if (mb >= 10) return QString::number(std::llround(mb)) + QStringLiteral(" MB");
  return locale.toString(mb, 'f', 1) + QStringLiteral(" MB");
}

}  // namespace tarn::chat
