#include "app/chat/service/chat_api.h"

#include "app/chat/model/chat_record_io.h"
#include "app/chat/model/chat_settings.h"
#include "app/chat/service/http/chat_send_rewrite.h"

#include <QtCore/QJsonArray>

namespace tarn::chat {

namespace {

QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<bool>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<QJsonObject>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<QList<QString>>& v) {
  if (!v) return QJsonValue(QJsonValue::Null);
  QJsonArray a;
  for (const QString& s : *v) a.append(s);
  return a;
}
std::optional<QString> number(const std::optional<qint64>& v) {
  return v ? std::optional<QString>(QString::number(*v)) : std::nullopt;
}

core::ApiPath roomPath(const QString& roomId) { return core::ApiPath(QStringLiteral("chat/rooms")).id(roomId); }
core::ApiPath messagePath(const QString& roomId, const QString& messageId) {
  return roomPath(roomId).seg(QStringLiteral("messages")).id(messageId);
}
const core::OptionalPairs kAnyVersion{{QStringLiteral("If-Match"), QStringLiteral("*")}};

// The sends write absent fields as nulls, which the server refuses: whoever links this group
// (the app takes it whole) has chat's rewrite on its account clients before the first one is made.
[[maybe_unused]] const bool kClientParts = (registerChatClientParts(), true);

}  // namespace

TARN_CHAT_RECORD_DEFINE(TypingAck)

QJsonObject SendMessageRequest::toJson() const {
  QJsonObject o{{QStringLiteral("also_send_to_chat"), orNull(alsoSendToChat)},
                {QStringLiteral("body"), orNull(body)},
                {QStringLiteral("card"), orNull(card)},
                {QStringLiteral("client_id"), orNull(clientId)},
                {QStringLiteral("gif"), orNull(gif)},
                {QStringLiteral("location"), orNull(location)},
                {QStringLiteral("mention_ids"), orNull(mentionIds)},
                {QStringLiteral("mention_scope"), orNull(mentionScope)},
                {QStringLiteral("parent_id"), orNull(parentId)},
                {QStringLiteral("urgent"), orNull(urgent)}};
  if (encrypted) o.insert(QStringLiteral("encrypted"), true);
  return o;
}

QJsonObject EditMessageRequest::toJson() const {
  return {{QStringLiteral("body"), orNull(body)}, {QStringLiteral("mention_ids"), orNull(mentionIds)}};
}

QCoro::Task<QJsonObject> ChatApi::call(QString method, core::ApiPath path, core::OptionalPairs query,
                                       platform::RequestBody body, core::OptionalPairs headers) const {
  platform::RequestOptions request = compose(method, path, query, std::move(body), headers);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return objectOf(reply);
}

QCoro::Task<ChatRoomPage> ChatApi::listRooms(std::optional<QString> cursor, std::optional<QString> sort,
                                             std::optional<QString> filter, std::optional<int> limit) const {
  core::OptionalPairs query{
      {QStringLiteral("cursor"), cursor},
      {QStringLiteral("sort"), sort},
      {QStringLiteral("filter"), filter},
      {QStringLiteral("limit"), limit ? std::optional<QString>(QString::number(*limit)) : std::nullopt}};
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/rooms")), query);
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomPage::fromJson(reply);
}

QCoro::Task<ChatRoomDetail> ChatApi::getRoom(QString roomId) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("GET"), roomPath(roomId));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomDetail::fromJson(reply);
}

QCoro::Task<ChatMessagePage> ChatApi::listMessages(QString roomId, MessageBounds bounds) const {
  core::OptionalPairs query{{QStringLiteral("after_seq"), number(bounds.afterSeq)},
                            {QStringLiteral("before_seq"), number(bounds.beforeSeq)},
                            {QStringLiteral("limit"), QString::number(bounds.limit)}};
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("GET"), roomPath(roomId).seg(QStringLiteral("messages")), query);
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatMessagePage::fromJson(reply);
}

