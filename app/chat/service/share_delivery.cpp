/*
 * Sends one shared payload to one target and reports what arrived, so that the report can be
 * passed back in for another attempt. The target is first turned into a room id, then the room's
 * encryption state decides what may go in: text goes before files, or as the caption of one.
 * Client ids are kept in the object between attempts, so retries must use the same object and the
 * same payload, whose file positions the report refers to.
 */
#include "app/chat/service/share_delivery.h"

#include "app/chat/model/chat_error.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_room_admin_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/e2e_envelope.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"
#include "app/platform/state/provider.h"

#include <QtCore/QCryptographicHash>

#include <algorithm>

namespace tarn::chat {

ShareDelivery::ShareDelivery(std::shared_ptr<ChatRoomsService> rooms, RoomEncryptor encrypt)
    : rooms_(std::move(rooms)),
      encrypt_(std::move(encrypt)),
      clientIds_(std::make_unique<ClientIdSource>(platform::RandomSource::secure())) {}

ShareDelivery::~ShareDelivery() = default;
ShareDelivery::ShareDelivery(ShareDelivery&&) noexcept = default;

ShareDelivery ShareDelivery::from(platform::ProviderContainer& container) {
  return ShareDelivery(container.read(roomServiceProvider), container.read(roomEncryptorProvider));
}

// The object, and createdIds when it is not null, must stay alive until the task ends.
QCoro::Task<ShareOutcome> ShareDelivery::deliverToTarget(ShareTarget target, std::optional<ShareOutcome> previous,
                                                         SharedPayload payload, QList<QString>* createdIds) {
  auto rooms = rooms_;
  ShareOutcome out;
  out.target = target;
  // The room found by an earlier attempt is used first, so a person's direct room is not opened
  // again.
  std::optional<QString> roomId = previous && previous->roomId ? previous->roomId : target.roomId;
  if (!roomId) {
    bool opened = false;
    if (target.userId) {
      // The lambda works on this frame's variables by reference, so it has to be awaited before
      // they go out of scope.
      QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
        QCoro::Task<ChatRoomDetail> opening = rooms->admin().openDirectRoom(*target.userId);
        const ChatRoomDetail direct = co_await std::move(opening);
        roomId = direct.room.id;
        opened = true;
      });
      const platform::Outcome<void> ran = co_await std::move(attempt);
      if (!ran) {
        platform::noteHandledFailure("chat.service", "no direct room for the share", ran.failure());
      }
    }
    // Also reached by a target with neither a room nor a user id. No selection is set, so the next
    // attempt starts from the whole payload.
    if (!opened) {
      out.failed = true;
      co_return out;
    }
  }
  // Only a partial result whose text did not fail is resumed. With files 0 to 2, where 0 was sent,
  // 1 failed and 2 was too large, the next attempt sends file 1 alone; after a failed text it
  // sends everything.
  const bool resuming = previous && !previous->failed && !previous->cancelled && previous->selection &&
                        !previous->selection->complete() && !previous->selection->textFailed;
  QList<int> files;
  if (resuming) {
    // A set has no order; sorting brings back the payload's.
    files = previous->selection->failed.values();
    std::sort(files.begin(), files.end());
  } else {
    for (int i = 0; i < payload.files.size(); ++i) files.append(i);
  }
  const std::optional<QString> text = resuming ? std::nullopt : payload.text;
  QCoro::Task<ShareSelection> sending = sendInto(*roomId, payload, text, files, createdIds);
  ShareSelection selection = co_await std::move(sending);
  // Earlier results are carried over, as this run saw only the retried files. In the example
  // above, once file 1 arrives, sent is 0 and 1 and tooLarge is still 2, so the outcome stays
  // incomplete.
  if (resuming) {
    selection.tooLarge.unite(previous->selection->tooLarge);
    selection.sent.unite(previous->selection->sent);
  }
  out.roomId = roomId;
  out.selection = selection;
  co_return out;
}

