/*
 * Holds what an SMS thread's composer needs besides the text, which QML passes in on each call:
 * the picked file, its link notice and the keys for repeated sends. attach() stores a file and
 * starts runSendMode() for the notice, while send() checks the text and starts runSend(), which
 * uploads the file if needed and then sends. The sending flag, the numbers and the repository live
 * in the screen, so the screen must outlive this object.
 */
#include "app/inbox/sms/sms_composer_state.h"

#include "app/inbox/sms/sms_conversation_state.h"
#include "app/inbox/sms/sms_segments.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QVariantList>

namespace tarn::inbox {

// Both the QObject parent and the screen's unique_ptr own this object. The pointer goes first, and
// a dying child leaves its parent's list, so it is deleted once.
SmsComposerState::SmsComposerState(SmsConversationScreenState& screen) : QObject(&screen), screen_(screen) {
  connect(&screen, &SmsConversationScreenState::changed, this, &SmsComposerState::changed);
}

QVariantMap SmsComposerState::composerInfo(const QString& text) const {
  QVariantList parts;
  for (const SmsInfoPart& p : smsInfoLine(text))
    parts.append(QVariantMap{
        {QStringLiteral("key"), p.key}, {QStringLiteral("count"), p.count}, {QStringLiteral("max"), p.max}});
  // A file may go without words: blank text passes when something is attached, but other text must
  // still meet the limit.
  const bool valid = smsBodyWithinLimit(text) || (attachment_ && text.trimmed().isEmpty());
  return {{QStringLiteral("canSend"), screen_.canCompose() && valid && !screen_.sending()},
          {QStringLiteral("parts"), parts}};
}

void SmsComposerState::send(const QString& text) {
  if (!screen_.shown().isAlive() || screen_.sending() || !screen_.canCompose()) return;
  if (!smsBodyWithinLimit(text) && !(attachment_ && text.trimmed().isEmpty())) return;
  // The flag is up before the coroutine starts, so a second press is turned away by the check
  // above.
  screen_.beginSend();
  platform::detach(runSend(text), QStringLiteral("[sms] send"));
}

// body is taken by value because the coroutine can outlive the caller's reference. send() has
// checked canCompose(), so both numbers dereferenced here exist.
QCoro::Task<void> SmsComposerState::runSend(QString body) {
  const platform::AliveGuard alive = screen_.shown().guard();
  const QString from = *screen_.ownLine();
  const QString to = *screen_.peerNumber();
  try {
    std::shared_ptr<SmsRepository> repo = screen_.repository();
    QStringList media;
    QString keyText = body;
    if (attachment_) {
      // One upload per message: a second press sends the URL the server already holds.
      if (!attachment_->uploadedUrl) {
        const QByteArray bytes = attachment_->bytes;
        auto uploading = repo->uploadMedia(bytes);
        const QString url = co_await std::move(uploading);
        if (!alive) co_return;
        if (attachment_) attachment_->uploadedUrl = url;
        media = {url};
      } else {
        media = {*attachment_->uploadedUrl};
      }
      // The NUL keeps text and URL apart: without it "ab" with "c" would give the same key text as
      // "a" with "bc".
      keyText = body + QChar(u'\0') + media.first();
    }
    auto sending = repo->send(to, body, from, keys_.keyFor(from, to, keyText), media);
    const SmsMessage sent = co_await std::move(sending);
    keys_.reset();
    if (!alive) co_return;
    screen_.setSending(false);
    attachment_.reset();
    linkDays_.reset();
    emit composerCleared();
    screen_.timeline()->addSent(sent);
    screen_.refreshList();
  } catch (const SmsError& e) {
    // An uploaded URL and the key stay after a failure, so pressing again repeats the same message
    // without another upload.
    if (alive) screen_.sendFailed(e.kind);
  }
}

void SmsComposerState::attachUrl(const QUrl& file) {
  QFile f(file.toLocalFile());
  // A file of 5242880 bytes passes; for a larger one 5242881 zero bytes are handed on, just enough
  // to reach the refusal in attach().
  if (f.size() > kSmsAttachmentMax) {
    // Refused before it is read whole.
    attach(QFileInfo(f).fileName(), QByteArray(kSmsAttachmentMax + 1, '\0'));
    return;
  }
  if (!f.open(QIODevice::ReadOnly)) return;
  attach(QFileInfo(f).fileName(), f.readAll());
}

void SmsComposerState::attach(const QString& name, const QByteArray& bytes) {
  if (!screen_.shown().isAlive()) return;
  // Raised even for a refused file, so an answer still on its way for the previous one is out of
  // date.
  const quint64 pick = ++picks_;
  linkDays_.reset();
  if (bytes.size() > kSmsAttachmentMax) {
    attachment_.reset();
    fileTooLarge_ = true;
    emit screen_.changed();
    return;
  }
  attachment_ = Attachment{name, bytes, std::nullopt};
  fileTooLarge_ = false;
  keys_.reset();  // another file is another message
  emit screen_.changed();
  if (const std::optional<QString> line = screen_.ownLine())
    platform::detach(runSendMode(*line, pick), QStringLiteral("[sms] send mode"));
}

QCoro::Task<void> SmsComposerState::runSendMode(QString from, quint64 pick) {
  const platform::AliveGuard alive = screen_.shown().guard();
  QCoro::Task<bool> reading = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        std::shared_ptr<SmsRepository> repo = screen_.repository();
        auto task = repo->sendMode(from);
        const std::optional<int> days = co_await std::move(task);
        // If file 1 is replaced by file 2 before its answer comes, pick is 1 and picks_ is 2, and
        // the days are dropped.
        if (!alive || pick != picks_ || !attachment_) co_return;
        linkDays_ = days;
        emit screen_.changed();
      },
      "inbox.sms", "no send mode: no link notice");
  co_await std::move(reading);
}

void SmsComposerState::removeAttachment() {
  ++picks_;
  attachment_.reset();
  linkDays_.reset();
  fileTooLarge_ = false;
  keys_.reset();
  emit screen_.changed();
}

}  // namespace tarn::inbox