QCoro::Task<ReadMark> ChatApi::markRead(QString roomId, qint64 seq) const {
  platform::RequestBody body(SeqBody{seq}.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("read")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ReadMark::fromJson(reply);
}

QCoro::Task<DeliveredMark> ChatApi::markDelivered(QString roomId, qint64 seq) const {
  platform::RequestBody body(SeqBody{seq}.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("delivered")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return DeliveredMark::fromJson(reply);
}

QCoro::Task<ChatMessage> ChatApi::sendMessage(QString roomId, SendMessageRequest request) const {
  platform::RequestBody body(request.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("messages")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatMessage::fromJson(reply);
}

QCoro::Task<ChatMessage> ChatApi::startLiveLocation(QString roomId, QJsonObject body) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("live-location")),
                                          {}, platform::RequestBody(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatMessage::fromJson(reply);
}

QCoro::Task<LiveLocationShare> ChatApi::sendLivePosition(QString sessionId, QJsonObject body) const {
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"),
           core::ApiPath(QStringLiteral("chat/live-location")).id(sessionId).seg(QStringLiteral("position")), {},
           platform::RequestBody(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return LiveLocationShare::fromJson(reply);
}

QCoro::Task<LiveLocationShare> ChatApi::stopLiveLocation(QString sessionId) const {
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("DELETE"), core::ApiPath(QStringLiteral("chat/live-location")).id(sessionId));
  const QJsonObject reply = co_await std::move(calling);
  co_return LiveLocationShare::fromJson(reply);
}

QCoro::Task<ChatMessage> ChatApi::editMessage(QString roomId, QString messageId, EditMessageRequest request,
                                              std::optional<QString> ifMatch) const {
  platform::RequestBody body(request.toJson());
  core::OptionalPairs headers{{QStringLiteral("If-Match"), ifMatch}};
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("PATCH"), roomPath(roomId).seg(QStringLiteral("messages")).id(messageId), {}, std::move(body),
           headers);
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatMessage::fromJson(reply);
}

QCoro::Task<void> ChatApi::deleteMessage(QString roomId, QString messageId, std::optional<QString> ifMatch) const {
  core::OptionalPairs headers{{QStringLiteral("If-Match"), ifMatch}};
  platform::RequestOptions request = compose(
      QStringLiteral("DELETE"), roomPath(roomId).seg(QStringLiteral("messages")).id(messageId), {}, {}, headers);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  (void)co_await std::move(sending);
}

QCoro::Task<TypingAck> ChatApi::sendTyping(QString roomId) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("typing")));
  const QJsonObject reply = co_await std::move(calling);
  co_return TypingAck::fromJson(reply);
}

QCoro::Task<RoomPresence> ChatApi::putPresence(QString roomId) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("presence")));
  const QJsonObject reply = co_await std::move(calling);
  co_return RoomPresence::fromJson(reply);
}

QCoro::Task<void> ChatApi::deletePresence(QString roomId) const {
  platform::RequestOptions request =
      compose(QStringLiteral("DELETE"), roomPath(roomId).seg(QStringLiteral("presence")));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  (void)co_await std::move(sending);
}

