/*
 * Turns each chat operation into one HTTP request and its reply into a typed record. Most methods
 * build a path and perhaps a query or body, start call(), await its JSON object and decode it;
 * those that need raw bytes, progress or no decoding work with compose() and send(), or ignore the
 * reply. Nothing is cached or retried here, and no failure is caught, so it reaches whoever awaits
 * the method. Parameters are taken by value because a coroutine can outlive the caller's variables
 * while it waits.
 */
#include "app/chat/service/chat_api.h"

#include "app/chat/model/chat_record_io.h"
#include "app/chat/model/chat_settings.h"
#include "app/chat/service/http/chat_send_rewrite.h"

#include <QtCore/QJsonArray>

namespace tarn::chat {

using namespace rest;

namespace {

// The sends write absent fields as nulls, which the server refuses: whoever links this group
// (the app takes it whole) has chat's rewrite on its account clients before the first one is made.
[[maybe_unused]] const bool kClientParts = (registerChatClientParts(), true);

}  // namespace

TARN_CHAT_RECORD_DEFINE(TypingAck)

QJsonObject SendMessageRequest::toJson() const {
  // A plain text message still lists the other keys, with null for what is absent; the rewrite
  // registered above deals with those before the server sees them.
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
  // Unlike the fields above, this one is written as true or not at all, so it never appears as
  // null or false.
  if (encrypted) o.insert(QStringLiteral("encrypted"), true);
  return o;
}

// Both keys are present in each edit, null where the request leaves a field unset.
QJsonObject EditMessageRequest::toJson() const {
  return {{QStringLiteral("body"), orNull(body)}, {QStringLiteral("mention_ids"), orNull(mentionIds)}};
}

QCoro::Task<ChatRoomPage> ChatApi::listRooms(std::optional<QString> cursor, std::optional<QString> sort,
                                             std::optional<QString> filter, std::optional<int> limit) const {
  // A parameter that was not given stays in the list as a pair without a value. The limit is a
  // number and must be made text first; a limit of 0 is still a value and becomes "0".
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

// The bounds are sequence numbers, and either can be absent. The limit has no absent form and goes
// with each request.
QCoro::Task<ChatMessagePage> ChatApi::listMessages(QString roomId, MessageBounds bounds) const {
  core::OptionalPairs query{{QStringLiteral("after_seq"), number(bounds.afterSeq)},
                            {QStringLiteral("before_seq"), number(bounds.beforeSeq)},
                            {QStringLiteral("limit"), QString::number(bounds.limit)}};
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("GET"), roomPath(roomId).seg(QStringLiteral("messages")), query);
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatMessagePage::fromJson(reply);
}

// The position travels as a sequence number in the body. The returned mark is the server's answer,
// not an echo of the argument.
QCoro::Task<ReadMark> ChatApi::markRead(QString roomId, qint64 seq) const {
  platform::RequestBody body(SeqBody{seq}.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("read")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ReadMark::fromJson(reply);
}

// Same body as markRead() but a separate endpoint and record, so reporting a delivery does not
// report a read.
QCoro::Task<DeliveredMark> ChatApi::markDelivered(QString roomId, qint64 seq) const {
  platform::RequestBody body(SeqBody{seq}.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("delivered")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return DeliveredMark::fromJson(reply);
}

// Returns the message as the server describes it. The client_id in the body, when set, is the
// sender's own id for it.
QCoro::Task<ChatMessage> ChatApi::sendMessage(QString roomId, SendMessageRequest request) const {
  platform::RequestBody body(request.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("messages")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatMessage::fromJson(reply);
}

// With ifMatch the edit is conditional: under HTTP rules the server applies it only if the message
// still has that version. Without it the header pair has no value.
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

// Takes the same optional version condition as editMessage(). The reply is awaited so that a
// failure reaches the caller, but its content is dropped; deleteForEveryone() is the variant that
// returns a message.
QCoro::Task<void> ChatApi::deleteMessage(QString roomId, QString messageId, std::optional<QString> ifMatch) const {
  core::OptionalPairs headers{{QStringLiteral("If-Match"), ifMatch}};
  platform::RequestOptions request = compose(
      QStringLiteral("DELETE"), roomPath(roomId).seg(QStringLiteral("messages")).id(messageId), {}, {}, headers);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  (void)co_await std::move(sending);
}

// The path says everything, so no body is passed.
QCoro::Task<TypingAck> ChatApi::sendTyping(QString roomId) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("typing")));
  const QJsonObject reply = co_await std::move(calling);
  co_return TypingAck::fromJson(reply);
}

// Enters the presence under the room, and the reply describes the room's presence;
// deletePresence() is the counterpart on the same path.
QCoro::Task<RoomPresence> ChatApi::putPresence(QString roomId) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("presence")));
  const QJsonObject reply = co_await std::move(calling);
  co_return RoomPresence::fromJson(reply);
}

