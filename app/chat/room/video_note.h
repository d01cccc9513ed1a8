#pragma once
// A recorded video note, ready to send: the square MP4, its side and length, and its poster.

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

namespace tarn::chat {

struct VideoNote {
  QByteArray bytes;
  qint64 side = 0;
  qint64 durationMs = 0;
  QByteArray poster;  // JPEG, or empty
};

}  // namespace tarn::chat
