#pragma once
// Voice messages and recordings before they reach the audio player: the container is told
// from its first bytes, WAV input is rewritten as 16-bit PCM mono at its own rate (which every
// player decodes), and every rejection is one PlaybackException of five kinds.

#include "app/call/media/call_errors.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace tarn::call {

struct PreparedAudio {
  QByteArray bytes;
  QString mimeType;
  QString extension;
  bool operator==(const PreparedAudio&) const = default;
};

bool hasAsciiAt(const QByteArray& bytes, qsizetype offset, const char* text);
// Throws PlaybackException.
PreparedAudio sniffAudio(const QByteArray& bytes);
QByteArray normaliseWav(const QByteArray& bytes);

// Inputs from this size on are prepared on a worker thread.
inline constexpr qsizetype kPlaybackWorkerThreshold = 512 * 1024;
QCoro::Task<PreparedAudio> prepareAudioForPlayback(QByteArray bytes);
// Whether the last preparation ran on the worker (for the tests of the threshold).
bool lastPreparationUsedWorker();

// The text of a playback failure, or none for any other error (the caller shows its own).
using PlaybackText = std::function<QString(const QString& key, const QVariantMap& args)>;
std::optional<QString> playbackErrorText(const PlaybackText& text, std::exception_ptr error);

// G.711 expansions to 16-bit linear.
qint16 alawToLinear(quint8 a);
qint16 mulawToLinear(quint8 u);

}  // namespace tarn::call