// Uses send() directly, because there is no record to decode from the reply.
QCoro::Task<void> ChatApi::deletePresence(QString roomId) const {
  platform::RequestOptions request =
      compose(QStringLiteral("DELETE"), roomPath(roomId).seg(QStringLiteral("presence")));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  (void)co_await std::move(sending);
}

// The file itself is the whole body, so anything that describes it has to travel in the query. The
// reply is a complete chat message, which means that no separate sendMessage() is needed for the
// attachment.
QCoro::Task<ChatMessage> ChatApi::uploadAttachment(QString roomId, core::OptionalPairs query, QByteArray bytes,
                                                   platform::ProgressCallback onSendProgress) const {
  platform::RequestOptions request =
      compose(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("attachments")), query,
              platform::RequestBody::bytes(bytes),
              {{QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")}});
  // The same content is also attached to the request's extra data. QByteArray shares its storage,
  // so holding it a second time does not duplicate a large file.
  request.extra.insert(QStringLiteral("velk.outbox.bytes"), bytes);
  // Set before send(), which takes the request over by move; a later change here would not reach
  // it.
  request.onSendProgress = std::move(onSendProgress);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return ChatMessage::fromJson(objectOf(reply));
}

// The path has no room in it, only the attachment's id. The whole content is returned in memory.
QCoro::Task<QByteArray> ChatApi::downloadAttachment(QString attachmentId,
                                                    platform::ProgressCallback onReceiveProgress) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/attachments")).id(attachmentId));
  // Asks for the body as raw bytes, which are then read from reply.bytes and not decoded as JSON.
  request.responseType = platform::ResponseType::bytes;
  // Wrapped only when there is a callback, so the wrapper never calls an empty one.
  if (onReceiveProgress) {
    // A reply without a stated length reports no total.
    request.onReceiveProgress = [progress = std::move(onReceiveProgress)](qint64 done, qint64 total) {
      // A total of 0 or less becomes -1, so listeners have a single value for an unknown length; a
      // total of 5000 passes unchanged.
      progress(done, total < 1 ? -1 : total);
    };
  }
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return reply.bytes;
}

// Returns the reactions from the server's reply, so the caller need not work out the new counts
// itself.
QCoro::Task<ReactionsReply> ChatApi::addReaction(QString roomId, QString messageId, QString emoji) const {
  platform::RequestBody body(QJsonObject{{QStringLiteral("emoji"), emoji}});
  QCoro::Task<QJsonObject> calling = call(
      QStringLiteral("POST"), messagePath(roomId, messageId).seg(QStringLiteral("reactions")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ReactionsReply::fromJson(reply);
}

// The emoji goes in the query here, where addReaction() puts it in the body: this DELETE is sent
// without one.
QCoro::Task<ReactionsReply> ChatApi::removeReaction(QString roomId, QString messageId, QString emoji) const {
  core::OptionalPairs query{{QStringLiteral("emoji"), emoji}};
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("DELETE"), messagePath(roomId, messageId).seg(QStringLiteral("reactions")), query);
  const QJsonObject reply = co_await std::move(calling);
  co_return ReactionsReply::fromJson(reply);
}

// Reads one page of the users behind a single emoji. The first page is asked for without a cursor,
// a later one with the cursor from the page before.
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

// The arguments after the path are query, body and headers, in that order. The two empty ones must
// stay so that anyVersion() lands in the headers.
QCoro::Task<StarState> ChatApi::putStar(QString roomId, QString messageId) const {
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("PUT"), messagePath(roomId, messageId).seg(QStringLiteral("star")), {}, {}, anyVersion());
  const QJsonObject reply = co_await std::move(calling);
  co_return StarState::fromJson(reply);
}

// Mirrors putStar() on the same path, and also returns the resulting star state.
QCoro::Task<StarState> ChatApi::deleteStar(QString roomId, QString messageId) const {
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("DELETE"), messagePath(roomId, messageId).seg(QStringLiteral("star")), {}, {}, anyVersion());
  const QJsonObject reply = co_await std::move(calling);
  co_return StarState::fromJson(reply);
}

