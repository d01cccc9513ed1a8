/*
 * Plays the room's voice messages through a single player and keeps the list of those heard.
 * toggle() is the way in: it pauses or resumes the current message, or starts a coroutine that
 * downloads another, plays it and then marks it heard. When a message ends, the player's signal
 * leads back to toggle() with the next one, so playback runs on through the room. Position signals
 * come from a timer that runs only while sound is playing.
 */
#include "app/chat/room/room_voice_playback.h"

#include "app/chat/message/voice_player.h"
#include "app/chat/model/message_list.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/public/voice_recorder.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/heard_voice.h"
#include "app/chat/service/chat_room_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace tarn::chat {

RoomVoicePlayback::RoomVoicePlayback(ChatRoomScreen& screen)
    : QObject(&screen), screen_(screen), player_(std::make_unique<VoicePlayer>()) {
  tick_.setInterval(250);
  connect(&tick_, &QTimer::timeout, this, &RoomVoicePlayback::positionChanged);
  // The timer follows the player's state here alone, so pausing, resuming and stopping need no
  // timer code of their own.
  connect(player_.get(), &VoicePlayer::playingChanged, this, [this] {
    if (!player_->playing().isEmpty() && !player_->paused())
      tick_.start();
    else
      tick_.stop();
    emit changed();
    emit positionChanged();
  });
  // A voice message that played to its end goes on with the room's next one.
  connect(player_.get(), &VoicePlayer::ended, this, [this](const QString& id) {
    // The ended message is looked up again, as it or the room may be gone by now; then playback
    // just stops.
    const ChatMessage* done = screen_.messageById(id);
    if (!done || !screen_.room()) return;
    if (const std::optional<ChatMessage> next = nextVoiceMessage(screen_.room()->messages(), *done)) toggle(next->id);
  });
  connect(player_.get(), &VoicePlayer::seeked, this, [this] {
    emit changed();
    emit positionChanged();
  });
}

RoomVoicePlayback::~RoomVoicePlayback() = default;

QString RoomVoicePlayback::playingId() const { return player_->playing(); }

// A player with nothing loaded is not reported as paused, whatever its own flag says.
bool RoomVoicePlayback::paused() const { return !player_->playing().isEmpty() && player_->paused(); }

double RoomVoicePlayback::fraction() const {
  const std::optional<qint64> length = player_->durationMs();
  // No length, or a length of zero, gives 0 and avoids dividing by it. Otherwise 3000 ms of 12000
  // gives 0.25, and a position past the end is held at 1.
  if (player_->playing().isEmpty() || !length || *length <= 0) return 0;
  return std::clamp(double(player_->positionMs()) / double(*length), 0.0, 1.0);
}

double RoomVoicePlayback::speed() const { return player_->rate(); }

// Qualified because the bare name would find this member and not the free function.
QString RoomVoicePlayback::speedLabel() const { return chat::speedLabel(player_->rate()); }

QString RoomVoicePlayback::position() const {
  const qint64 at = player_->playing().isEmpty() ? 0 : player_->positionMs();
  return at > 0 ? formatPlayerTime(at) : QString();
}

void RoomVoicePlayback::toggle(const QString& id) {
  // The empty check matters: with nothing playing, the player's id is empty too and an empty
  // argument would match it.
  if (!id.isEmpty() && player_->playing() == id) {
    if (player_->paused())
      player_->resume();
    else
      player_->pause();
    return;
  }
  const ChatMessage* m = screen_.messageById(id);
  if (!m || !m->attachment) return;
  // Both ids are passed by value, since the message pointer may not last through the download. The
  // player is not touched yet, so a message now playing goes on until the new one is ready.
  platform::detach(runPlay(id, m->attachment->id), QStringLiteral("chat voice playback"));
}

void RoomVoicePlayback::seek(const QString& id, double fraction) {
  // Seeking in a message that is not playing starts it from its beginning; the fraction is not
  // kept.
  if (id.isEmpty() || player_->playing() != id) {
    toggle(id);
    return;
  }
  const std::optional<qint64> to = voiceSeekMs(player_->durationMs(), fraction);
  if (to && player_->seek(*to)) emit positionChanged();
}

void RoomVoicePlayback::cycleSpeed() {
  player_->setRate(nextVoiceSpeed(player_->rate()));
  emit changed();
}

QCoro::Task<void> RoomVoicePlayback::runPlay(QString id, QString attachmentId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomsService> service = screen_.container().read(roomServiceProvider);
  QCoro::Task<platform::Outcome<QByteArray>> downloadedTask =
      platform::outcomeOf([&] { return service->messages().downloadAttachment(attachmentId); });
  const platform::Outcome<QByteArray> downloaded = co_await std::move(downloadedTask);
  if (!downloaded) {
    if (!alive) co_return;
    qWarning().noquote() << "[chat room] voice message not fetched:" << platform::describeError(downloaded.failure());
    screen_.sendLine()->showNotice(QStringLiteral("app.chat_extras.download_failed"));
    co_return;
  }
  const QByteArray& bytes = downloaded.value();
  if (!alive) co_return;
  // Marked heard only once the player took the bytes; a failed download or a refused start leaves
  // the message unheard.
  if (!player_->play(id, bytes)) {
    screen_.sendLine()->showNotice(QStringLiteral("app.chat_x.voice_unavailable"));
    co_return;
  }
  QCoro::Task<void> marking = markHeard(id);
  co_await std::move(marking);
}

QCoro::Task<void> RoomVoicePlayback::markHeard(QString id) {
  // The list changes and the rows are rebuilt before the save, so the mark shows without waiting
  // for storage. No member is used after the await, hence no alive check.
  heard_ = withHeard(heard_, id);
  screen_.rebuild();
  const HeardVoicePersistence persistence = screen_.container().read(heardVoicePersistenceProvider);
  QCoro::Task<void> saving = persistence.save(heard_);
  co_await std::move(saving);
}

QCoro::Task<void> RoomVoicePlayback::loadHeard() {
  platform::AliveGuard alive = lifetime_.guard();
  const HeardVoicePersistence persistence = screen_.container().read(heardVoicePersistenceProvider);
  QCoro::Task<QStringList> loading = persistence.load();
  const QStringList stored = co_await std::move(loading);
  if (!alive) co_return;
  // Played meanwhile stays heard.
  QStringList merged = stored;
  // Starts from the stored list and adds what this session marked, since assigning the stored list
  // alone would lose it. The merged list is not written back here; the next markHeard() saves it.
  for (const QString& id : heard_) merged = withHeard(merged, id);
  heard_ = merged;
  screen_.scheduleRebuild();
}

}  // namespace tarn::chat
