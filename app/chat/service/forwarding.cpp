/*
 * Sends picked messages to rooms and people in two passes and counts which targets were reached.
 * The picks are first split into ids, which go out in one server call for all targets, and
 * decrypted texts, which are sent again target by target. Both passes write to one table of
 * targets, where an entry starts as reached and can only turn to failed. A target therefore counts
 * as reached only if nothing failed for it in either pass.
 */
#include "app/chat/service/forwarding.h"

#include "app/chat/public/chat_collab_service.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_room_admin_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/e2e_envelope.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"
#include "app/platform/state/provider.h"

#include <QtCore/QSet>

#include <algorithm>

namespace tarn::chat {

ForwardSplit splitForwardable(const QList<ChatMessage>& picked, const QHash<QString, QString>& plaintexts) {
  QList<ChatMessage> ordered = picked;
  // Stable, so picks with equal seq keep the order in which they were picked. The limit below then
  // cuts off the highest seq values, not the last picked.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const ChatMessage& a, const ChatMessage& b) { return a.seq < b.seq; });
  ForwardSplit split;
  int taken = 0;
  for (const ChatMessage& m : ordered) {
    // Checked before the limit, so a deleted message, poll, call, live location or system message
    // uses up none of the kMaxForwarded places.
    if (m.isDeleted() || m.poll || m.call || m.liveLocation || m.systemKind) continue;
    if (taken == kMaxForwarded) break;
    // Counted before the text lookup, so an encrypted message without a text still takes a place.
    ++taken;
    if (!m.encrypted.value_or(false)) {
      split.ids.append(m.id);
      continue;
    }
    const QString text = plaintexts.value(m.id);
    if (!text.trimmed().isEmpty()) split.texts.append(text);
  }
  // Worked out from the totals so that each cause of skipping is covered. With 22 picks, one of
  // them deleted and one of the 20 taken lacking its text, the lists hold 19 and skipped is 3.
  split.skipped = int(picked.size() - split.ids.size() - split.texts.size());
  return split;
}

Forwarding::Forwarding(std::shared_ptr<ChatRoomsService> rooms, std::shared_ptr<ChatCollabService> collab,
                       RoomEncryptor encrypt, PlaintextKeeper remember, ConfirmAsk confirmPlain)
    : rooms_(std::move(rooms)),
      collab_(std::move(collab)),
      encrypt_(std::move(encrypt)),
      remember_(std::move(remember)),
      confirmPlain_(std::move(confirmPlain)) {}

Forwarding Forwarding::from(platform::ProviderContainer& container, ConfirmAsk confirmPlain) {
  return Forwarding(container.read(roomServiceProvider), container.read(collabServiceProvider),
                    container.read(roomEncryptorProvider), container.read(plaintextKeeperProvider),
                    std::move(confirmPlain));
}

// The arguments are taken by value because the coroutine goes on after its caller's expression has
// ended. It also reads members after suspending, so the Forwarding object must outlive the
// returned task.
QCoro::Task<ForwardReport> Forwarding::forward(QString fromRoomId, QList<ChatMessage> picked,
                                               QHash<QString, QString> plaintexts, QList<QString> toRoomIds,
                                               QList<QString> toUserIds) {
  auto rooms = rooms_;
  auto collab = collab_;
  const ForwardSplit split = splitForwardable(picked, plaintexts);
  ForwardReport report;
  report.skipped = split.skipped;
  // Target key ("room:" / "person:") to whether it was reached so far.
  QHash<QString, bool> reached;
  // The prefix keeps a room and a person with the same id apart. An id listed twice makes one
  // entry and is counted once in the report.
  for (const QString& id : toRoomIds) reached.insert(QStringLiteral("room:") + id, true);
  for (const QString& id : toUserIds) reached.insert(QStringLiteral("person:") + id, true);
  if (!split.ids.isEmpty()) {
    try {
      QCoro::Task<QList<ForwardResult>> forwarding =
          collab->forwardMessages(fromRoomId, split.ids, toRoomIds, toUserIds);
      const QList<ForwardResult> results = co_await std::move(forwarding);
      for (const ForwardResult& r : results) {
        // A result without a code is a success and leaves its entry as it is.
        if (!r.code) continue;
        // The user id is looked at first, so a result that carries both ids is booked to the
        // person, the key under which that target was entered.
        if (r.userId)
          reached.insert(QStringLiteral("person:") + *r.userId, false);
        else if (r.roomId)
          reached.insert(QStringLiteral("room:") + *r.roomId, false);
      }
    } catch (const ChatError& e) {
      // Ends the whole run before the texts are sent. The report then has the error and the
      // skipped count, with reached and failed both left at 0. Exceptions of other types pass on
      // to the caller.
      report.error = e;
      co_return report;
    }
  }
  if (!split.texts.isEmpty()) {
    // Both flags are shared by all targets: the user is asked at most once, at the first
    // unencrypted room, and the answer holds for the later ones. Without a confirmPlain_ callback
    // the answer stays no.
    bool plainAllowed = false;
    bool asked = false;
    // By value: a coroutine outlives the full expression that passed its arguments.
    auto resend = [&](QString key, ChatRoomDetail room) -> QCoro::Task<void> {
      if (!room.room.e2eEnabled.value_or(false) && !asked) {
        // Set before the question is awaited, so if asking throws, it is not put again and the
        // remaining plain targets are refused.
        asked = true;
        if (confirmPlain_) {
          QCoro::Task<bool> asking = confirmPlain_({QStringLiteral("app.chat_collab.forward_plain_title"),
                                                    QStringLiteral("app.chat_collab.forward_plain_body"),
                                                    QStringLiteral("app.chat_collab.forward_plain_confirm")});
          plainAllowed = co_await std::move(asking);
        }
      }
      QCoro::Task<bool> sending = resendToRoom(room, split.texts, &plainAllowed);
      const bool ok = co_await std::move(sending);
      if (!ok) reached.insert(key, false);
    };
    for (const QString& id : toRoomIds) {
      // Loading the room and sending to it run as one attempt whose failure comes back as a value,
      // so one unreachable room does not stop the loop. Targets are handled one after another,
      // which keeps the shared flags consistent.
      QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
        QCoro::Task<ChatRoomDetail> loading = rooms->loadRoom(id);
        const ChatRoomDetail room = co_await std::move(loading);
        QCoro::Task<void> running = resend(QStringLiteral("room:") + id, room);
        co_await std::move(running);
      });
      const platform::Outcome<void> ran = co_await std::move(attempt);
      if (!ran) {
        platform::noteHandledFailure("chat.service", "the room was not reached", ran.failure());
        reached.insert(QStringLiteral("room:") + id, false);
      }
    }
    for (const QString& id : toUserIds) {
      QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
        // A person is reached through the direct room with them. From there the path is the same
        // as for a room, but the entry stays under the person's key.
        QCoro::Task<ChatRoomDetail> opening = rooms->admin().openDirectRoom(id);
        const ChatRoomDetail room = co_await std::move(opening);
        QCoro::Task<void> running = resend(QStringLiteral("person:") + id, room);
        co_await std::move(running);
      });
      const platform::Outcome<void> ran = co_await std::move(attempt);
      if (!ran) {
        platform::noteHandledFailure("chat.service", "the person was not reached", ran.failure());
        reached.insert(QStringLiteral("person:") + id, false);
      }
    }
  }
  for (bool ok : std::as_const(reached)) (ok ? report.reached : report.failed) += 1;
  co_return report;
}

