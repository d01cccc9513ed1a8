/*
 * Records a voice note, or takes a finished clip, and sends it as a message without text that
 * carries one uploaded media URL. Microphone and file both lead to sendBytes, which checks the
 * screen, marks the send as begun and starts runSend. The recorder and its timer are made at the
 * first start and reused; finish() only asks the recorder to end, and the clip arrives later in
 * the finished handler.
 */
#include "app/inbox/sms/sms_voice_state.h"

#include "app/chat/public/voice_recorder.h"
#include "app/inbox/sms/mms_media.h"
#include "app/inbox/sms/sms_conversation_state.h"
#include "app/platform/async/detach.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>

namespace tarn::inbox {

SmsVoiceState::SmsVoiceState(SmsConversationScreenState& screen) : QObject(&screen), screen_(screen) {
  connect(&screen, &SmsConversationScreenState::changed, this, &SmsVoiceState::changed);
}

// Defined here because the header only declares VoiceRecorder, and the unique_ptr needs the
// complete type to delete it.
SmsVoiceState::~SmsVoiceState() = default;

void SmsVoiceState::sendNote(const QUrl& clip) {
  QFile f(clip.toLocalFile());
  // A URL that is not a local file gives an empty path, so the open fails and nothing is sent.
  if (!f.open(QIODevice::ReadOnly)) return;
  sendBytes(f.readAll());
}

void SmsVoiceState::sendBytes(const QByteArray& bytes) {
  // runSend dereferences the own line and the peer number unchecked, so both must be set once this
  // check has passed.
  if (!screen_.shown().isAlive() || !screen_.canCompose() || bytes.isEmpty()) return;
  screen_.beginSend();
  platform::detach(runSend(bytes), QStringLiteral("[sms] voice note"));
}

// The bytes are taken by value, so the coroutine owns them for the whole upload.
QCoro::Task<void> SmsVoiceState::runSend(QByteArray bytes) {
  const platform::AliveGuard alive = screen_.shown().guard();
  const QString from = *screen_.ownLine();
  const QString to = *screen_.peerNumber();
  try {
    std::shared_ptr<SmsRepository> repo = screen_.repository();
    // The upload comes first because the send refers to the media by the URL it returns, and the
    // key is built from that URL too.
    auto uploading = repo->uploadMedia(bytes);
    const QString url = co_await std::move(uploading);
    SmsSendKeySource keys;
    auto sending = repo->send(to, QString(), from, keys.keyFor(from, to, QChar(u'\0') + url), {url});
    const SmsMessage sent = co_await std::move(sending);
    if (!alive) co_return;
    screen_.setSending(false);
    screen_.timeline()->addSent(sent);
    screen_.refreshList();
  } catch (const SmsError& e) {
    if (alive) screen_.sendFailed(e.kind);
  }
}

bool SmsVoiceState::recording() const { return recorder_ && recorder_->recording(); }

QString SmsVoiceState::elapsed() const { return recording() ? formatClockDuration(recorder_->elapsedMs()) : QString(); }

void SmsVoiceState::start() {
  if (!screen_.shown().isAlive() || !screen_.canCompose() || screen_.sending() || recording()) return;
  if (!recorder_) {
    recorder_ = std::make_unique<chat::VoiceRecorder>();
    // Four times a second the timer emits changed, which makes bound views read elapsed again.
    tick_ = new QTimer(this);
    tick_->setInterval(250);
    connect(tick_, &QTimer::timeout, this, &SmsVoiceState::changed);
    // The handlers are connected once, with the recorder's creation; connected at each start, one
    // clip would be sent several times. A finish without a clip counts as a failure.
    connect(recorder_.get(), &chat::VoiceRecorder::finished, this, [this](std::optional<chat::VoiceClip> clip) {
      tick_->stop();
      if (!clip) error_ = QStringLiteral("app.sms.voice.failed");
      emit changed();
      if (clip && screen_.shown().isAlive()) sendBytes(clip->bytes);
    });
    connect(recorder_.get(), &chat::VoiceRecorder::failed, this, [this](const QString&) {
      tick_->stop();
      error_ = QStringLiteral("app.sms.voice.failed");
      emit changed();
    });
  }
  error_.clear();
  if (!recorder_->start(source_))
    error_ = QStringLiteral("app.sms.voice.failed");
  else
    tick_->start();
  emit changed();
}

void SmsVoiceState::finish() {
  if (recording()) recorder_->finish();
  emit changed();
}

void SmsVoiceState::cancel() {
  if (recording()) recorder_->cancel();
  // The timer is null until the first start.
  if (tick_) tick_->stop();
  emit changed();
}

void SmsVoiceState::stop() {
  if (recorder_) recorder_->cancel();
}

}  // namespace tarn::inbox
