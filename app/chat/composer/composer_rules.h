#pragma once
// Rules of the conversation composer kit: what kind a picked or dropped file is, and the line
// that warns before a text grows past what one message may carry. Pure functions.

#include <QtCore/QLocale>
#include <QtCore/QString>

#include <optional>

namespace tarn::chat {

// "image", "video" or "file-attachment", by the MIME type, else by the name's ending.
QString attachmentKindOf(const QString& mimeType, const QString& fileName);

// A share tile's size: whole KB (rounded up) below 1 MiB, then MB with one decimal in the
// locale's numbers below 10 MB and whole from there on.
QString shortFileSize(qint64 bytes, const QLocale& locale);

// KiB of the 64 a text already takes once it nears the message limit (from 90 % of it, and
// only for texts of 8,192 characters or more); none before that.
std::optional<int> sizeNearLimitUsedKiB(const QString& text);

}  // namespace tarn::chat