QCoro::Task<ChatMessage> ChatApi::uploadAttachment(QString roomId, core::OptionalPairs query, QByteArray bytes,
                                                   platform::ProgressCallback onSendProgress) const {
  platform::RequestOptions request =
      compose(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("attachments")), query,
              platform::RequestBody::bytes(bytes),
              {{QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")}});
  request.extra.insert(QStringLiteral("velk.outbox.bytes"), bytes);
  request.onSendProgress = std::move(onSendProgress);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return ChatMessage::fromJson(objectOf(reply));
}

QCoro::Task<QByteArray> ChatApi::downloadAttachment(QString attachmentId,
                                                    platform::ProgressCallback onReceiveProgress) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/attachments")).id(attachmentId));
  request.responseType = platform::ResponseType::bytes;
  if (onReceiveProgress) {
    // A reply without a stated length reports no total.
    request.onReceiveProgress = [progress = std::move(onReceiveProgress)](qint64 done, qint64 total) {
      progress(done, total < 1 ? -1 : total);
    };
  }
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return reply.bytes;
}

QCoro::Task<void> ChatApi::callIgnoringReply(QString method, core::ApiPath path, core::OptionalPairs query,
                                             platform::RequestBody body, core::OptionalPairs headers) const {
  platform::RequestOptions request = compose(method, path, query, std::move(body), headers);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  (void)co_await std::move(sending);
}

QCoro::Task<ReactionsReply> ChatApi::addReaction(QString roomId, QString messageId, QString emoji) const {
  platform::RequestBody body(QJsonObject{{QStringLiteral("emoji"), emoji}});
  QCoro::Task<QJsonObject> calling = call(
      QStringLiteral("POST"), messagePath(roomId, messageId).seg(QStringLiteral("reactions")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ReactionsReply::fromJson(reply);
}

QCoro::Task<ReactionsReply> ChatApi::removeReaction(QString roomId, QString messageId, QString emoji) const {
  core::OptionalPairs query{{QStringLiteral("emoji"), emoji}};
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("DELETE"), messagePath(roomId, messageId).seg(QStringLiteral("reactions")), query);
  const QJsonObject reply = co_await std::move(calling);
  co_return ReactionsReply::fromJson(reply);
}

QCoro::Task<ReactorsPage> ChatApi::reactors(QString roomId, QString messageId, QString emoji,
                                            std::optional<QString> cursor, int limit) const {
  core::OptionalPairs query{{QStringLiteral("emoji"), emoji},
                            {QStringLiteral("limit"), QString::number(limit)},
                            {QStringLiteral("cursor"), cursor}};
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("GET"),
           messagePath(roomId, messageId).seg(QStringLiteral("reactors")).seg(QStringLiteral("users")), query);
  const QJsonObject reply = co_await std::move(calling);
  co_return ReactorsPage::fromJson(reply);
}

QCoro::Task<StarState> ChatApi::putStar(QString roomId, QString messageId) const {
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("PUT"), messagePath(roomId, messageId).seg(QStringLiteral("star")), {}, {}, kAnyVersion);
  const QJsonObject reply = co_await std::move(calling);
  co_return StarState::fromJson(reply);
}

QCoro::Task<StarState> ChatApi::deleteStar(QString roomId, QString messageId) const {
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("DELETE"), messagePath(roomId, messageId).seg(QStringLiteral("star")), {}, {}, kAnyVersion);
  const QJsonObject reply = co_await std::move(calling);
  co_return StarState::fromJson(reply);
}

QCoro::Task<PinList> ChatApi::fetchPins(QString roomId) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("GET"), roomPath(roomId).seg(QStringLiteral("pins")));
  const QJsonObject reply = co_await std::move(calling);
  co_return PinList::fromJson(reply);
}

QCoro::Task<PinList> ChatApi::pinMessage(QString roomId, QString messageId, bool pinned) const {
  QCoro::Task<QJsonObject> calling = call(pinned ? QStringLiteral("PUT") : QStringLiteral("DELETE"),
                                          roomPath(roomId).seg(QStringLiteral("pins")).id(messageId));
  const QJsonObject reply = co_await std::move(calling);
  co_return PinList::fromJson(reply);
}

QCoro::Task<ChatRoomSummary> ChatApi::setLegacyPin(QString roomId, std::optional<QString> messageId) const {
  platform::RequestBody body;
  if (messageId) body = platform::RequestBody(QJsonObject{{QStringLiteral("message_id"), *messageId}});
  QCoro::Task<QJsonObject> calling =
      call(messageId ? QStringLiteral("PUT") : QStringLiteral("DELETE"), roomPath(roomId).seg(QStringLiteral("pin")),
           {}, std::move(body), kAnyVersion);
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomSummary::fromJson(reply);
}

