#include "app/chat/service/chat_room_state.h"
#include "app/platform/async/handled_failure.h"

#include "app/chat/model/chat_rooms.h"
#include "app/chat/model/message_list.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/core/offline/outbox.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>

#include <exception>

namespace tarn::chat {

namespace {

Q_LOGGING_CATEGORY(lcRoom, "tarn.chat.room")

constexpr int kTicksPerConnectedCatchUp = 6;

// Placeholders whose outbox entry went through, as the outbox and the chat model know them.
QSet<QString> sentPlaceholdersNow() { return core::sentPlaceholders() + sentPlaceholderIds(); }

ChatError genericSendError() { return ChatError{}; }

// What an edit or a deletion shows: its own chat error, else the generic one (the cause noted).
std::optional<ChatError> sendErrorOf(const platform::Outcome<void>& done, const char* outcome) {
  if (done) return std::nullopt;
  if (const auto* e = platform::errorAs<ChatError>(done.failure())) return *e;
  platform::noteHandledFailure("chat.service", outcome, done.failure());
  return genericSendError();
}

// The account's end-to-end session, or what kept it (no registered device, signed out).
QCoro::Task<platform::Outcome<std::shared_ptr<E2eSession>>> sessionOf(platform::ProviderContainer* c) {
  return platform::outcomeOf([c] { return c->future(e2eSessionProvider); });
}

}  // namespace

QString ClientIdSource::idFor(const QString& roomId, const QString& draftKey) {
  const QString key = roomId + QChar(u'\0') + draftKey;
  if (cachedKey_ != key || !cachedId_) {
    cachedKey_ = key;
    cachedId_ = platform::newClientId(random_);
  }
  return *cachedId_;
}

void ClientIdSource::reset() {
  cachedKey_.reset();
  cachedId_.reset();
}

QString composerDraftKey(const std::optional<QString>& replyId, const QList<QString>& mentionIds, const QString& text) {
  // No mention scope and never urgent on this road: their parts are fixed.
  return replyId.value_or(QString()) + u'|' + mentionIds.join(u',') + QStringLiteral("|null|false|") + text;
}

bool isSendableText(const QString& text) { return !text.trimmed().isEmpty() && text.toUtf8().size() <= kMaxSendBytes; }

ChatMessage PendingChatMessage::toMessage(const QString& roomId, const QString& myUserId, int position) const {
  QJsonArray mentions;
  for (const QString& id : mentionIds) mentions.append(id);
  QJsonObject o{{QStringLiteral("id"), localId(clientId)},
                {QStringLiteral("room_id"), roomId},
                {QStringLiteral("body"), body},
                {QStringLiteral("created_at"), ChatTime::fromDateTime(createdAt.toUTC()).text()},
                {QStringLiteral("mentions"), mentions},
                {QStringLiteral("reactions"), QJsonArray()},
                {QStringLiteral("reply_count"), 0},
                {QStringLiteral("seq"), kLocalSeqOffset + position},
                {QStringLiteral("version"), 0},
                {QStringLiteral("sender_user_id"), myUserId}};
  if (parentId)
    o.insert(QStringLiteral("parent_id"), *parentId);
  else if (replyRef)
    o.insert(QStringLiteral("parent_id"), replyRef->id);
  return ChatMessage::fromJson(o);
}

RoomCalls RoomCalls::of(std::shared_ptr<ChatRoomsService> s) {
  RoomCalls c;
  c.fetchMessages = [s](QString room, int limit, std::optional<qint64> after, std::optional<qint64> before) {
    return s->fetchMessages(std::move(room), limit, after, before);
  };
  c.loadRoom = [s](QString room) { return s->loadRoom(std::move(room)); };
  c.markRead = [s](QString room, qint64 seq) { return s->markRead(std::move(room), seq); };
  c.markDelivered = [s](QString room, qint64 seq) { return s->markDelivered(std::move(room), seq); };
  c.sendText = [s](QString room, QString body, QString clientId, std::optional<QString> parent, QList<QString> mentions,
                   std::optional<QString> scope) {
    return s->sendText(std::move(room), std::move(body), std::move(clientId), std::move(parent), std::move(mentions),
                       std::move(scope));
  };
  c.sendEncrypted = [s](QString room, QString ciphertext, QString clientId) {
    return s->sendEncrypted(std::move(room), std::move(ciphertext), std::move(clientId));
  };
  c.editMessage = [s](QString room, QString id, QString text) {
    return s->editMessage(std::move(room), std::move(id), std::move(text));
  };
  c.deleteMessage = [s](QString room, QString id) { return s->deleteMessage(std::move(room), std::move(id)); };
  return c;
}

// The account's end-to-end session encrypts; a session that cannot be had (no registered device,
// a failure) encrypts nothing, so the send fails instead of going out in plaintext.
const platform::Provider<RoomEncryptor> roomEncryptorProvider(
    QStringLiteral("roomEncryptorProvider"), [](platform::Ref& ref) -> RoomEncryptor {
      platform::ProviderContainer* c = &ref.container();
      ref.watch(e2eRelayServiceProvider);
      return [c](QString roomId, QString plaintext) -> QCoro::Task<std::optional<QString>> {
        const platform::Outcome<std::shared_ptr<E2eSession>> session = co_await sessionOf(c);
        if (!session) {
          qCWarning(lcRoom).noquote() << "no end-to-end session:" << platform::describeError(session.failure());
          co_return std::nullopt;
        }
        QCoro::Task<std::optional<QString>> encrypting = session.value()->encryptText(roomId, plaintext);
        co_return co_await std::move(encrypting);
      };
    });

const platform::Provider<PlaintextKeeper> plaintextKeeperProvider(
    QStringLiteral("plaintextKeeperProvider"), [](platform::Ref& ref) -> PlaintextKeeper {
      platform::ProviderContainer* c = &ref.container();
      ref.watch(e2eRelayServiceProvider);
      return [c](QString roomId, QString messageId, QString plaintext) -> QCoro::Task<void> {
        QCoro::Task<platform::Outcome<void>> keptTask = platform::outcomeOf([&]() -> QCoro::Task<void> {
          QCoro::Task<std::shared_ptr<E2eSession>> reading = c->future(e2eSessionProvider);
          const std::shared_ptr<E2eSession> session = co_await std::move(reading);
          QCoro::Task<void> remembering = session->rememberPlaintext(roomId, messageId, plaintext);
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
        RoomReading read;
        if (session && session.value()) {
          const std::shared_ptr<E2eSession>& s = session.value();
          QCoro::Task<std::optional<QString>> decrypting =
              s->decryptMessage(roomId, ciphertext, messageId, senderUserId);
          read.wrapped = co_await std::move(decrypting);
          read.senderMismatch = s->senderMismatch(roomId, messageId);
        }
        co_return read;
      };
    });

const platform::Provider<KeptPlaintext> keptPlaintextProvider(
    QStringLiteral("keptPlaintextProvider"), [](platform::Ref& ref) -> KeptPlaintext {
      platform::ProviderContainer* c = &ref.container();
      ref.watch(e2eRelayServiceProvider);
      return [c](QString roomId, QString messageId) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> text;
        QCoro::Task<platform::Outcome<void>> lookedTask = platform::outcomeOf([&]() -> QCoro::Task<void> {
          QCoro::Task<std::shared_ptr<E2eSession>> reading = c->future(e2eSessionProvider);
          const std::shared_ptr<E2eSession> session = co_await std::move(reading);
          QCoro::Task<std::optional<QString>> looking = session->keptText(roomId, messageId);
          if (const std::optional<QString> wrapped = co_await std::move(looking)) text = unwrapE2eText(*wrapped).text;
        });
        const platform::Outcome<void> looked = co_await std::move(lookedTask);
        if (!looked) qCDebug(lcRoom).noquote() << "no kept text:" << platform::describeError(looked.failure());
        co_return text;
      };
    });

namespace {
QCoro::Task<void> subscribeToKeys(platform::ProviderContainer* c, std::function<void(const QString&)> listener,
                                  std::shared_ptr<platform::Subscription> into, std::shared_ptr<bool> cancelled) {
  QCoro::Task<std::shared_ptr<E2eSession>> sessionTask =
      platform::valueOr([c] { return c->future(e2eSessionProvider); }, std::shared_ptr<E2eSession>(), "chat.service",
                        "no session: no keys to wait for");
  const std::shared_ptr<E2eSession> session = co_await std::move(sessionTask);
  if (session && !*cancelled) *into = session->onRoomKeys(std::move(listener));
}
}  // namespace

const platform::Provider<RoomKeysWatch> roomKeysWatchProvider(
    QStringLiteral("roomKeysWatchProvider"), [](platform::Ref& ref) -> RoomKeysWatch {
      platform::ProviderContainer* c = &ref.container();
      ref.watch(e2eRelayServiceProvider);
      return [c](std::function<void(const QString&)> listener) {
        auto inner = std::make_shared<platform::Subscription>();
        auto cancelled = std::make_shared<bool>(false);
        platform::detach(subscribeToKeys(c, std::move(listener), inner, cancelled),
                         QStringLiteral("end-to-end keys watch"));
        return platform::Subscription([inner, cancelled] {
          *cancelled = true;
          inner->cancel();
        });
      };
    });

ChatRoomDeps chatRoomDepsFrom(platform::ProviderContainer& container, QString myUserId, const platform::Clock& clock) {
  platform::ProviderContainer* c = &container;
  ChatRoomDeps deps;
  deps.calls = RoomCalls::of(container.read(roomServiceProvider));
  deps.roomInList = [c](const QString& roomId) -> std::optional<ChatRoom> {
    const ChatRoomsState state = c->read(chatRoomsProvider);
    const int at = state.indexOf(roomId);
    return at < 0 ? std::nullopt : std::optional<ChatRoom>(state.rooms.at(at));
  };
  deps.upsertRoom = [c](const ChatRoom& room) { c->readNotifier(chatRoomsProvider).upsert(room); };
  deps.refreshHead = [c] { c->readNotifier(chatRoomsProvider).refreshHead(); };
  deps.feed = container.read(chatEventFeedProvider);
  deps.myUserId = std::move(myUserId);
  deps.clock = &clock;
  deps.encrypt = container.read(roomEncryptorProvider);
  deps.remember = container.read(plaintextKeeperProvider);
  deps.decrypt = container.read(roomDecryptorProvider);
  deps.watchKeys = container.read(roomKeysWatchProvider);
  return deps;
}

std::shared_ptr<ChatRoomState> ChatRoomState::create(QString roomId, ChatRoomDeps deps) {
  return std::shared_ptr<ChatRoomState>(new ChatRoomState(std::move(roomId), std::move(deps)));
}

ChatRoomState::ChatRoomState(QString roomId, ChatRoomDeps deps)
    : roomId_(std::move(roomId)),
      deps_(std::move(deps)),
      clientIds_(std::make_unique<ClientIdSource>(deps_.random ? *deps_.random : platform::RandomSource::secure())) {
  if (!deps_.clock) deps_.clock = &platform::systemClock();
}

ChatRoomState::~ChatRoomState() = default;

void ChatRoomState::open() {
  if (deps_.feed && !feedSubscription_.isActive()) {
    std::weak_ptr<ChatRoomState> weak = weak_from_this();
    feedSubscription_ = deps_.feed->open([weak](const ChatStreamItem& item) {
      if (auto self = weak.lock()) self->onChatEvent(item);
    });
  }
  if (deps_.watchKeys && !keysSubscription_.isActive()) {
    std::weak_ptr<ChatRoomState> weak = weak_from_this();
    keysSubscription_ = deps_.watchKeys([weak](const QString& roomId) {
      const std::shared_ptr<ChatRoomState> self = weak.lock();
      if (!self || roomId != self->roomId_) return;
      ++self->keysSeen_;
      self->undecryptable_.clear();
      self->decryptSoon();
    });
  }
  platform::detach(loadDetail(), QStringLiteral("chat room detail"));
  platform::detach(loadInitial(), QStringLiteral("chat room first page"));
}

void ChatRoomState::dispose() {
  disposed_ = true;
  feedSubscription_.cancel();
  keysSubscription_.cancel();
}

void ChatRoomState::changed() {
  if (!disposed_ && deps_.changed) deps_.changed();
}

void ChatRoomState::merge(const QList<ChatMessage>& fetched) {
  const QSet<QString> sent = sentPlaceholdersNow();
  const bool older = prependOlder(fetched, sent);
  if (!older) messages_ = mergeMessages(messages_, fetched, sent);
  ++contentRevision_;
  if (older) olderPage_ = {contentRevision_, fetched.size()};
  for (const ChatMessage& m : fetched) revisions_.insert(m.id, ++lastRevision_);
  decryptSoon();
}

// A page wholly older than the loaded messages goes in front of them, as mergeMessages would put
// it, without copying the room.
bool ChatRoomState::prependOlder(const QList<ChatMessage>& fetched, const QSet<QString>& sent) {
  if (messages_.isEmpty() || fetched.isEmpty()) return false;
  const qint64 oldest = messages_.first().seq;
  QSet<QString> ids;
  ids.reserve(fetched.size());
  for (const ChatMessage& m : fetched) {
    if (m.seq >= oldest || sent.contains(m.id)) return false;
    ids.insert(m.id);
  }
  if (ids.size() != fetched.size()) return false;
  // A loaded copy of one of them, or a placeholder whose send went through: merged as usual.
  for (const ChatMessage& m : std::as_const(messages_))
    if (ids.contains(m.id) || (!sent.isEmpty() && sent.contains(m.id))) return false;
  std::vector<const ChatMessage*> page;
  page.reserve(size_t(fetched.size()));
  for (const ChatMessage& m : fetched) page.push_back(&m);
  std::stable_sort(page.begin(), page.end(),
                   [](const ChatMessage* a, const ChatMessage* b) { return a->seq < b->seq; });
  // Each prepend is cheap once the list has room at its front, which its first one makes.
  for (auto it = page.crbegin(); it != page.crend(); ++it) messages_.prepend(**it);
  return true;
}

void ChatRoomState::decryptSoon() {
  if (!deps_.decrypt || disposed_) return;
  if (decrypting_) {
    decryptAgain_ = true;
    return;
  }
  decrypting_ = true;
  platform::detach(decryptRows(), QStringLiteral("chat room decryption"));
}

QCoro::Task<void> ChatRoomState::decryptRows() {
  auto self = shared_from_this();
  do {
    decryptAgain_ = false;
    // A copy: each decryption runs the event loop, and the list may change meanwhile.
    QList<ChatMessage> unread;
    for (const ChatMessage& m : messages_) {
      if (m.encrypted != true || m.isDeleted() || isLocalId(m.id) || isPendingId(m.id)) continue;
      if (!plaintexts_.contains(m.id) && !undecryptable_.contains(m.id) && !mismatched_.contains(m.id))
        unread.append(m);
    }
    for (const ChatMessage& row : unread) {
      if (disposed_) break;
      const int keysBefore = keysSeen_;
      QCoro::Task<platform::Outcome<RoomReading>> decryptedTask =
          platform::outcomeOf([&] { return deps_.decrypt(roomId_, row.body, row.id, row.senderUserId); });
      platform::Outcome<RoomReading> decrypted = co_await std::move(decryptedTask);
      if (!decrypted)
        qCDebug(lcRoom).noquote() << "message not decrypted:" << platform::describeError(decrypted.failure());
      const RoomReading read = decrypted ? std::move(decrypted).value() : RoomReading{};
      if (disposed_) break;
      if (read.senderMismatch) {
        mismatched_.insert(row.id);
        ++contentRevision_;
        changed();
      } else if (read.wrapped) {
        plaintexts_.insert(row.id, unwrapE2eText(*read.wrapped).text);
        ++contentRevision_;
        changed();
      } else if (keysSeen_ == keysBefore) {
        undecryptable_.insert(row.id);
      } else {
        decryptAgain_ = true;  // new keys came while it was tried with the old ones
      }
    }
  } while (decryptAgain_ && !disposed_);
  decrypting_ = false;
}

void ChatRoomState::upsertMessage(const ChatMessage& message) {
  if (disposed_) return;
  merge({message});
  changed();
}

void ChatRoomState::removeMessage(const QString& messageId) {
  if (disposed_) return;
  if (messages_.removeIf([&](const ChatMessage& m) { return m.id == messageId; }) > 0) {
    revisions_.remove(messageId);
    ++contentRevision_;
    changed();
  }
}

// --- loading -----------------------------------------------------------------------------

QCoro::Task<void> ChatRoomState::loadInitial() {
  auto self = shared_from_this();
  loading_ = true;
  loadError_.reset();
  changed();
  if (!lastReadSeqAtOpen_ && deps_.roomInList) {
    if (const std::optional<ChatRoom> room = deps_.roomInList(roomId_)) lastReadSeqAtOpen_ = room->myLastReadSeq;
  }
  QCoro::Task<platform::Outcome<void>> loadedTask = platform::outcomeOf([this]() -> QCoro::Task<void> {
    QCoro::Task<ChatMessagePage> fetching = deps_.calls.fetchMessages(roomId_, kRoomPageSize, {}, {});
    const ChatMessagePage page = co_await std::move(fetching);
    if (disposed_) co_return;
    messages_.clear();
    merge(page.items);
    if (!seqAtOpen_) seqAtOpen_ = highestConfirmedSeq(messages_);
    hasOlder_ = page.hasMore;
    loaded_ = true;
    loading_ = false;
    changed();
    QCoro::Task<void> marking = markRead();
    co_await std::move(marking);
  });
  const platform::Outcome<void> loaded = co_await std::move(loadedTask);
  if (!loaded && !disposed_) {
    if (const auto* f = platform::errorAs<core::ApiFailure>(loaded.failure())) {
      loadError_ = *f;
    } else {
      qCWarning(lcRoom) << "first page of a room failed:" << platform::describeError(loaded.failure());
      loadError_ = core::ApiFailure{};
    }
    loading_ = false;
    changed();
  }
}

QCoro::Task<void> ChatRoomState::loadOlder() {
  auto self = shared_from_this();
  loading_ = true;
  changed();
  QCoro::Task<bool> paging = platform::stepOrNote(
      [this]() -> QCoro::Task<void> {
        QCoro::Task<ChatMessagePage> fetching =
            deps_.calls.fetchMessages(roomId_, kRoomPageSize, std::nullopt, lowestSeq(messages_));
        const ChatMessagePage page = co_await std::move(fetching);
        if (disposed_) co_return;
        merge(page.items);
        hasOlder_ = page.hasMore;
      },
      "chat.service", "Shown nowhere: the entry stays and the user may ask again.");
  co_await std::move(paging);
  if (disposed_) co_return;
  loading_ = false;
  changed();
}

QCoro::Task<void> ChatRoomState::fetchNewer() {
  if (loading_ || !loaded_ || disposed_) co_return;
  auto self = shared_from_this();
  if (newerDone_) {
    // The running catch-up may have read before what this call is after: it runs once more,
    // and this call returns with it.
    fetchAgain_ = true;
    const platform::Promise<void> running = *newerDone_;
    co_await running;
    co_return;
  }
  fetchingNewer_ = true;
  platform::Promise<void> done = newerDone_.emplace();
  do {
    fetchAgain_ = false;
    QCoro::Task<void> once = fetchNewerOnce();
    co_await std::move(once);
  } while (fetchAgain_ && !disposed_);
  fetchingNewer_ = false;
  newerDone_.reset();
  done.resolve();
}

QCoro::Task<void> ChatRoomState::fetchNewerOnce() {
  QCoro::Task<bool> catchingUp = platform::stepOrNote(
      [this]() -> QCoro::Task<void> {
        bool stopped = false;
        for (int i = 0; i < kMaxCatchUpPages && !stopped; ++i) {
          QCoro::Task<ChatMessagePage> fetching =
              deps_.calls.fetchMessages(roomId_, kRoomPageSize, highestConfirmedSeq(messages_), std::nullopt);
          const ChatMessagePage page = co_await std::move(fetching);
          if (disposed_) break;
          stopped = page.items.isEmpty() || !page.hasMore;
          if (!page.items.isEmpty()) {
            merge(page.items);
            changed();
          }
        }
        if (!disposed_) {
          QCoro::Task<ChatMessagePage> newest = deps_.calls.fetchMessages(roomId_, kRoomPageSize, {}, {});
          const ChatMessagePage page = co_await std::move(newest);
          if (!disposed_) {
            merge(page.items);
            changed();
            platform::detach(loadDetail(), QStringLiteral("chat room detail"));
            QCoro::Task<void> marking = markRead();
            co_await std::move(marking);
          }
        }
      },
      "chat.service", "The next event or tick catches up again.");
  co_await std::move(catchingUp);
}

QCoro::Task<void> ChatRoomState::resync() {
  if (loading_ || !loaded_ || disposed_) co_return;
  auto self = shared_from_this();
  const qint64 lowest = lowestSeq(messages_);
  qint64 start = lowest >= 1 ? lowest - 1 : 0;
  QCoro::Task<bool> catchingUp = platform::stepOrNote(
      [this, start]() mutable -> QCoro::Task<void> {
        for (int i = 0; i < kMaxCatchUpPages; ++i) {
          QCoro::Task<ChatMessagePage> fetching =
              deps_.calls.fetchMessages(roomId_, kRoomPageSize, start, std::nullopt);
          const ChatMessagePage page = co_await std::move(fetching);
          if (disposed_) co_return;
          if (page.items.isEmpty()) break;
          merge(page.items);
          changed();
          start = highestConfirmedSeq(page.items);
          if (!page.hasMore) break;
        }
        platform::detach(loadDetail(), QStringLiteral("chat room detail"));
        QCoro::Task<void> marking = markRead();
        co_await std::move(marking);
      },
      "chat.service", "catching up after a gap failed; the next event or tick tries again");
  co_await std::move(catchingUp);
}

QCoro::Task<void> ChatRoomState::markRead() {
  auto self = shared_from_this();
  const qint64 seq = highestConfirmedSeq(messages_);
  platform::detach(markDeliveredUpTo(seq), QStringLiteral("chat delivered mark"));
  if (backgrounded_ || seq == 0 || seq <= readMarkSent_) co_return;
  std::optional<ChatRoom> room = deps_.roomInList ? deps_.roomInList(roomId_) : std::nullopt;
  if (room && room->myLastReadSeq >= seq) {
    readMarkSent_ = seq;
    co_return;
  }
  QCoro::Task<bool> marking =
      platform::stepOrNote([this, seq] { return deps_.calls.markRead(roomId_, seq); }, "chat.service",
                           "the read mark was not sent; the next call tries again");
  if (!co_await std::move(marking)) co_return;  // read mark sent stays, so the next call tries again
  readMarkSent_ = std::max(readMarkSent_, seq);
  if (!disposed_ && room && deps_.upsertRoom) {
    // The list may have moved on meanwhile: start from its current copy.
    if (std::optional<ChatRoom> now = deps_.roomInList(roomId_)) room = now;
    deps_.upsertRoom(room->withReadUpTo(seq));
  }
}

QCoro::Task<void> ChatRoomState::markDeliveredUpTo(qint64 seq) {
  if (seq == 0 || seq <= deliveredMarkSent_) co_return;
  auto self = shared_from_this();
  deliveredMarkSent_ = seq;  // counts as sent: a failed mark is not repeated for this seq
  QCoro::Task<bool> marking =
      platform::stepOrNote([this, seq] { return deps_.calls.markDelivered(roomId_, seq); }, "chat.service",
                           "delivered mark not sent; it is not repeated for this message");
  co_await std::move(marking);
}

QCoro::Task<void> ChatRoomState::loadDetail() {
  if (disposed_ || !deps_.calls.loadRoom) co_return;
  auto self = shared_from_this();
  QCoro::Task<bool> loading = platform::stepOrNote(
      [this]() -> QCoro::Task<void> {
        QCoro::Task<ChatRoomDetail> reading = deps_.calls.loadRoom(roomId_);
        ChatRoomDetail detail = co_await std::move(reading);
        if (disposed_) co_return;
        detail_ = std::move(detail);
        changed();
      },
      "chat.service", "room detail not read; the room shows without it");
  co_await std::move(loading);
}

void ChatRoomState::onChatEvent(const ChatStreamItem& item) {
  if (disposed_) return;
  switch (item.kind) {
    case ChatStreamItem::Kind::connected: {
      const bool again = streamSeen_;
      streamSeen_ = true;
      streamConnected_ = true;
      if (again) platform::detach(resync(), QStringLiteral("chat room resync"));
      return;
    }
    case ChatStreamItem::Kind::disconnected:
      streamConnected_ = false;
      return;
    case ChatStreamItem::Kind::event:
      break;
  }
  if (item.text("room_id") != roomId_) return;
  if (item.type == u"chat.message_created") {
    platform::detach(fetchNewer(), QStringLiteral("chat room catch-up"));
  } else if (item.type == u"chat.room_updated" && item.text("change") == QStringLiteral("messages_changed")) {
    platform::detach(resync(), QStringLiteral("chat room resync"));
  } else if (item.type == u"chat.read_updated") {
    // The members' read marks are in the detail; the receipts of own messages follow them.
    platform::detach(loadDetail(), QStringLiteral("chat room detail"));
  }
}

void ChatRoomState::tick() {
  ++ticks_;
  if (!streamConnected_ || ticks_ % kTicksPerConnectedCatchUp == 0)
    platform::detach(fetchNewer(), QStringLiteral("chat room catch-up"));
}

void ChatRoomState::setBackgrounded(bool backgrounded) {
  const bool resumed = backgrounded_ && !backgrounded;
  backgrounded_ = backgrounded;
  if (resumed) platform::detach(fetchNewer(), QStringLiteral("chat room catch-up"));
}

// --- the send road -------------------------------------------------------------------------

std::optional<bool> ChatRoomState::e2eEnabled() const {
  // Encryption is never turned off, and either copy may be the older one (turning it on puts the
  // room into the list, while the detail read at opening still says plain): on in either is on.
  // Off is the detail's word; a list entry counts only when it carries the flag.
  std::optional<bool> listed;
  if (deps_.roomInList)
    if (const std::optional<ChatRoom> room = deps_.roomInList(roomId_)) listed = room->e2eEnabled;
  if (listed == true || (detail_ && detail_->room.e2eEnabled == true)) return true;
  if (detail_) return false;
  return listed;
}

QCoro::Task<std::optional<bool>> ChatRoomState::knownE2e() {
  // One named result returned at the end: the compiler mishandles early returns of a value here.
  std::optional<bool> known = e2eEnabled();
  if (!known) {
    QCoro::Task<void> loading = loadDetail();
    co_await std::move(loading);
    known = e2eEnabled();
  }
  co_return known;
}

bool ChatRoomState::sendComposer(const QString& text, const std::optional<ChatMessage>& replyTarget,
                                 const QList<QString>& mentionIds, const std::optional<QString>& mentionScope) {
  if (disposed_ || !isSendableText(text)) return false;
  const std::optional<bool> encrypted = e2eEnabled();
  const std::optional<QString> replyId = replyTarget ? std::optional<QString>(replyTarget->id) : std::nullopt;
  const QString clientId = clientIds_->idFor(roomId_, composerDraftKey(replyId, mentionIds, text));
  clientIds_->reset();

  PendingChatMessage p;
  p.clientId = clientId;
  p.body = text;
  p.seqBase = highestConfirmedSeq(messages_);
  p.createdAt = deps_.clock->now();
  p.encrypted = encrypted;
  // Both ways of naming the reply are kept until the delivery knows which one the room takes.
  if (replyTarget) {
    p.replyRef = E2eReplyRef{replyTarget->id, replyTarget->seq, replyTarget->senderUserId,
                             replyTarget->body.left(kE2eQuoteMaxCodePoints)};
  }
  if (encrypted != true) {
    // Kept until the delivery reads the room's state; an encrypted room drops them there.
    p.parentId = replyId;
    p.mentionIds = mentionIds;
    p.mentionScope = mentionScope;
  }
  lastSendError_.reset();
  pending_.append(p);
  changed();
  startDelivery(clientId);
  return true;
}

void ChatRoomState::startDelivery(const QString& clientId) {
  auto self = shared_from_this();
  ++deliveriesRunning_;
  QCoro::Task<void> queued = deliveries_.run([self, clientId]() -> QCoro::Task<void> {
    QCoro::Task<void> delivering = self->deliverPending(clientId);
    co_await std::move(delivering);
    --self->deliveriesRunning_;
  });
  platform::detach(std::move(queued), QStringLiteral("chat send"));
}

QCoro::Task<void> ChatRoomState::deliveriesDone() {
  auto self = shared_from_this();
  QCoro::Task<void> last = deliveries_.run([]() -> QCoro::Task<void> { co_return; });
  co_await std::move(last);
}

PendingChatMessage* ChatRoomState::pendingById(const QString& clientId) {
  for (PendingChatMessage& p : pending_)
    if (p.clientId == clientId) return &p;
  return nullptr;
}

QCoro::Task<void> ChatRoomState::deliverPending(QString clientId) {
  auto self = shared_from_this();
  if (disposed_ || !pendingById(clientId)) co_return;
  QCoro::Task<platform::Outcome<void>> sentTask = platform::outcomeOf([&]() -> QCoro::Task<void> {
    // Read again at delivery: a room turned encrypted since the message was written (or since its
    // failed try) takes it encrypted.
    if (pendingById(clientId)->encrypted != true) {
      QCoro::Task<std::optional<bool>> asking = knownE2e();
      const std::optional<bool> known = co_await std::move(asking);
      PendingChatMessage* p = pendingById(clientId);
      if (disposed_ || !p) co_return;
      // Unknown even now: nothing may go out, it could be plaintext into an encrypted room.
      if (!known) throw genericSendError();
      p->encrypted = known;
      if (*known) {
        p->parentId.reset();
        p->mentionIds.clear();
        p->mentionScope.reset();
      } else {
        p->replyRef.reset();
      }
    }
    const PendingChatMessage p = *pendingById(clientId);
    ChatMessage copy;
    if (*p.encrypted) {
      if (!deps_.encrypt || !deps_.calls.sendEncrypted) throw genericSendError();
      const QString plaintext = wrapE2eText(E2eText{p.body, p.replyRef});
      QCoro::Task<std::optional<QString>> encrypting = deps_.encrypt(roomId_, plaintext);
      const std::optional<QString> ciphertext = co_await std::move(encrypting);
      if (!ciphertext) throw genericSendError();
      QCoro::Task<ChatMessage> sending = deps_.calls.sendEncrypted(roomId_, *ciphertext, p.clientId);
      copy = co_await std::move(sending);
      if (!plaintexts_.contains(copy.id)) {
        plaintexts_.insert(copy.id, p.body);
        ++contentRevision_;
      }
      // An offline stand-in has no server id yet; its copy is found by its ciphertext later.
      if (deps_.remember && !copy.id.startsWith(u"pending:")) {
        QCoro::Task<void> remembering = deps_.remember(roomId_, copy.id, plaintext);
        co_await std::move(remembering);
      }
    } else {
      QCoro::Task<ChatMessage> sending =
          deps_.calls.sendText(roomId_, p.body, p.clientId, p.parentId, p.mentionIds, p.mentionScope);
      copy = co_await std::move(sending);
    }
    if (disposed_) co_return;
    settlePending(clientId, copy);
    if (deps_.refreshHead) deps_.refreshHead();
    QCoro::Task<void> marking = markRead();
    co_await std::move(marking);
  });
  const platform::Outcome<void> sent = co_await std::move(sentTask);
  if (sent || disposed_) co_return;
  const std::exception_ptr& failure = sent.failure();
  if (const auto* e = platform::errorAs<ChatError>(failure))
    lastSendError_ = *e;
  else
    qCWarning(lcRoom) << "a send failed:" << platform::describeError(failure);
  markPendingFailed(clientId);
}

void ChatRoomState::settlePending(const QString& clientId, const ChatMessage& copy) {
  pending_.removeIf([&](const PendingChatMessage& p) { return p.clientId == clientId; });
  claimed_.insert(copy.id);
  merge({copy});
  if (deps_.settled && !disposed_) deps_.settled(clientId, copy.id);
  changed();
}

void ChatRoomState::markPendingFailed(const QString& clientId) {
  PendingChatMessage* p = pendingById(clientId);
  if (!p) return;
  const QHash<QString, QString> paired = matchPendingEchoes();
  if (const auto it = paired.constFind(clientId); it != paired.constEnd()) {
    pending_.removeIf([&](const PendingChatMessage& q) { return q.clientId == clientId; });
    claimed_.insert(*it);
  } else {
    p->failed = true;
  }
  changed();
}

void ChatRoomState::retryPending(const QString& clientId) {
  PendingChatMessage* p = pendingById(clientId);
  if (!p || !p->failed || disposed_) return;
  p->failed = false;
  lastSendError_.reset();
  changed();
  startDelivery(clientId);  // the same client id: the server drops a repeat
}

void ChatRoomState::deletePending(const QString& clientId) {
  if (pending_.removeIf([&](const PendingChatMessage& p) { return p.clientId == clientId && p.failed; }) > 0) changed();
}

QHash<QString, QString> ChatRoomState::matchPendingEchoes() const {
  QHash<QString, QString> paired;
  QSet<QString> taken = claimed_;
  for (const PendingChatMessage& p : pending_) {
    for (const ChatMessage& m : messages_) {
      if (taken.contains(m.id) || isPendingId(m.id) || isLocalId(m.id)) continue;
      if (m.senderUserId != deps_.myUserId || m.seq <= p.seqBase || m.parentId != p.parentId) continue;
      const bool same = p.encrypted == true ? m.encrypted == true : m.body == p.body;
      if (!same) continue;
      paired.insert(p.clientId, m.id);
      taken.insert(m.id);
      break;
    }
  }
  return paired;
}

QList<ChatMessage> ChatRoomState::visibleMessages() const {
  QList<ChatMessage> out = messages_;
  const QHash<QString, QString> paired = matchPendingEchoes();
  int position = 0;
  for (const PendingChatMessage& p : pending_) {
    if (paired.contains(p.clientId)) continue;
    out.append(p.toMessage(roomId_, deps_.myUserId, position++));
  }
  return out;
}

std::optional<QString> ChatRoomState::plaintextOf(const QString& messageId) const {
  const auto it = plaintexts_.constFind(messageId);
  return it == plaintexts_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> ChatRoomState::editMessage(ChatMessage target, QString text) {
  if (text == target.body || disposed_) co_return;
  auto self = shared_from_this();
  busy_ = true;
  lastSendError_.reset();
  changed();
  QCoro::Task<platform::Outcome<void>> editedTask = platform::outcomeOf([&]() -> QCoro::Task<void> {
    // An edit goes as plain text: none for a room that is (or may be) encrypted.
    QCoro::Task<std::optional<bool>> asking = knownE2e();
    const std::optional<bool> encrypted = co_await std::move(asking);
    if (disposed_) co_return;
    if (encrypted != false || target.encrypted == true) throw genericSendError();
    QCoro::Task<ChatMessage> editing = deps_.calls.editMessage(roomId_, target.id, text);
    const ChatMessage copy = co_await std::move(editing);
    if (disposed_) co_return;
    merge({copy});
  });
  const platform::Outcome<void> edited = co_await std::move(editedTask);
  const std::optional<ChatError> failure =
      sendErrorOf(edited, "the message was not edited; the room shows the send error");
  if (disposed_) co_return;
  busy_ = false;
  lastSendError_ = failure;
  changed();
}

QCoro::Task<void> ChatRoomState::deleteMessage(QString messageId) {
  if (disposed_) co_return;
  auto self = shared_from_this();
  QCoro::Task<platform::Outcome<void>> deletedTask =
      platform::outcomeOf([&] { return deps_.calls.deleteMessage(roomId_, messageId); });
  const platform::Outcome<void> deleted = co_await std::move(deletedTask);
  const std::optional<ChatError> failure =
      sendErrorOf(deleted, "the message was not deleted; the room shows the send error");
  if (disposed_) co_return;
  lastSendError_ = failure;
  changed();
  if (!failure) {
    // The server's copy of the deletion (a higher version) replaces the loaded one.
    QCoro::Task<void> paging = resync();
    co_await std::move(paging);
  }
}

}  // namespace tarn::chat
