/*
 * Translates each room setup operation into one HTTP request under chat/rooms or chat/directory
 * and its reply into a typed record. Most methods build a JSON body if they need one, pass it to
 * call() or callIgnoringReply() from the base group, and decode the object with the record's
 * fromJson. The picture download is the exception: it composes and sends its own request because
 * its reply is raw bytes. No state is kept between calls, and apart from that download's 404,
 * failures pass to the caller.
 */
#include "app/chat/service/chat_room_setup_api.h"

#include "app/chat/model/chat_record_io.h"

namespace tarn::chat {

using namespace rest;

// For room r1 and user u2 the path is chat/rooms/r1/members/u2; seg() adds the fixed words and
// id() the ids.
QCoro::Task<void> ChatRoomSetupApi::removeMember(QString roomId, QString userId) const {
  QCoro::Task<void> calling =
      callIgnoringReply(QStringLiteral("DELETE"), roomPath(roomId).seg(QStringLiteral("members")).id(userId));
  co_await std::move(calling);
}

QCoro::Task<DirectoryList> ChatRoomSetupApi::listDirectory(std::optional<QString> query, int limit) const {
  // Without a search text the q entry has no value and is left out, so the request carries only
  // the limit. The limit is sent as given, with no range check here.
  core::OptionalPairs q{{QStringLiteral("q"), query}, {QStringLiteral("limit"), QString::number(limit)}};
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/directory")), q);
  const QJsonObject reply = co_await std::move(calling);
  co_return DirectoryList::fromJson(reply);
}

QCoro::Task<ChatRoomDetail> ChatRoomSetupApi::joinRoom(QString roomId) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("join")));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomDetail::fromJson(reply);
}

QCoro::Task<void> ChatRoomSetupApi::requestJoin(QString roomId, std::optional<QString> note) const {
  // The note key is present even without a note, with null as its value.
  platform::RequestBody body(
      QJsonObject{{QStringLiteral("note"), note ? QJsonValue(*note) : QJsonValue(QJsonValue::Null)}});
  QCoro::Task<void> calling = callIgnoringReply(
      QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("join-requests")), {}, std::move(body));
  co_await std::move(calling);
}

// The path carries no user id, unlike decideJoinRequest, which appends the id of the user whose
// request is being decided.
QCoro::Task<void> ChatRoomSetupApi::cancelJoinRequest(QString roomId) const {
  QCoro::Task<void> calling =
      callIgnoringReply(QStringLiteral("DELETE"), roomPath(roomId).seg(QStringLiteral("join-requests")));
  co_await std::move(calling);
}

QCoro::Task<ChatRoomDetail> ChatRoomSetupApi::addMembers(QString roomId, QList<QString> userIds) const {
  // Wrapping the list in an optional selects the list overload of orNull. The optional is filled,
  // so the result is an array in every case, [] for an empty list.
  platform::RequestBody body(QJsonObject{{QStringLiteral("user_ids"), orNull(std::optional<QList<QString>>(userIds))}});
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("members")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomDetail::fromJson(reply);
}

QCoro::Task<ChatRoomDetail> ChatRoomSetupApi::updateRoom(QString roomId, RoomPatch patch) const {
  platform::RequestBody body(patch.toJson());
  // The empty braces stand for the query, so that the body and the headers land in their own
  // parameters. If-Match "*" makes the patch apply whatever the room's version is.
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("PATCH"), roomPath(roomId), {}, std::move(body), anyVersion());
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomDetail::fromJson(reply);
}

// The flag selects the method on one path: PUT archives, DELETE brings the room back. Unlike the
// other DELETE calls here, the reply is read, so it has to hold a room detail in both cases.
QCoro::Task<ChatRoomDetail> ChatRoomSetupApi::setArchived(QString roomId, bool archived) const {
  QCoro::Task<QJsonObject> calling = call(archived ? QStringLiteral("PUT") : QStringLiteral("DELETE"),
                                          roomPath(roomId).seg(QStringLiteral("archive")));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomDetail::fromJson(reply);
}

QCoro::Task<ChatRoomDetail> ChatRoomSetupApi::transferOwner(QString roomId, QString userId) const {
  platform::RequestBody body(QJsonObject{{QStringLiteral("user_id"), userId}});
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("owner")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomDetail::fromJson(reply);
}