QCoro::Task<void> ChatApi::hideMessage(QString roomId, QString messageId) const {
  QCoro::Task<void> calling =
      callIgnoringReply(QStringLiteral("POST"), messagePath(roomId, messageId).seg(QStringLiteral("hide")));
  co_await std::move(calling);
}

QCoro::Task<ChatMessage> ChatApi::deleteForEveryone(QString roomId, QString messageId) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("DELETE"), messagePath(roomId, messageId));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatMessage::fromJson(reply);
}

QCoro::Task<ReceiptList> ChatApi::receipts(QString roomId, qint64 seq) const {
  core::OptionalPairs query{{QStringLiteral("seq"), QString::number(seq)}};
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("GET"), roomPath(roomId).seg(QStringLiteral("receipts")), query);
  const QJsonObject reply = co_await std::move(calling);
  co_return ReceiptList::fromJson(reply);
}

QCoro::Task<ChatRoom> ChatApi::setRoomListFlags(QString roomId, RoomListFlags flags) const {
  platform::RequestBody body(flags.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("prefs")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoom::fromJson(reply);
}

QCoro::Task<void> ChatApi::setRoomNotify(QString roomId, RoomNotifyPrefs prefs) const {
  platform::RequestBody body(prefs.toJson());
  QCoro::Task<void> calling =
      callIgnoringReply(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("mute")), {}, std::move(body));
  co_await std::move(calling);
}

QCoro::Task<ClearMark> ChatApi::clearRoom(QString roomId, ClearChatRequest request) const {
  platform::RequestBody body(request.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("clear")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ClearMark::fromJson(reply);
}

QCoro::Task<void> ChatApi::removeMember(QString roomId, QString userId) const {
  QCoro::Task<void> calling =
      callIgnoringReply(QStringLiteral("DELETE"), roomPath(roomId).seg(QStringLiteral("members")).id(userId));
  co_await std::move(calling);
}

QCoro::Task<ChatMessage> ChatApi::createPoll(QString roomId, PollCreateRequest request) const {
  platform::RequestBody body(request.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("polls")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatMessage::fromJson(reply);
}

QCoro::Task<ChatPoll> ChatApi::votePoll(QString roomId, QString pollId, QList<qint64> options) const {
  platform::RequestBody body(PollVoteRequest{options}.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("polls")).id(pollId).seg(QStringLiteral("vote")),
           {}, std::move(body), kAnyVersion);
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatPoll::fromJson(reply);
}

QCoro::Task<ChatPoll> ChatApi::closePoll(QString roomId, QString pollId) const {
  QCoro::Task<QJsonObject> calling = call(
      QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("polls")).id(pollId).seg(QStringLiteral("close")));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatPoll::fromJson(reply);
}

