#include "app/chat/public/chat_rooms_service.h"

#include "app/chat/public/chat_guards.h"
#include "app/chat/service/chat_api.h"
#include "app/chat/service/chat_collab_api.h"
#include "app/chat/service/chat_room_setup_api.h"
#include "app/core/accounts/account_providers.h"

namespace tarn::chat {

ChatApi& ChatRoomsService::api() { return api_->group<ChatApi>(); }

// Each call names its ChatApi task before awaiting it (no temporaries inside co_await).

QCoro::Task<ChatRoomPage> ChatRoomsService::fetchRoomsHead(std::optional<QString> cursor) {
  ChatApi* a = &api();
  QCoro::Task<ChatRoomPage> guarded =
      guardRoomCall<ChatRoomPage>([a, cursor] { return a->listRooms(cursor, std::nullopt, std::nullopt, 50); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatRoomDetail> ChatRoomsService::loadRoom(QString roomId) {
  ChatApi* a = &api();
  QCoro::Task<ChatRoomDetail> guarded = guardRoomCall<ChatRoomDetail>([a, roomId] { return a->getRoom(roomId); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatMessagePage> ChatRoomsService::fetchMessages(QString roomId, int limit, std::optional<qint64> afterSeq,
                                                             std::optional<qint64> beforeSeq) {
  ChatApi* a = &api();
  const MessageBounds bounds{afterSeq, beforeSeq, limit};
  QCoro::Task<ChatMessagePage> guarded =
      guardRoomCall<ChatMessagePage>([a, roomId, bounds] { return a->listMessages(roomId, bounds); });
  co_return co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomsService::markRead(QString roomId, qint64 seq) {
  ChatApi* a = &api();
  QCoro::Task<ReadMark> guarded = guardRoomCall<ReadMark>([a, roomId, seq] { return a->markRead(roomId, seq); });
  (void)co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomsService::markDelivered(QString roomId, qint64 seq) {
  ChatApi* a = &api();
  QCoro::Task<DeliveredMark> guarded =
      guardChatCallCodeOnly<DeliveredMark>([a, roomId, seq] { return a->markDelivered(roomId, seq); });
  (void)co_await std::move(guarded);
}

QCoro::Task<ChatMessage> ChatRoomsService::sendText(QString roomId, QString body, QString clientId,
                                                    std::optional<QString> parentId, QList<QString> mentionIds,
                                                    std::optional<QString> mentionScope) {
  ChatApi* a = &api();
  SendMessageRequest request;
  request.body = body;
  request.clientId = clientId;
  request.mentionIds = mentionIds;
  request.mentionScope = mentionScope;
  request.parentId = parentId;
  // The room's composer answers in the room; only the thread's own composer may keep an answer
  // out of it.
  if (parentId) request.alsoSendToChat = true;
  QCoro::Task<ChatMessage> guarded =
      guardChatCall<ChatMessage>([a, roomId, request] { return a->sendMessage(roomId, request); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatMessage> ChatRoomsService::sendFull(QString roomId, QString body, QString clientId,
                                                    std::optional<QString> mentionScope,
                                                    std::optional<QString> parentId, QList<QString> mentionIds,
                                                    bool urgent) {
  ChatApi* a = &api();
  SendMessageRequest request;
  request.body = body;
  request.clientId = clientId;
  request.mentionIds = mentionIds;
  request.mentionScope = mentionScope;
  request.parentId = parentId;
  if (parentId) request.alsoSendToChat = true;
  if (urgent) request.urgent = true;
  QCoro::Task<ChatMessage> guarded =
      guardChatCallCodeOnly<ChatMessage>([a, roomId, request] { return a->sendMessage(roomId, request); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatMessage> ChatRoomsService::sendEncrypted(QString roomId, QString ciphertext, QString clientId) {
  ChatApi* a = &api();
  SendMessageRequest request;
  request.body = ciphertext;
  request.clientId = clientId;
  request.encrypted = true;
  QCoro::Task<ChatMessage> guarded =
      guardChatCallCodeOnly<ChatMessage>([a, roomId, request] { return a->sendMessage(roomId, request); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatMessage> ChatRoomsService::editMessage(QString roomId, QString messageId, QString text) {
  ChatApi* a = &api();
  EditMessageRequest request{text, std::nullopt};
  QCoro::Task<ChatMessage> guarded = guardChatCall<ChatMessage>(
      [a, roomId, messageId, request] { return a->editMessage(roomId, messageId, request, QStringLiteral("*")); });
  co_return co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomsService::deleteMessage(QString roomId, QString messageId) {
  ChatApi* a = &api();
  QCoro::Task<void> guarded =
      guardChatCall<void>([a, roomId, messageId] { return a->deleteMessage(roomId, messageId, QStringLiteral("*")); });
  co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomsService::sendTyping(QString roomId) {
  ChatApi* a = &api();
  QCoro::Task<TypingAck> guarded = guardRoomCall<TypingAck>([a, roomId] { return a->sendTyping(roomId); });
  (void)co_await std::move(guarded);
}

QCoro::Task<RoomPresenceView> ChatRoomsService::announcePresence(QString roomId) {
  ChatApi* a = &api();
  QCoro::Task<RoomPresence> guarded = guardRoomCall<RoomPresence>([a, roomId] { return a->putPresence(roomId); });
  const RoomPresence reply = co_await std::move(guarded);
  RoomPresenceView view;
  view.viewers = reply.viewing;
  if (reply.peer) view.peer = RoomPresenceView::Peer{reply.peer->online, reply.peer->lastSeenAt};
  co_return view;
}

QCoro::Task<void> ChatRoomsService::endPresence(QString roomId) {
  ChatApi* a = &api();
  QCoro::Task<void> guarded = guardRoomCall<void>([a, roomId] { return a->deletePresence(roomId); });
  co_await std::move(guarded);
}

namespace {
std::optional<QString> nonEmpty(const std::optional<QString>& v) { return v && !v->isEmpty() ? v : std::nullopt; }
std::optional<QString> number(const std::optional<qint64>& v) {
  return v ? std::optional<QString>(QString::number(*v)) : std::nullopt;
}
}  // namespace

QCoro::Task<ChatMessage> ChatRoomsService::uploadAttachment(QString roomId, AttachmentUpload upload,
                                                            platform::ProgressCallback onSendProgress) {
  ChatApi* a = &api();
  std::optional<QString> waveform;
  if (upload.waveform && !upload.waveform->isEmpty()) {
    QStringList levels;
    for (qint64 level : *upload.waveform) levels.append(QString::number(level));
    waveform = levels.join(u',');
  }
  const core::OptionalPairs query{{QStringLiteral("file_name"), upload.fileName},
                                  {QStringLiteral("kind"), upload.kind},
                                  {QStringLiteral("caption"), nonEmpty(upload.caption)},
                                  {QStringLiteral("width"), number(upload.width)},
                                  {QStringLiteral("height"), number(upload.height)},
                                  {QStringLiteral("duration_ms"), number(upload.durationMs)},
                                  {QStringLiteral("waveform"), waveform},
                                  {QStringLiteral("client_id"), upload.clientId}};
  QCoro::Task<ChatMessage> guarded =
      guardChatCall<ChatMessage>([a, roomId, query, bytes = upload.bytes, onSendProgress] {
        return a->uploadAttachment(roomId, query, bytes, onSendProgress);
      });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatMessage> ChatRoomsService::uploadFile(QString roomId, QString fileName, QByteArray bytes,
                                                      std::optional<QString> caption, std::optional<QString> clientId,
                                                      platform::ProgressCallback onSendProgress) {
  ChatApi* a = &api();
  const core::OptionalPairs query{{QStringLiteral("file_name"), fileName},
                                  {QStringLiteral("caption"), nonEmpty(caption)},
                                  {QStringLiteral("client_id"), clientId}};
  QCoro::Task<ChatMessage> guarded = guardChatCall<ChatMessage>(
      [a, roomId, query, bytes, onSendProgress] { return a->uploadAttachment(roomId, query, bytes, onSendProgress); });
  co_return co_await std::move(guarded);
}

QCoro::Task<QByteArray> ChatRoomsService::downloadAttachment(QString attachmentId,
                                                             platform::ProgressCallback onReceiveProgress) {
  ChatApi* a = &api();
  QCoro::Task<QByteArray> guarded = guardRoomCall<QByteArray>(
      [a, attachmentId, onReceiveProgress] { return a->downloadAttachment(attachmentId, onReceiveProgress); });
  co_return co_await std::move(guarded);
}

QCoro::Task<QList<ChatReaction>> ChatRoomsService::setReaction(QString roomId, QString messageId, QString emoji,
                                                               bool add) {
  ChatApi* a = &api();
  QCoro::Task<ReactionsReply> guarded = guardChatCall<ReactionsReply>([a, roomId, messageId, emoji, add] {
    return add ? a->addReaction(roomId, messageId, emoji) : a->removeReaction(roomId, messageId, emoji);
  });
  const ReactionsReply reply = co_await std::move(guarded);
  co_return reply.items;
}

QCoro::Task<QStringList> ChatRoomsService::fetchPins(QString roomId) {
  ChatApi* a = &api();
  QCoro::Task<PinList> guarded = guardRoomCall<PinList>([a, roomId] { return a->fetchPins(roomId); });
  const PinList pins = co_await std::move(guarded);
  QStringList ids;
  for (const RoomPin& p : pins.items) ids.append(p.messageId);
  co_return ids;
}

QCoro::Task<void> ChatRoomsService::setMessagePinned(QString roomId, QString messageId, bool pinned) {
  ChatApi* a = &api();
  QCoro::Task<PinList> guarded =
      guardChatCall<PinList>([a, roomId, messageId, pinned] { return a->pinMessage(roomId, messageId, pinned); });
  (void)co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomsService::setLegacyPin(QString roomId, std::optional<QString> messageId) {
  ChatApi* a = &api();
  QCoro::Task<ChatRoomSummary> guarded =
      guardChatCall<ChatRoomSummary>([a, roomId, messageId] { return a->setLegacyPin(roomId, messageId); });
  (void)co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomsService::hideMessage(QString roomId, QString messageId) {
  ChatApi* a = &api();
  QCoro::Task<void> guarded = guardChatCall<void>([a, roomId, messageId] { return a->hideMessage(roomId, messageId); });
  co_await std::move(guarded);
}

QCoro::Task<ChatMessage> ChatRoomsService::deleteForEveryone(QString roomId, QString messageId) {
  ChatApi* a = &api();
  QCoro::Task<ChatMessage> guarded =
      guardChatCall<ChatMessage>([a, roomId, messageId] { return a->deleteForEveryone(roomId, messageId); });
  co_return co_await std::move(guarded);
}

QCoro::Task<QList<ReadReceipt>> ChatRoomsService::receipts(QString roomId, qint64 seq) {
  ChatApi* a = &api();
  QCoro::Task<ReceiptList> guarded = guardRoomCall<ReceiptList>([a, roomId, seq] { return a->receipts(roomId, seq); });
  const ReceiptList list = co_await std::move(guarded);
  co_return list.items;
}

QCoro::Task<ChatRoom> ChatRoomsService::setRoomListFlags(QString roomId, std::optional<bool> pinned,
                                                         std::optional<bool> archived) {
  ChatApi* a = &api();
  RoomListFlags flags;
  flags.pinned = pinned;
  flags.archived = archived;
  QCoro::Task<ChatRoom> guarded =
      guardChatCall<ChatRoom>([a, roomId, flags] { return a->setRoomListFlags(roomId, flags); });
  co_return co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomsService::setRoomNotify(QString roomId, bool muted, std::optional<QString> duration,
                                                  std::optional<bool> mentionsNotify, std::optional<ChatTime> until) {
  ChatApi* a = &api();
  RoomNotifyPrefs prefs;
  prefs.muted = muted;
  prefs.duration = duration;
  prefs.mentionsNotify = mentionsNotify;
  // The server reads the end of a mute as UTC.
  if (until) prefs.until = ChatTime::fromDateTime(until->dateTime().toUTC());
  QCoro::Task<void> guarded = guardChatCall<void>([a, roomId, prefs] { return a->setRoomNotify(roomId, prefs); });
  co_await std::move(guarded);
}

QCoro::Task<qint64> ChatRoomsService::clearRoom(QString roomId, bool deleteChat) {
  ChatApi* a = &api();
  const ClearChatRequest request{deleteChat};
  QCoro::Task<ClearMark> guarded =
      guardChatCall<ClearMark>([a, roomId, request] { return a->clearRoom(roomId, request); });
  const ClearMark mark = co_await std::move(guarded);
  co_return mark.clearedSeq;
}

QCoro::Task<void> ChatRoomsService::leaveRoom(QString roomId, QString myUserId) {
  if (myUserId.trimmed().isEmpty()) {
    ChatError refused;
    refused.kind = ChatErrorKind::generic;
    refused.detail = QStringLiteral("own user id not known");
    throw refused;
  }
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<void> guarded = guardChatCall<void>([a, roomId, myUserId] { return a->removeMember(roomId, myUserId); });
  co_await std::move(guarded);
}

QCoro::Task<CallTargets> ChatRoomsService::getCallTargets(QString roomId) {
  ChatApi* a = &api();
  QCoro::Task<CallTargets> guarded = guardRoomCall<CallTargets>([a, roomId] { return a->getCallTargets(roomId); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatRoomDetail> ChatRoomsService::openDirectRoom(QString userId) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  const CreateRoomRequest request = CreateRoomRequest::direct(userId);
  QCoro::Task<ChatRoomDetail> guarded = guardChatCall<ChatRoomDetail>([a, request] { return a->createRoom(request); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatRoomDetail> ChatRoomsService::createGroupRoom(QString name, QList<QString> memberIds,
                                                              QString description, std::optional<bool> joinRequests,
                                                              std::optional<QString> roomType,
                                                              std::optional<QString> visibility) {
  CreateRoomRequest request;
  request.kind = QStringLiteral("group");
  request.name = std::move(name);
  request.memberIds = std::move(memberIds);
  if (!description.isEmpty()) request.description = std::move(description);
  request.joinRequests = joinRequests;
  if (roomType != QStringLiteral("discussion")) request.roomType = std::move(roomType);
  request.visibility = std::move(visibility);
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomDetail> guarded = guardChatCall<ChatRoomDetail>([a, request] { return a->createRoom(request); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatRoomDetail> ChatRoomsService::addRoomMembers(QString roomId, QList<QString> userIds) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomDetail> guarded =
      guardChatCall<ChatRoomDetail>([a, roomId, userIds] { return a->addMembers(roomId, userIds); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatRoomDetail> ChatRoomsService::renameRoom(QString roomId, QString name) {
  RoomPatch patch;
  patch.name = name;
  QCoro::Task<ChatRoomDetail> saving = saveRoom(roomId, patch);
  co_return co_await std::move(saving);
}

QCoro::Task<ChatRoomDetail> ChatRoomsService::saveRoom(QString roomId, RoomPatch patch) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomDetail> guarded =
      guardChatCall<ChatRoomDetail>([a, roomId, patch] { return a->updateRoom(roomId, patch); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatRoomDetail> ChatRoomsService::setArchived(QString roomId, bool archived) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomDetail> guarded =
      guardChatCall<ChatRoomDetail>([a, roomId, archived] { return a->setArchived(roomId, archived); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatRoomDetail> ChatRoomsService::transferOwner(QString roomId, QString userId) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomDetail> guarded =
      guardChatCall<ChatRoomDetail>([a, roomId, userId] { return a->transferOwner(roomId, userId); });
  co_return co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomsService::decideJoinRequest(QString roomId, QString userId, bool approve) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<void> guarded =
      guardChatCall<void>([a, roomId, userId, approve] { return a->decideJoinRequest(roomId, userId, approve); });
  co_await std::move(guarded);
}

QCoro::Task<ChatRoomSummary> ChatRoomsService::setMemberRole(QString roomId, QString userId, QString role) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomSummary> guarded =
      guardChatCall<ChatRoomSummary>([a, roomId, userId, role] { return a->setMemberRole(roomId, userId, role); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatRoomSummary> ChatRoomsService::setRoomType(QString roomId, QString roomType) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomSummary> guarded =
      guardChatCall<ChatRoomSummary>([a, roomId, roomType] { return a->setRoomType(roomId, roomType); });
  co_return co_await std::move(guarded);
}

namespace {

// Both requests inside one guard: a failure of either fails the change.
QCoro::Task<MentionPolicy> mentionPolicyChange(const ChatRoomSetupApi* a, QString roomId,
                                               std::optional<QString> policy) {
  QCoro::Task<ChatRoomSummary> reading = a->getRoomSettings(roomId);
  const ChatRoomSummary settings = co_await std::move(reading);
  const QString tag = QStringLiteral("\"v%1\"").arg(settings.version);
  QCoro::Task<MentionPolicy> setting = a->setMentionPolicy(roomId, policy, tag);
  co_return co_await std::move(setting);
}

}  // namespace

QCoro::Task<std::optional<QString>> ChatRoomsService::setMentionPolicy(QString roomId, std::optional<QString> policy) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<MentionPolicy> guarded =
      guardChatCallCodeOnly<MentionPolicy>([a, roomId, policy] { return mentionPolicyChange(a, roomId, policy); });
  const MentionPolicy set = co_await std::move(guarded);
  co_return set.policy;
}

QCoro::Task<void> ChatRoomsService::uploadRoomAvatar(QString roomId, QByteArray bytes) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<void> guarded = guardChatCall<void>([a, roomId, bytes] { return a->uploadRoomAvatar(roomId, bytes); });
  co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomsService::deleteRoomAvatar(QString roomId) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<void> guarded = guardChatCall<void>([a, roomId] { return a->deleteRoomAvatar(roomId); });
  co_await std::move(guarded);
}

QCoro::Task<QByteArray> ChatRoomsService::roomAvatar(QString roomId) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<QByteArray> guarded = guardRoomCall<QByteArray>([a, roomId] { return a->roomAvatar(roomId); });
  co_return co_await std::move(guarded);
}

QCoro::Task<QList<ChatArchive>> ChatRoomsService::listArchives() {
  constexpr int kPageSize = 200;
  constexpr int kMaxPages = 20;
  ChatCollabApi* a = &api_->group<ChatCollabApi>();
  QList<ChatArchive> files;
  std::optional<QString> cursor;
  for (int page = 0; page < kMaxPages; ++page) {
    QCoro::Task<ChatCollabApi::RawPage> reading = guardRoomCall<ChatCollabApi::RawPage>(
        [a, cursor] { return a->listPage(QStringLiteral("archives"), cursor, kPageSize); });
    const ChatCollabApi::RawPage got = co_await std::move(reading);
    for (const QJsonValue& item : got.items) files.append(ChatArchive::fromJson(item.toObject()));
    if (!got.nextCursor || got.nextCursor->isEmpty()) break;
    cursor = got.nextCursor;
  }
  co_return files;
}

QCoro::Task<QByteArray> ChatRoomsService::downloadArchive(QString name) {
  ChatApi* a = &api();
  QCoro::Task<QByteArray> guarded = guardRoomCall<QByteArray>([a, name] { return a->archiveBytes(name); });
  co_return co_await std::move(guarded);
}

QCoro::Task<QStringList> ChatRoomsService::blockedUserIds() {
  ChatApi* a = &api();
  QCoro::Task<QStringList> guarded = guardRoomCall<QStringList>([a] { return a->blockedUserIds(); });
  co_return co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomsService::blockUser(QString userId) {
  ChatApi* a = &api();
  QCoro::Task<void> guarded = guardChatCall<void>([a, userId] { return a->setUserBlocked(userId, true); });
  co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomsService::unblockUser(QString userId) {
  ChatApi* a = &api();
  QCoro::Task<void> guarded = guardChatCall<void>([a, userId] { return a->setUserBlocked(userId, false); });
  co_await std::move(guarded);
}

QCoro::Task<ChatSearchPage> ChatRoomsService::searchChatMessages(QString query, std::optional<QString> roomId,
                                                                 std::optional<QString> cursor) {
  ChatApi* a = &api();
  QCoro::Task<ChatSearchPage> guarded = guardRoomCall<ChatSearchPage>(
      [a, query, roomId, cursor] { return a->searchMessages(query, roomId, 30, cursor); });
  co_return co_await std::move(guarded);
}

QCoro::Task<QList<DirectoryRoom>> ChatRoomsService::browseDirectory(QString query) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  const QString trimmed = query.trimmed();
  const std::optional<QString> q = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
  QCoro::Task<DirectoryList> guarded = guardChatCall<DirectoryList>([a, q] { return a->listDirectory(q, 100); });
  const DirectoryList list = co_await std::move(guarded);
  co_return list.items;
}

QCoro::Task<ChatRoomDetail> ChatRoomsService::joinRoom(QString roomId) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<ChatRoomDetail> guarded = guardChatCall<ChatRoomDetail>([a, roomId] { return a->joinRoom(roomId); });
  co_return co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomsService::requestJoin(QString roomId, QString note) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  const std::optional<QString> sent = note.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(note);
  QCoro::Task<void> guarded = guardChatCall<void>([a, roomId, sent] { return a->requestJoin(roomId, sent); });
  co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomsService::cancelJoinRequest(QString roomId) {
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<void> guarded = guardChatCall<void>([a, roomId] { return a->cancelJoinRequest(roomId); });
  co_await std::move(guarded);
}

const platform::Provider<std::shared_ptr<ChatRoomsService>> roomServiceProvider(
    QStringLiteral("roomServiceProvider"), [](platform::Ref& ref) {
      const std::shared_ptr<core::ApiClient> account = ref.watch(core::apiClientProvider);
      // An ApiClient of its own over the account's client and base URL.
      return std::make_shared<ChatRoomsService>(
          std::make_shared<core::ApiClient>(account->httpClient(), account->baseUrl()));
    });

namespace {

QCoro::Task<QStringList> readPins(std::shared_ptr<ChatRoomsService> service, QString roomId) {
  try {
    QCoro::Task<QStringList> fetching = service->fetchPins(roomId);
    QStringList ids = co_await std::move(fetching);
    co_return ids;
  } catch (const core::ApiFailure& e) {
    if (!e.routeMissing) throw;
  }
  QCoro::Task<ChatRoomDetail> loading = service->loadRoom(roomId);
  const ChatRoomDetail detail = co_await std::move(loading);
  QStringList ids;
  if (detail.room.pinnedMessageId) ids.append(*detail.room.pinnedMessageId);
  co_return ids;
}

}  // namespace

const platform::Family<QString, platform::FutureProvider<QStringList>> pinnedIdsProvider(
    QStringLiteral("pinnedIdsProvider"),
    [](const QString& roomId) {
      return [roomId](platform::Ref& ref) -> QCoro::Task<QStringList> {
        std::shared_ptr<ChatRoomsService> service = ref.watch(roomServiceProvider);
        return readPins(std::move(service), roomId);
      };
    },
    platform::Retention::autoDispose);

}  // namespace tarn::chat