// Gives the same record as pinMessage(), so a caller can treat a fresh read and a change alike.
QCoro::Task<PinList> ChatApi::fetchPins(QString roomId) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("GET"), roomPath(roomId).seg(QStringLiteral("pins")));
  const QJsonObject reply = co_await std::move(calling);
  co_return PinList::fromJson(reply);
}

// Pinning and unpinning differ only in the HTTP method. The message is part of the path, so one
// pin changes without the others being named.
QCoro::Task<PinList> ChatApi::pinMessage(QString roomId, QString messageId, bool pinned) const {
  QCoro::Task<QJsonObject> calling = call(pinned ? QStringLiteral("PUT") : QStringLiteral("DELETE"),
                                          roomPath(roomId).seg(QStringLiteral("pins")).id(messageId));
  const QJsonObject reply = co_await std::move(calling);
  co_return PinList::fromJson(reply);
}

// Works on the single "pin" of a room, not on the "pins" list of pinMessage(). An id sets it with
// PUT and a body; no id clears it with DELETE, and the body then stays empty. The reply is a room
// summary, not a list of pins.
QCoro::Task<ChatRoomSummary> ChatApi::setLegacyPin(QString roomId, std::optional<QString> messageId) const {
  platform::RequestBody body;
  if (messageId) body = platform::RequestBody(QJsonObject{{QStringLiteral("message_id"), *messageId}});
  QCoro::Task<QJsonObject> calling =
      call(messageId ? QStringLiteral("PUT") : QStringLiteral("DELETE"), roomPath(roomId).seg(QStringLiteral("pin")),
           {}, std::move(body), anyVersion());
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomSummary::fromJson(reply);
}

// Only success or failure matters: the await finishes or throws, and the reply is not decoded.
QCoro::Task<void> ChatApi::hideMessage(QString roomId, QString messageId) const {
  QCoro::Task<void> calling =
      callIgnoringReply(QStringLiteral("POST"), messagePath(roomId, messageId).seg(QStringLiteral("hide")));
  co_await std::move(calling);
}

// Sends no version condition, unlike deleteMessage(), and returns the message as it stands after
// the deletion.
QCoro::Task<ChatMessage> ChatApi::deleteForEveryone(QString roomId, QString messageId) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("DELETE"), messagePath(roomId, messageId));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatMessage::fromJson(reply);
}

// Asks by the message's sequence number in the room, not by its id.
QCoro::Task<ReceiptList> ChatApi::receipts(QString roomId, qint64 seq) const {
  core::OptionalPairs query{{QStringLiteral("seq"), QString::number(seq)}};
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("GET"), roomPath(roomId).seg(QStringLiteral("receipts")), query);
  const QJsonObject reply = co_await std::move(calling);
  co_return ReceiptList::fromJson(reply);
}

// The flags are stored under "prefs", while setRoomNotify() writes to "mute"; the two do not
// overwrite each other's request. This one returns the room.
QCoro::Task<ChatRoom> ChatApi::setRoomListFlags(QString roomId, RoomListFlags flags) const {
  platform::RequestBody body(flags.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("prefs")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoom::fromJson(reply);
}

// Returns nothing, so a caller that shows the new settings has to use the ones it sent.
QCoro::Task<void> ChatApi::setRoomNotify(QString roomId, RoomNotifyPrefs prefs) const {
  platform::RequestBody body(prefs.toJson());
  QCoro::Task<void> calling =
      callIgnoringReply(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("mute")), {}, std::move(body));
  co_await std::move(calling);
}