QCoro::Task<ChatTask> ChatApi::createTask(QString roomId, QString messageId, TaskCreateRequest request) const {
  platform::RequestBody body(request.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), messagePath(roomId, messageId).seg(QStringLiteral("tasks")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatTask::fromJson(reply);
}

QCoro::Task<Reminder> ChatApi::remindMessage(QString roomId, QString messageId, ReminderRequest request) const {
  platform::RequestBody body(request.toJson());
  QCoro::Task<QJsonObject> calling = call(
      QStringLiteral("POST"), messagePath(roomId, messageId).seg(QStringLiteral("reminders")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return Reminder::fromJson(reply);
}

QCoro::Task<ThreadReplies> ChatApi::getThread(QString roomId, QString rootId) const {
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("GET"), messagePath(roomId, rootId).seg(QStringLiteral("thread")));
  const QJsonObject reply = co_await std::move(calling);
  co_return ThreadReplies::fromJson(reply);
}

QCoro::Task<ChatThreadState> ChatApi::markThreadRead(QString roomId, QString rootId) const {
  platform::RequestBody body(ReadMarker{std::nullopt}.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"),
           roomPath(roomId).seg(QStringLiteral("threads")).id(rootId).seg(QStringLiteral("read")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatThreadState::fromJson(reply);
}

QCoro::Task<ChatThreadState> ChatApi::setThreadFollow(QString roomId, QString rootId, bool follow) const {
  QCoro::Task<QJsonObject> calling = call(
      follow ? QStringLiteral("PUT") : QStringLiteral("DELETE"),
      roomPath(roomId).seg(QStringLiteral("threads")).id(rootId).seg(QStringLiteral("follow")), {}, {}, kAnyVersion);
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatThreadState::fromJson(reply);
}

QCoro::Task<DirectoryList> ChatApi::listDirectory(std::optional<QString> query, int limit) const {
  core::OptionalPairs q{{QStringLiteral("q"), query}, {QStringLiteral("limit"), QString::number(limit)}};
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/directory")), q);
  const QJsonObject reply = co_await std::move(calling);
  co_return DirectoryList::fromJson(reply);
}

QCoro::Task<ChatRoomDetail> ChatApi::joinRoom(QString roomId) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("join")));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomDetail::fromJson(reply);
}

QCoro::Task<void> ChatApi::requestJoin(QString roomId, std::optional<QString> note) const {
  platform::RequestBody body(
      QJsonObject{{QStringLiteral("note"), note ? QJsonValue(*note) : QJsonValue(QJsonValue::Null)}});
  QCoro::Task<void> calling = callIgnoringReply(
      QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("join-requests")), {}, std::move(body));
  co_await std::move(calling);
}

QCoro::Task<void> ChatApi::cancelJoinRequest(QString roomId) const {
  QCoro::Task<void> calling =
      callIgnoringReply(QStringLiteral("DELETE"), roomPath(roomId).seg(QStringLiteral("join-requests")));
  co_await std::move(calling);
}

QCoro::Task<ChatSearchPage> ChatApi::searchMessages(QString query, std::optional<QString> roomId, int limit,
                                                    std::optional<QString> cursor) const {
  core::OptionalPairs q{{QStringLiteral("q"), query},
                        {QStringLiteral("room_id"), roomId},
                        {QStringLiteral("limit"), QString::number(limit)},
                        {QStringLiteral("cursor"), cursor}};
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/search")), q);
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatSearchPage::fromJson(reply);
}

QCoro::Task<ChatRoomDetail> ChatApi::addMembers(QString roomId, QList<QString> userIds) const {
  platform::RequestBody body(QJsonObject{{QStringLiteral("user_ids"), orNull(std::optional<QList<QString>>(userIds))}});
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("members")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomDetail::fromJson(reply);
}

QCoro::Task<ChatRoomDetail> ChatApi::updateRoom(QString roomId, RoomPatch patch) const {
  platform::RequestBody body(patch.toJson());
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("PATCH"), roomPath(roomId), {}, std::move(body), kAnyVersion);
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomDetail::fromJson(reply);
}

QCoro::Task<ChatRoomDetail> ChatApi::setArchived(QString roomId, bool archived) const {
  QCoro::Task<QJsonObject> calling = call(archived ? QStringLiteral("PUT") : QStringLiteral("DELETE"),
                                          roomPath(roomId).seg(QStringLiteral("archive")));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomDetail::fromJson(reply);
}

QCoro::Task<ChatRoomDetail> ChatApi::transferOwner(QString roomId, QString userId) const {
  platform::RequestBody body(QJsonObject{{QStringLiteral("user_id"), userId}});
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("owner")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomDetail::fromJson(reply);
}

QCoro::Task<void> ChatApi::decideJoinRequest(QString roomId, QString userId, bool approve) const {
  platform::RequestBody body(QJsonObject{{QStringLiteral("approve"), approve}});
  QCoro::Task<void> calling = callIgnoringReply(
      QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("join-requests")).id(userId), {}, std::move(body));
  co_await std::move(calling);
}

