/*
 * Prepares audio bytes for the player and turns playback failures into texts. Small inputs are
 * sniffed at once in the calling thread; larger ones go to a short-lived worker thread, whose
 * result or exception is posted to the application object's thread and ends the awaited promise
 * there.
 */
#include "app/call/public/audio_playback.h"
#include "app/platform/async/handled_failure.h"

#include "app/platform/async/promise.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QThread>

namespace tarn::call {

namespace {

// Set before any worker starts and not touched by the worker, so it needs no lock.
bool lastOnWorker = false;

}  // namespace

bool lastPreparationUsedWorker() { return lastOnWorker; }

QCoro::Task<PreparedAudio> prepareAudioForPlayback(QByteArray bytes) {
  // An input of exactly the threshold size goes to the worker.
  if (bytes.size() < kPlaybackWorkerThreshold) {
    lastOnWorker = false;
    co_return sniffAudio(bytes);
  }
  lastOnWorker = true;
  // The worker owns its copy of the input; its result or error comes back to this loop.
  platform::Promise<PreparedAudio> promise;
  QPointer<QObject> loop(QCoreApplication::instance());
  QThread* worker = QThread::create([bytes = std::move(bytes), promise, loop]() mutable {
    std::exception_ptr error;
    PreparedAudio result;
    // An exception must not leave the thread's function, so it is carried across as an
    // exception_ptr and awaiting callers see the same error as on the direct path.
    try {
      result = sniffAudio(bytes);
    } catch (...) {
      error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        loop.data(),
        [promise, result = std::move(result), error]() mutable {
          if (error)
            promise.reject(error);
          else
            promise.resolve(std::move(result));
        },
        Qt::QueuedConnection);
  });
  // The thread object has no parent; it deletes itself once it has finished.
  QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  worker->start();
  co_return co_await promise;
}

// Gives nullopt for an error that is not a PlaybackException, leaving its wording to the caller.
std::optional<QString> playbackErrorText(const PlaybackText& text, std::exception_ptr error) {
  if (const auto* e = platform::errorAs<PlaybackException>(error)) {
    switch (e->kind()) {
      case PlaybackProblem::notAudio:
        return text(QStringLiteral("app.playback.err_not_audio"), {});
      case PlaybackProblem::empty:
        return text(QStringLiteral("app.playback.err_empty"), {});
      case PlaybackProblem::truncated:
        return text(QStringLiteral("app.playback.err_truncated"), {});
      case PlaybackProblem::codec:
        // The detail comes from the sniffer, such as "RIFF" or "WAV format 2, 4-bit"; "?" stands
        // in when there is none.
        return text(QStringLiteral("app.playback.err_codec"),
                    {{QStringLiteral("format"), e->detail().value_or(QStringLiteral("?"))}});
      case PlaybackProblem::player:
        return text(QStringLiteral("app.playback.err_player"), {});
    }
  }
  return std::nullopt;
}

}  // namespace tarn::call