// How far and in what way to clear is up to the request record. The returned mark tells what the
// server recorded.
QCoro::Task<ClearMark> ChatApi::clearRoom(QString roomId, ClearChatRequest request) const {
  platform::RequestBody body(request.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("clear")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ClearMark::fromJson(reply);
}

// The thread is read under its root message, whereas its read mark and its follow state live under
// the room's "threads".
QCoro::Task<ThreadReplies> ChatApi::getThread(QString roomId, QString rootId) const {
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("GET"), messagePath(roomId, rootId).seg(QStringLiteral("thread")));
  const QJsonObject reply = co_await std::move(calling);
  co_return ThreadReplies::fromJson(reply);
}

QCoro::Task<ChatThreadState> ChatApi::markThreadRead(QString roomId, QString rootId) const {
  // The marker carries no position, so the call does not say up to which reply the thread was
  // read.
  platform::RequestBody body(ReadMarker{std::nullopt}.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"),
           roomPath(roomId).seg(QStringLiteral("threads")).id(rootId).seg(QStringLiteral("read")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatThreadState::fromJson(reply);
}

// PUT follows and DELETE unfollows, on the same path and without a body. Both return the thread's
// state, so the caller handles them alike.
QCoro::Task<ChatThreadState> ChatApi::setThreadFollow(QString roomId, QString rootId, bool follow) const {
  QCoro::Task<QJsonObject> calling = call(
      follow ? QStringLiteral("PUT") : QStringLiteral("DELETE"),
      roomPath(roomId).seg(QStringLiteral("threads")).id(rootId).seg(QStringLiteral("follow")), {}, {}, anyVersion());
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatThreadState::fromJson(reply);
}

// The room is an optional filter in the query and not part of the path: without it the search is
// not tied to one room. To go on, pass the cursor of the page before with the same query and room.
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

// Unwraps the list, so callers get plain user ids and do not see the record around them.
QCoro::Task<QStringList> ChatApi::blockedUserIds() const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/blocks")));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatBlockList::fromJson(reply).userIds;
}

// Blocks one user by id and leaves the rest alone; there is no call here that replaces the whole
// list. Read blockedUserIds() again to see the result, since the reply is ignored.
QCoro::Task<void> ChatApi::setUserBlocked(QString userId, bool blocked) const {
  QCoro::Task<void> calling = callIgnoringReply(blocked ? QStringLiteral("PUT") : QStringLiteral("DELETE"),
                                                core::ApiPath(QStringLiteral("chat/blocks")).id(userId));
  co_await std::move(calling);
}

// The path names neither room nor message, so the request has to carry everything about the source
// and the targets.
QCoro::Task<ForwardReply> ChatApi::forwardMessages(ForwardRequest request) const {
  platform::RequestBody body(request.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), core::ApiPath(QStringLiteral("chat/forward")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ForwardReply::fromJson(reply);
}

// Fetches an archive by name as raw bytes, held in memory as a whole and without progress reports.
QCoro::Task<QByteArray> ChatApi::archiveBytes(QString name) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/archives")).id(name));
  request.responseType = platform::ResponseType::bytes;
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return reply.bytes;
}

// Both filters are optional, and an empty query text is not the same as none: the first is a pair
// with an empty value, the second a pair without one.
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

// A plain read that does not start anything; startRoomCall() does that.
QCoro::Task<CallTargets> ChatApi::getCallTargets(QString roomId) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("GET"), roomPath(roomId).seg(QStringLiteral("call-targets")));
  const QJsonObject reply = co_await std::move(calling);
  co_return CallTargets::fromJson(reply);
}

// The video flag is written even when false, so an audio call is stated openly. The returned
// record describes the new call.
QCoro::Task<ChatCall> ChatApi::startRoomCall(QString roomId, bool video) const {
  platform::RequestBody body(QJsonObject{{QStringLiteral("video"), video}});
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("calls")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatCall::fromJson(reply);
}

// Looks a call up by its own id, so the room need not be known.
QCoro::Task<ChatCall> ChatApi::getChatCall(QString callId) const {
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/calls")).id(callId));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatCall::fromJson(reply);
}

}  // namespace tarn::chat