QCoro::Task<ChatRoomSummary> ChatApi::setMemberRole(QString roomId, QString userId, QString role) const {
  platform::RequestBody body(QJsonObject{{QStringLiteral("role"), role}});
  QCoro::Task<QJsonObject> calling = call(
      QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("members")).id(userId).seg(QStringLiteral("role")), {},
      std::move(body), kAnyVersion);
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomSummary::fromJson(reply);
}

QCoro::Task<ChatRoomSummary> ChatApi::setRoomType(QString roomId, QString roomType) const {
  platform::RequestBody body(QJsonObject{{QStringLiteral("room_type"), roomType}});
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("type")), {}, std::move(body), kAnyVersion);
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomSummary::fromJson(reply);
}

QCoro::Task<ChatRoomSummary> ChatApi::getRoomSettings(QString roomId) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("GET"), roomPath(roomId).seg(QStringLiteral("settings")));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomSummary::fromJson(reply);
}

QCoro::Task<MentionPolicy> ChatApi::setMentionPolicy(QString roomId, std::optional<QString> policy,
                                                     QString versionTag) const {
  platform::RequestBody body(MentionPolicy{policy}.toJson());
  core::OptionalPairs headers{{QStringLiteral("If-Match"), versionTag}};
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("mention-policy")), {}, std::move(body), headers);
  const QJsonObject reply = co_await std::move(calling);
  co_return MentionPolicy::fromJson(reply);
}

