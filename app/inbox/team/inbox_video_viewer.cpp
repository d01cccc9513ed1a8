/*
 * Fetches the video of one message through the conversation screen, writes it to a temporary file
 * and drives a player from that file. Both the screen and the message id must be set before
 * start(), which launches run(). run() fills bytes_, the folder, the file and player_, and the
 * getters and controls work with whatever player exists at that moment. The player's own change
 * signal is passed on through changed(), the notify signal the properties share.
 */
#include "app/inbox/team/inbox_video_viewer.h"

#include "app/chat/public/video_player.h"
#include "app/inbox/team/inbox_conversation_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/media/video_frame_source.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtQml/QQmlEngine>

#include <algorithm>

namespace tarn::inbox {

InboxVideoViewerState::InboxVideoViewerState(QObject* parent) : ViewModel(parent) {}

InboxVideoViewerState::~InboxVideoViewerState() {
  // Ended first, so a run() still waiting for its fetch finds its guard false and returns without
  // touching the members.
  shown_.end();
  // The player lets go of the file before dir_, destroyed after this body, deletes the folder.
  if (player_) player_->close();
  player_.reset();
  // The folder and the video in it go with the viewer.
}

void InboxVideoViewerState::setScreen(InboxConversationScreenState* screen) {
  if (screen_ == screen) return;
  screen_ = screen;
  emit changed();
}

void InboxVideoViewerState::setMessageId(const QString& id) {
  if (id == messageId_) return;
  messageId_ = id;
  emit changed();
}

bool InboxVideoViewerState::ready() const { return player_ && player_->ready(); }
bool InboxVideoViewerState::playing() const { return player_ && player_->playing(); }

double InboxVideoViewerState::progress() const {
  // Until the duration is known there is nothing to divide by. After that, 15000 ms of 60000 ms
  // gives 0.25.
  if (!player_ || player_->durationMs() <= 0) return 0;
  return std::clamp(double(player_->positionMs()) / double(player_->durationMs()), 0.0, 1.0);
}

QObject* InboxVideoViewerState::frames() const {
  if (!player_) return nullptr;
  // Handed to QML through a property; the player keeps it.
  QQmlEngine::setObjectOwnership(player_->frames(), QQmlEngine::CppOwnership);
  return player_->frames();
}

void InboxVideoViewerState::start() {
  // A call made too early leaves started_ false and can be repeated. Once started, later calls do
  // nothing, even after a failure.
  if (started_ || !screen_ || messageId_.isEmpty()) return;
  started_ = true;
  platform::detach(run(), QStringLiteral("[inbox] video"));
}

QCoro::Task<void> InboxVideoViewerState::run() {
  const platform::AliveGuard alive = shown_.guard();
  QPointer<InboxConversationScreenState> screen = screen_;
  // Turns true only when the player opens the file, so empty bytes, an invalid folder or a short
  // write all reach the failure branch below.
  bool ok = false;
  QCoro::Task<bool> step = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<QByteArray> fetching = screen->files()->mediaBytes(messageId_);
        QByteArray bytes = co_await std::move(fetching);
        if (!alive) co_return;  // nothing is written for a viewer that went
        // Kept as a member because share() sends these bytes, also when playback failed.
        bytes_ = std::move(bytes);
        dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velk-inbox-XXXXXX"));
        if (dir_->isValid() && !bytes_.isEmpty()) {
          // A random name, never the server's: the player finds the type from the content.
          file_ = dir_->filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".mp4"));
          QFile out(file_);
          // NewOnly refuses an existing file, the size comparison catches a short write, and
          // flush() brings out errors that buffering would hide.
          if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly) && out.write(bytes_) == bytes_.size() &&
              out.flush()) {
            out.close();
            player_ = std::make_unique<chat::media::ChatVideoPlayer>();
            connect(player_.get(), &chat::media::ChatVideoPlayer::changed, this, [this] {
              if (player_ && player_->failed()) failed_ = true;
              emit changed();
            });
            ok = player_->open(file_);
            if (ok) player_->play();
          }
        }
      },
      "inbox.team", "the video was not read");
  co_await std::move(step);
  // Tested again, because the step also ends normally when the viewer went during the fetch.
  if (!alive) co_return;
  if (!ok) {
    if (player_) player_->close();
    player_.reset();
    failed_ = true;
  }
  emit changed();
}

void InboxVideoViewerState::toggle() {
  if (!player_ || !player_->ready()) return;
  if (player_->playing())
    player_->pause();
  else
    player_->play();
  emit changed();
}

void InboxVideoViewerState::seekTo(double fraction) {
  if (!player_ || player_->durationMs() <= 0) return;
  // The fraction is clamped first: 1.4 seeks to the end, and 0.5 of 60000 ms to 30000 ms.
  player_->seek(qint64(std::clamp(fraction, 0.0, 1.0) * double(player_->durationMs())));
  emit changed();
}

void InboxVideoViewerState::share() {
  if (!screen_ || bytes_.isEmpty()) return;
  screen_->files()->shareMedia(messageId_, bytes_, QStringLiteral("video-") + messageId_ + QStringLiteral(".mp4"));
}

}  // namespace tarn::inbox
