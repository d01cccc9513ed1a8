/*
 * Plays one voicemail message at a time for the screen and tells QML where it is. togglePlay()
 * looks the message up in the screen's list, selects it and hands its id to a VoicemailPlayback,
 * which fetches the audio through the client. playingId_ is the message asked for, set before its
 * audio has loaded, so the getters compare it with what the playback really holds. Changes of the
 * playback go to the screen's `changed`, which comes back here through redraw().
 */
#include "app/voicemail/voicemail_message_player.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/voicemail/public/voicemail_playback.h"
#include "app/voicemail/voicemail_screen_state.h"

#include <QtCore/QPointer>

namespace tarn::voicemail {

VoicemailMessagePlayer::VoicemailMessagePlayer(VoicemailScreenState& screen) : QObject(&screen), screen_(screen) {}

VoicemailMessagePlayer::~VoicemailMessagePlayer() = default;

bool VoicemailMessagePlayer::playing() const { return playback_ && playback_->isPlaying(playingId_); }

// While the audio of a newly chosen message loads, the playback does not hold it yet, and the
// position reads 0 instead of the former message's.
double VoicemailMessagePlayer::positionMs() const {
  return playback_ && playback_->messageId() == playingId_ ? double(playback_->positionMs()) : 0;
}

// Prefers the length the player found in the audio. Until that is known it falls back to the
// length stored with the message, and to 0 if the message is not listed.
double VoicemailMessagePlayer::lengthMs() const {
  if (playback_ && playback_->messageId() == playingId_ && playback_->durationMs())
    return double(*playback_->durationMs());
  const std::optional<VoicemailMessage> m = screen_.messages()->messageOf(playingId_);
  return m ? double(m->durationMs) : 0;
}

// Made on first use. The getters, stop() and seek() test playback_ directly, so that merely
// drawing the screen does not create one.
VoicemailPlayback& VoicemailMessagePlayer::playback() {
  if (!playback_) {
    QPointer<VoicemailScreenState> self(&screen_);
    playback_ = std::make_unique<VoicemailPlayback>(
        [self](QString id) -> QCoro::Task<QByteArray> {
          if (!self) co_return QByteArray();
          std::shared_ptr<core::ApiClient> client = self->api();
          QCoro::Task<QByteArray> fetching = client->group<VoicemailApi>().getAudio(id);
          co_return co_await std::move(fetching);
        },
        sharedPlayerOf(&screen_));
    connect(playback_.get(), &VoicemailPlayback::changed, &screen_, &VoicemailScreenState::changed);
  }
  return *playback_;
}

// Clearing playingId_ sends no signal of its own; switchMailbox() and switchFolder() emit the
// screen's `changed` after calling this.
void VoicemailMessagePlayer::stop() {
  if (playback_) playback_->stop();
  playingId_.clear();
}

void VoicemailMessagePlayer::stopIf(const QString& messageId) {
  if (playingId_ == messageId) stop();
}

void VoicemailMessagePlayer::togglePlay(const QString& messageId) {
  const std::optional<VoicemailMessage> m = screen_.messages()->messageOf(messageId);
  if (!m) return;
  screen_.select(messageId);
  if (playingId_ == messageId && playing()) {
    // QCoro tasks start running at the call, and the pause branch of toggle() never waits, so the
    // pause is done on return and the task can be dropped.
    playback().toggle(messageId);  // pauses
    return;
  }
  playback().stop();  // always from the beginning
  playingId_ = messageId;
  emit screen_.changed();
  QPointer<VoicemailMessagePlayer> self(this);
  // Decided before the audio loads, from the folder the message is in now. The right needed is the
  // one allowedActions() asks for before it offers a move between folders.
  const bool markHeard = m->folder == u"new" && (screen_.rights().owns || screen_.rights().sharedRole);
  // The message goes in as a copy, since the list may be reopened while the audio is on its way.
  platform::detach(
      [](QPointer<VoicemailMessagePlayer> self, VoicemailMessage m, bool markHeard) -> QCoro::Task<void> {
        QCoro::Task<platform::Outcome<bool>> starting =
            platform::outcomeOf([&] { return self->playback().toggle(m.id); });
        const platform::Outcome<bool> started = co_await std::move(starting);
        const std::exception_ptr& failure = started.failure();
        // The player may have been deleted during the wait, so this test must come before self is
        // used again.
        if (!self) co_return;
        if (failure) {
          const std::optional<QString> text = playbackFailureText(voicemailText, failure);
          emit self->screen_.toast(
              text ? QStringLiteral("app.playback.failed_text") : QStringLiteral("app.vm.play_failed"),
              text ? QVariantMap{{QStringLiteral("text"), *text}} : QVariantMap());
          co_return;
        }
        if (markHeard) self->screen_.actions()->moveTo(m, QStringLiteral("old"), true);
      }(self, *m, markHeard),
      QStringLiteral("[vm] play"));
}

// Ignores a message other than the current one, so a late drag of an old slider can't move the new
// message. Fractions are cut off: 1234.9 becomes 1234.
void VoicemailMessagePlayer::seek(const QString& messageId, double ms) {
  if (playback_ && messageId == playingId_) playback_->seek(messageId, qint64(ms));
}

}  // namespace tarn::voicemail
