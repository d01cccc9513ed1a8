/*
 * Supplies the functions through which an open room reaches the account's end-to-end session. Each
 * provider builds a function that captures the container and looks the session up when it is
 * called, so building one needs no session yet. A session that cannot be had becomes an empty
 * result or a log line, not an exception. Texts cross this boundary wrapped, except for the kept
 * plaintext, which is unwrapped here. The keys watch differs from the rest: it returns its
 * subscription at once and connects it to the session later.
 */
#include "app/chat/service/room_e2e_calls.h"
#include "app/chat/service/room_log.h"

#include "app/chat/service/e2e/e2e_kept_texts.h"
#include "app/chat/service/e2e/e2e_message_cipher.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/chat/service/e2e_envelope.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLoggingCategory>

namespace tarn::chat {

namespace {

// The account's end-to-end session, or what kept it (no registered device, signed out).
QCoro::Task<platform::Outcome<std::shared_ptr<E2eSession>>> sessionOf(platform::ProviderContainer* c) {
  // A failed lookup comes back as a value, so the encryptor and the decryptor can test for it and
  // log the reason.
  return platform::outcomeOf([c] { return c->future(e2eSessionProvider); });
}

}  // namespace

// The account's end-to-end session encrypts; a session that cannot be had (no registered device,
// a failure) encrypts nothing, so the send fails instead of going out in plaintext.
const platform::Provider<RoomEncryptor> roomEncryptorProvider(
    QStringLiteral("roomEncryptorProvider"), [](platform::Ref& ref) -> RoomEncryptor {
      // The container is captured, not ref: the function is called long after this builder has
      // returned, and the container has to outlive it.
      platform::ProviderContainer* c = &ref.container();
      ref.watch(e2eRelayServiceProvider);
      return [c](QString roomId, QString plaintext) -> QCoro::Task<std::optional<QString>> {
        const platform::Outcome<std::shared_ptr<E2eSession>> session = co_await sessionOf(c);
        if (!session) {
          qCWarning(lcRoom).noquote() << "no end-to-end session:" << platform::describeError(session.failure());
          co_return std::nullopt;
        }
        // Only the session lookup is turned into none above; an exception thrown by the encryption
        // itself passes on to the caller.
        QCoro::Task<std::optional<QString>> encrypting = session.value()->cipher().encryptText(roomId, plaintext);
        co_return co_await std::move(encrypting);
      };
    });

const platform::Provider<PlaintextKeeper> plaintextKeeperProvider(
    QStringLiteral("plaintextKeeperProvider"), [](platform::Ref& ref) -> PlaintextKeeper {
      platform::ProviderContainer* c = &ref.container();
      ref.watch(e2eRelayServiceProvider);
      return [c](QString roomId, QString messageId, QString plaintext) -> QCoro::Task<void> {
        // The lookup and the write share one outcome, so a failure in either is logged below and
        // the task still ends normally. RoomEncryptedTexts::send() awaits this after the server
        // took the message, and must still return its copy. Capturing by reference works because
        // this coroutine's frame holds the parameters until the inner task has ended.
        QCoro::Task<platform::Outcome<void>> keptTask = platform::outcomeOf([&]() -> QCoro::Task<void> {
          QCoro::Task<std::shared_ptr<E2eSession>> reading = c->future(e2eSessionProvider);
          const std::shared_ptr<E2eSession> session = co_await std::move(reading);
          QCoro::Task<void> remembering = session->texts().rememberPlaintext(roomId, messageId, plaintext);
          co_await std::move(remembering);
        });
        const platform::Outcome<void> kept = co_await std::move(keptTask);
        if (!kept) qCWarning(lcRoom).noquote() << "own plaintext not kept:" << platform::describeError(kept.failure());
      };
    });

const platform::Provider<RoomDecryptor> roomDecryptorProvider(
    QStringLiteral("roomDecryptorProvider"), [](platform::Ref& ref) -> RoomDecryptor {
      platform::ProviderContainer* c = &ref.container();
      ref.watch(e2eRelayServiceProvider);
      return [c](QString roomId, QString ciphertext, QString messageId,
                 std::optional<QString> senderUserId) -> QCoro::Task<RoomReading> {
        const platform::Outcome<std::shared_ptr<E2eSession>> session = co_await sessionOf(c);
        if (!session)
          qCDebug(lcRoom).noquote() << "no end-to-end session:" << platform::describeError(session.failure());
        // The default reading, no text and no mismatch, is also the answer without a session. The
        // room treats it as a message it cannot read with its present keys.
        RoomReading read;
        // Both tests are needed: the lookup may fail, or succeed with a null session.
        if (session && session.value()) {
          const std::shared_ptr<E2eSession>& s = session.value();
          QCoro::Task<std::optional<QString>> decrypting =
              s->cipher().decryptMessage(roomId, ciphertext, messageId, senderUserId);
          read.wrapped = co_await std::move(decrypting);
          // Asked after the decryption has ended, and passed on beside the text; the room looks at
          // this flag before it looks at the text.
          read.senderMismatch = s->cipher().senderMismatch(roomId, messageId);
        }
        co_return read;
      };
    });

const platform::Provider<KeptPlaintext> keptPlaintextProvider(
    QStringLiteral("keptPlaintextProvider"), [](platform::Ref& ref) -> KeptPlaintext {
      platform::ProviderContainer* c = &ref.container();
      ref.watch(e2eRelayServiceProvider);
      return [c](QString roomId, QString messageId) -> QCoro::Task<std::optional<QString>> {
        // Stays none when the session, the lookup or the kept entry is missing; the caller cannot
        // tell these apart except by the log.
        std::optional<QString> text;
        QCoro::Task<platform::Outcome<void>> lookedTask = platform::outcomeOf([&]() -> QCoro::Task<void> {
          QCoro::Task<std::shared_ptr<E2eSession>> reading = c->future(e2eSessionProvider);
          const std::shared_ptr<E2eSession> session = co_await std::move(reading);
          QCoro::Task<std::optional<QString>> looking = session->texts().keptText(roomId, messageId);
          if (const std::optional<QString> wrapped = co_await std::move(looking)) text = unwrapE2eText(*wrapped).text;
        });
        const platform::Outcome<void> looked = co_await std::move(lookedTask);
        if (!looked) qCDebug(lcRoom).noquote() << "no kept text:" << platform::describeError(looked.failure());
        co_return text;
      };
    });

namespace {
// Connects the listener once the session is there and puts the subscription into `into`, which the
// caller already holds. A failed lookup becomes a null session, and then nothing is ever
// connected.
QCoro::Task<void> subscribeToKeys(platform::ProviderContainer* c, std::function<void(const QString&)> listener,
                                  std::shared_ptr<platform::Subscription> into, std::shared_ptr<bool> cancelled) {
  QCoro::Task<std::shared_ptr<E2eSession>> sessionTask =
      platform::valueOr([c] { return c->future(e2eSessionProvider); }, std::shared_ptr<E2eSession>(), "chat.service",
                        "no session: no keys to wait for");
  const std::shared_ptr<E2eSession> session = co_await std::move(sessionTask);
  // The flag is read after the wait, because the watch may have been cancelled during it. Nothing
  // suspends between this test and the assignment, so on the event loop no cancel can fall between
  // them.
  if (session && !*cancelled) *into = session->onRoomKeys(std::move(listener));
}
}  // namespace

const platform::Provider<RoomKeysWatch> roomKeysWatchProvider(
    QStringLiteral("roomKeysWatchProvider"), [](platform::Ref& ref) -> RoomKeysWatch {
      platform::ProviderContainer* c = &ref.container();
      ref.watch(e2eRelayServiceProvider);
      return [c](std::function<void(const QString&)> listener) {
        // Shared by the detached task and the returned subscription, as either may finish first.
        auto inner = std::make_shared<platform::Subscription>();
        auto cancelled = std::make_shared<bool>(false);
        platform::detach(subscribeToKeys(c, std::move(listener), inner, cancelled),
                         QStringLiteral("end-to-end keys watch"));
        return platform::Subscription([inner, cancelled] {
          *cancelled = true;
          // Covers both orders of events: before the session came, inner is still empty and the
          // flag above keeps the task from subscribing; afterwards this ends the real
          // subscription.
          inner->cancel();
        });
      };
    });

}  // namespace tarn::chat