QCoro::Task<void> ChatApi::uploadRoomAvatar(QString roomId, QByteArray bytes) const {
  QCoro::Task<void> calling = callIgnoringReply(
      QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("avatar")), {}, platform::RequestBody::bytes(bytes),
      {{QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")}});
  co_await std::move(calling);
}

QCoro::Task<void> ChatApi::deleteRoomAvatar(QString roomId) const {
  QCoro::Task<void> calling =
      callIgnoringReply(QStringLiteral("DELETE"), roomPath(roomId).seg(QStringLiteral("avatar")));
  co_await std::move(calling);
}

QCoro::Task<QStringList> ChatApi::blockedUserIds() const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/blocks")));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatBlockList::fromJson(reply).userIds;
}

QCoro::Task<void> ChatApi::setUserBlocked(QString userId, bool blocked) const {
  QCoro::Task<void> calling = callIgnoringReply(blocked ? QStringLiteral("PUT") : QStringLiteral("DELETE"),
                                                core::ApiPath(QStringLiteral("chat/blocks")).id(userId));
  co_await std::move(calling);
}

QCoro::Task<ChatRoomDetail> ChatApi::createRoom(CreateRoomRequest request) const {
  platform::RequestBody body(request.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), core::ApiPath(QStringLiteral("chat/rooms")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomDetail::fromJson(reply);
}

QCoro::Task<ForwardReply> ChatApi::forwardMessages(ForwardRequest request) const {
  platform::RequestBody body(request.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), core::ApiPath(QStringLiteral("chat/forward")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ForwardReply::fromJson(reply);
}

QCoro::Task<ScheduledMessage> ChatApi::scheduleMessage(QJsonObject request) const {
  platform::RequestBody body(request);
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), core::ApiPath(QStringLiteral("chat/scheduled")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ScheduledMessage::fromJson(reply);
}

namespace {
QString versionTag(qint64 version) { return QStringLiteral("\"v%1\"").arg(version); }
}  // namespace

QCoro::Task<ChatApi::RawPage> ChatApi::listPage(QString list, std::optional<QString> cursor, int limit,
                                                std::optional<QString> roomId) const {
  core::OptionalPairs query{{QStringLiteral("limit"), QString::number(limit)},
                            {QStringLiteral("room_id"), roomId},
                            {QStringLiteral("cursor"), cursor}};
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat")).seg(list), query);
  const QJsonObject reply = co_await std::move(calling);
  if (!reply.value(QLatin1String("items")).isArray()) throw core::DecodeError("the page has no items");
  const QJsonValue next = reply.value(QLatin1String("next_cursor"));
  co_return RawPage{reply.value(QLatin1String("items")).toArray(),
                    next.isString() ? std::optional<QString>(next.toString()) : std::nullopt};
}

QCoro::Task<ScheduledMessage> ChatApi::updateScheduled(QString id, std::optional<QString> body, ChatTime sendAt,
                                                       qint64 version) const {
  platform::RequestBody request(
      QJsonObject{{QStringLiteral("body"), orNull(body)}, {QStringLiteral("send_at"), sendAt.text()}});
  core::OptionalPairs headers{{QStringLiteral("If-Match"), versionTag(version)}};
  QCoro::Task<QJsonObject> calling = call(
      QStringLiteral("PATCH"), core::ApiPath(QStringLiteral("chat/scheduled")).id(id), {}, std::move(request), headers);
  const QJsonObject reply = co_await std::move(calling);
  co_return ScheduledMessage::fromJson(reply);
}

QCoro::Task<void> ChatApi::deleteScheduled(QString id, qint64 version) const {
  core::OptionalPairs headers{{QStringLiteral("If-Match"), versionTag(version)}};
  QCoro::Task<void> calling = callIgnoringReply(
      QStringLiteral("DELETE"), core::ApiPath(QStringLiteral("chat/scheduled")).id(id), {}, {}, headers);
  co_await std::move(calling);
}

QCoro::Task<void> ChatApi::deleteReminder(QString id) const {
  QCoro::Task<void> calling = callIgnoringReply(
      QStringLiteral("DELETE"), core::ApiPath(QStringLiteral("chat/reminders")).id(id), {}, {}, kAnyVersion);
  co_await std::move(calling);
}

QCoro::Task<QByteArray> ChatApi::roomAvatar(QString roomId) const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), roomPath(roomId).seg(QStringLiteral("avatar")));
  request.responseType = platform::ResponseType::bytes;
  std::optional<QByteArray> bytes;
  try {
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    bytes = reply.bytes;
  } catch (const platform::HttpException& e) {
    // A room without a photo answers 404.
    if (!e.response || e.response->statusCode != 404) throw;
  }
  co_return bytes.value_or(QByteArray());
}

QCoro::Task<QByteArray> ChatApi::archiveBytes(QString name) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/archives")).id(name));
  request.responseType = platform::ResponseType::bytes;
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return reply.bytes;
}

QCoro::Task<MentionCandidates> ChatApi::mentionCandidates(QString roomId, std::optional<QString> query,
                                                          std::optional<int> limit) const {
  core::OptionalPairs q{
      {QStringLiteral("q"), query},
      {QStringLiteral("limit"), limit ? std::optional<QString>(QString::number(*limit)) : std::nullopt}};
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("GET"), roomPath(roomId).seg(QStringLiteral("mention-candidates")), q);
  const QJsonObject reply = co_await std::move(calling);
  co_return MentionCandidates::fromJson(reply);
}

QCoro::Task<CallTargets> ChatApi::getCallTargets(QString roomId) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("GET"), roomPath(roomId).seg(QStringLiteral("call-targets")));
  const QJsonObject reply = co_await std::move(calling);
  co_return CallTargets::fromJson(reply);
}

QCoro::Task<ChatCall> ChatApi::startRoomCall(QString roomId, bool video) const {
  platform::RequestBody body(QJsonObject{{QStringLiteral("video"), video}});
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("calls")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatCall::fromJson(reply);
}

QCoro::Task<ChatCall> ChatApi::getChatCall(QString callId) const {
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/calls")).id(callId));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatCall::fromJson(reply);
}

}  // namespace tarn::chat