QCoro::Task<ShareSelection> ShareDelivery::sendInto(QString roomId, SharedPayload payload, std::optional<QString> text,
                                                    QList<int> files, QList<QString>* createdIds) {
  auto rooms = rooms_;
  ShareSelection selection;
  // Whether the room is end-to-end encrypted decides how anything may go in.
  std::optional<bool> e2e;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<ChatRoomDetail> loading = rooms->loadRoom(roomId);
    const ChatRoomDetail detail = co_await std::move(loading);
    e2e = detail.room.e2eEnabled.value_or(false);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.service", "the room was not read; the share is sent without its details",
                                 ran.failure());
  }
  // A failed text already makes the next attempt send everything, so the files are marked only
  // when there was no text to fail.
  auto failAll = [&] {
    if (text && !text->trimmed().isEmpty()) selection.textFailed = true;
    if (!selection.textFailed)
      for (int i : files)
        if (i >= 0 && i < payload.files.size() && payload.files.at(i).readable) selection.failed.insert(i);
  };
  // Still empty when the room could not be read: without knowing whether it is encrypted, neither
  // text nor files may go.
  if (!e2e) {
    failAll();
    co_return selection;
  }
  // A short text goes with the first file that arrives, as its caption (never into an encrypted
  // room, where files are not sent); a long one, or one without files, is a message of its own.
  std::optional<QString> caption;
  // Without a file that will really be tried, a caption would have nothing to travel with.
  const bool anyFile = std::any_of(files.begin(), files.end(), [&](int i) {
    return i >= 0 && i < payload.files.size() && payload.files.at(i).readable;
  });
  // The limit counts code points of the trimmed text, so an emoji stored as two UTF-16 units
  // counts once. 1000 is still a caption, 1001 a message of its own.
  if (text && !text->trimmed().isEmpty() && !*e2e && anyFile && text->trimmed().toUcs4().size() <= 1000) {
    caption = text->trimmed();
    text.reset();
  }
  if (text && !text->trimmed().isEmpty()) {
    const QString clientId = clientIds_->idFor(roomId, QStringLiteral("share|") + *text);
    try {
      if (*e2e) {
        std::optional<QString> ciphertext;
        if (encrypt_) {
          QCoro::Task<std::optional<QString>> encrypting = encrypt_(roomId, wrapE2eText(E2eText{*text, std::nullopt}));
          const std::optional<QString> sealed = co_await std::move(encrypting);
          ciphertext = sealed;
        }
        // No encryptor, or no ciphertext from it, takes the same path as a refused send: the text
        // is marked failed and never falls back to plain.
        if (!ciphertext) throw ChatError{};
        QCoro::Task<ChatMessage> sendingText = rooms->messages().sendEncrypted(roomId, *ciphertext, clientId);
        const ChatMessage sent = co_await std::move(sendingText);
        if (createdIds) createdIds->append(sent.id);
      } else {
        QCoro::Task<ChatMessage> sendingText = rooms->messages().sendText(roomId, *text, clientId, std::nullopt, {});
        const ChatMessage sent = co_await std::move(sendingText);
        if (createdIds) createdIds->append(sent.id);
      }
      // Only after success: a failed text keeps its id for the retry, while the same text shared
      // again later is a new message.
      clientIds_->reset();
    } catch (const ChatError&) {
      selection.textFailed = true;
      co_return selection;  // no file is tried after a failed text
    }
  }
  for (int i : files) {
    if (i < 0 || i >= payload.files.size() || !payload.files.at(i).readable) continue;
    if (*e2e) {
      // Counted as failed, not skipped silently, so the outcome does not pass for complete.
      selection.failed.insert(i);
      continue;
    }
    const SharedFile& f = payload.files.at(i);
    // The position is the one in the payload, also when resuming, so a retried file finds its
    // earlier id. Two files with equal bytes at positions 0 and 1 still get an id each.
    const QString fileKey = roomId + u'|' + QString::number(i) + u'|' +
                            QString::fromLatin1(QCryptographicHash::hash(f.bytes, QCryptographicHash::Sha256).toHex());
    if (!fileClientIds_.contains(fileKey)) fileClientIds_.insert(fileKey, platform::newClientId());
    const QString fileClientId = fileClientIds_.value(fileKey);
    try {
      // The caption is offered with each upload until one succeeds; if file 0 fails, file 1
      // carries it.
      QCoro::Task<ChatMessage> uploading =
          rooms->messages().uploadFile(roomId, f.fileName, f.bytes, caption, std::optional<QString>(fileClientId));
      const ChatMessage sent = co_await std::move(uploading);
      selection.sent.insert(i);
      caption.reset();  // it goes with one file only
      if (createdIds) createdIds->append(sent.id);
    } catch (const ChatError& e) {
      // Kept apart from the failed ones because resuming retries only those; the same bytes would
      // be too large again.
      if (e.status == 413)
        selection.tooLarge.insert(i);
      else
        selection.failed.insert(i);
    }
  }
  // A caption that went with no file was not delivered: the next attempt sends all again (no
  // file arrived, so nothing is sent twice), rather than the files without their text.
  if (caption) selection.textFailed = true;
  co_return selection;
}

}  // namespace tarn::chat