// Sends the texts in order and stops at the first that fails. Texts sent before that are not taken
// back, so false can also mean that a part arrived. plainAllowed points into the caller's frame
// and must stay valid until the task is done.
QCoro::Task<bool> Forwarding::resendToRoom(ChatRoomDetail room, QList<QString> texts, bool* plainAllowed) {
  auto rooms = rooms_;
  const bool encrypted = room.room.e2eEnabled.value_or(false);
  // Decrypted text goes into a plain room only once the user agreed to it.
  if (!encrypted && !*plainAllowed) co_return false;
  ClientIdSource ids(platform::RandomSource::secure());
  for (const QString& text : texts) {
    const QString clientId = ids.idFor(room.room.id, QStringLiteral("fwd|") + text);
    ids.reset();
    // False: the text may not go out (no encryption at hand, or none made).
    auto sendOne = [&]() -> QCoro::Task<bool> {
      if (!encrypted) {
        QCoro::Task<ChatMessage> sending = rooms->messages().sendText(room.room.id, text, clientId, std::nullopt, {});
        (void)co_await std::move(sending);
        co_return true;
      }
      // Without an encryptor the text is held back; an encrypted room never falls back to
      // sendText.
      if (!encrypt_) co_return false;
      const QString wrapped = wrapE2eText(E2eText{text, std::nullopt});
      QCoro::Task<std::optional<QString>> encrypting = encrypt_(room.room.id, wrapped);
      const std::optional<QString> ciphertext = co_await std::move(encrypting);
      if (!ciphertext) co_return false;
      QCoro::Task<ChatMessage> sending = rooms->messages().sendEncrypted(room.room.id, *ciphertext, clientId);
      const ChatMessage sent = co_await std::move(sending);
      // This device keeps what it sent, as the send road does, so the copy reads here too.
      if (remember_) {
        // Stores the wrapped form, the same string that was given to the encryptor, under the id
        // the server returned; that is why it has to follow the send.
        QCoro::Task<void> keeping = remember_(room.room.id, sent.id, wrapped);
        co_await std::move(keeping);
      }
      co_return true;
    };
    QCoro::Task<platform::Outcome<bool>> attempt = platform::outcomeOf(std::move(sendOne));
    const platform::Outcome<bool> forwarded = co_await std::move(attempt);
    if (!forwarded) {
      platform::noteHandledFailure("chat.service", "a forwarded text was not sent", forwarded.failure());
      co_return false;
    }
    if (!forwarded.value()) co_return false;
  }
  co_return true;
}

}  // namespace tarn::chat