// Accepting and refusing are the same POST and differ only in the boolean, so a refusal is sent as
// approve: false and not as a DELETE.
QCoro::Task<void> ChatRoomSetupApi::decideJoinRequest(QString roomId, QString userId, bool approve) const {
  platform::RequestBody body(QJsonObject{{QStringLiteral("approve"), approve}});
  QCoro::Task<void> calling = callIgnoringReply(
      QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("join-requests")).id(userId), {}, std::move(body));
  co_await std::move(calling);
}

// The user id sits in the middle of the path, as in chat/rooms/r1/members/u2/role, while the new
// role travels in the body.
QCoro::Task<ChatRoomSummary> ChatRoomSetupApi::setMemberRole(QString roomId, QString userId, QString role) const {
  platform::RequestBody body(QJsonObject{{QStringLiteral("role"), role}});
  QCoro::Task<QJsonObject> calling = call(
      QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("members")).id(userId).seg(QStringLiteral("role")), {},
      std::move(body), anyVersion());
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomSummary::fromJson(reply);
}

QCoro::Task<ChatRoomSummary> ChatRoomSetupApi::setRoomType(QString roomId, QString roomType) const {
  platform::RequestBody body(QJsonObject{{QStringLiteral("room_type"), roomType}});
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("type")), {}, std::move(body), anyVersion());
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomSummary::fromJson(reply);
}

// The summary's version is what the mention policy change in ChatRoomAdminCalls builds its
// If-Match tag from.
QCoro::Task<ChatRoomSummary> ChatRoomSetupApi::getRoomSettings(QString roomId) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("GET"), roomPath(roomId).seg(QStringLiteral("settings")));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomSummary::fromJson(reply);
}

// The one write here whose If-Match comes from the caller. The tag has to arrive complete with its
// quotes, as in "v7", since it goes into the header unchanged. Inside this method the parameter
// hides the helper function rest::versionTag.
QCoro::Task<MentionPolicy> ChatRoomSetupApi::setMentionPolicy(QString roomId, std::optional<QString> policy,
                                                              QString versionTag) const {
  platform::RequestBody body(MentionPolicy{policy}.toJson());
  core::OptionalPairs headers{{QStringLiteral("If-Match"), versionTag}};
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("mention-policy")), {}, std::move(body), headers);
  const QJsonObject reply = co_await std::move(calling);
  co_return MentionPolicy::fromJson(reply);
}

QCoro::Task<void> ChatRoomSetupApi::uploadRoomAvatar(QString roomId, QByteArray bytes) const {
  // The bytes go out as the whole body, not wrapped in JSON. The content type is the general
  // binary one, so the request does not tell the server which image format it holds.
  QCoro::Task<void> calling = callIgnoringReply(
      QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("avatar")), {}, platform::RequestBody::bytes(bytes),
      {{QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")}});
  co_await std::move(calling);
}

QCoro::Task<void> ChatRoomSetupApi::deleteRoomAvatar(QString roomId) const {
  QCoro::Task<void> calling =
      callIgnoringReply(QStringLiteral("DELETE"), roomPath(roomId).seg(QStringLiteral("avatar")));
  co_await std::move(calling);
}

// Direct and group rooms both pass through here; the request record alone decides which kind is
// made.
QCoro::Task<ChatRoomDetail> ChatRoomSetupApi::createRoom(CreateRoomRequest request) const {
  platform::RequestBody body(request.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), core::ApiPath(QStringLiteral("chat/rooms")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatRoomDetail::fromJson(reply);
}

QCoro::Task<QByteArray> ChatRoomSetupApi::roomAvatar(QString roomId) const {
  // call() would try to read the reply as a JSON object, so this method uses compose() and send()
  // directly.
  platform::RequestOptions request = compose(QStringLiteral("GET"), roomPath(roomId).seg(QStringLiteral("avatar")));
  // Has to be set before the request is moved into send().
  request.responseType = platform::ResponseType::bytes;
  // Declared outside the try block so that a 404 can fall through to the return with no value set.
  std::optional<QByteArray> bytes;
  // Only a 404 is absorbed. An exception without a response, where there is no status to look at,
  // is thrown on, and the null check comes first so that the status is read only when a response
  // exists. Other statuses, such as 403 or 500, are thrown on too.
  try {
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    bytes = reply.bytes;
  } catch (const platform::HttpException& e) {
    // A room without a photo answers 404.
    if (!e.response || e.response->statusCode != 404) throw;
  }
  // A 404 gives an empty array, and so does a successful reply with an empty body; callers cannot
  // tell the two apart.
  co_return bytes.value_or(QByteArray());
}

}  // namespace tarn::chat
