/*
 * Turns each call into one HTTP request under the chat paths and its JSON reply into a record. A
 * method builds the path and the body, starts the request with call, awaits the reply object and
 * hands it to the record's fromJson; deletions that give back no record go through
 * callIgnoringReply. listPage leaves its entries undecoded, because the type depends on the list
 * the caller named. Nothing is caught here, so a failed request or decoding reaches whoever awaits
 * the task.
 */
#include "app/chat/service/chat_collab_api.h"

#include "app/chat/model/chat_record_io.h"

namespace tarn::chat {

using namespace rest;

// The body goes out as the caller built it; no key is checked here. The reply is read as a
// ChatMessage, while the two session calls below read a LiveLocationShare.
QCoro::Task<ChatMessage> ChatCollabApi::startLiveLocation(QString roomId, QJsonObject body) const {
  QCoro::Task<QJsonObject> calling = call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("live-location")),
                                          {}, platform::RequestBody(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatMessage::fromJson(reply);
}

// The session alone names the share: session s1 gives chat/live-location/s1/position, with no room
// in the path.
QCoro::Task<LiveLocationShare> ChatCollabApi::sendLivePosition(QString sessionId, QJsonObject body) const {
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"),
           core::ApiPath(QStringLiteral("chat/live-location")).id(sessionId).seg(QStringLiteral("position")), {},
           platform::RequestBody(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return LiveLocationShare::fromJson(reply);
}

// The reply of this DELETE is read, unlike those of the deletions at the end, since the caller
// gets the stopped share back.
QCoro::Task<LiveLocationShare> ChatCollabApi::stopLiveLocation(QString sessionId) const {
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("DELETE"), core::ApiPath(QStringLiteral("chat/live-location")).id(sessionId));
  const QJsonObject reply = co_await std::move(calling);
  co_return LiveLocationShare::fromJson(reply);
}

QCoro::Task<ChatMessage> ChatCollabApi::createPoll(QString roomId, PollCreateRequest request) const {
  platform::RequestBody body(request.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("polls")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatMessage::fromJson(reply);
}

// Sent with anyVersion, so a vote is not tied to the poll version the caller last saw. The options
// go out as one list, unchecked, even when it is empty.
QCoro::Task<ChatPoll> ChatCollabApi::votePoll(QString roomId, QString pollId, QList<qint64> options) const {
  platform::RequestBody body(PollVoteRequest{options}.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("polls")).id(pollId).seg(QStringLiteral("vote")),
           {}, std::move(body), anyVersion());
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatPoll::fromJson(reply);
}

QCoro::Task<ChatPoll> ChatCollabApi::closePoll(QString roomId, QString pollId) const {
  QCoro::Task<QJsonObject> calling = call(
      QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("polls")).id(pollId).seg(QStringLiteral("close")));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatPoll::fromJson(reply);
}

QCoro::Task<ChatTask> ChatCollabApi::createTask(QString roomId, QString messageId, TaskCreateRequest request) const {
  platform::RequestBody body(request.toJson());
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), messagePath(roomId, messageId).seg(QStringLiteral("tasks")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ChatTask::fromJson(reply);
}

QCoro::Task<Reminder> ChatCollabApi::remindMessage(QString roomId, QString messageId, ReminderRequest request) const {
  platform::RequestBody body(request.toJson());
  QCoro::Task<QJsonObject> calling = call(
      QStringLiteral("POST"), messagePath(roomId, messageId).seg(QStringLiteral("reminders")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return Reminder::fromJson(reply);
}

// The path holds no room, so the request itself must carry room_id;
// ChatCollabService::scheduleMessage writes it.
QCoro::Task<ScheduledMessage> ChatCollabApi::scheduleMessage(QJsonObject request) const {
  platform::RequestBody body(request);
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("POST"), core::ApiPath(QStringLiteral("chat/scheduled")), {}, std::move(body));
  const QJsonObject reply = co_await std::move(calling);
  co_return ScheduledMessage::fromJson(reply);
}

// The list name becomes the last path segment, so "starred" reads chat/starred. A cursor of none
// asks for the first page.
QCoro::Task<ChatCollabApi::RawPage> ChatCollabApi::listPage(QString list, std::optional<QString> cursor, int limit,
                                                            std::optional<QString> roomId) const {
  core::OptionalPairs query{{QStringLiteral("limit"), QString::number(limit)},
                            {QStringLiteral("room_id"), roomId},
                            {QStringLiteral("cursor"), cursor}};
  QCoro::Task<QJsonObject> calling =
      call(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat")).seg(list), query);
  const QJsonObject reply = co_await std::move(calling);
  // toArray would turn a missing or wrong value into an empty array, which would pass for a list
  // with no entries; hence the check on its kind first.
  if (!reply.value(QLatin1String("items")).isArray()) throw core::DecodeError("the page has no items");
  const QJsonValue next = reply.value(QLatin1String("next_cursor"));
  // A next_cursor that is missing, null or not a text becomes none, which ends the callers' loops.
  // An empty text is kept as a cursor.
  co_return RawPage{reply.value(QLatin1String("items")).toArray(),
                    next.isString() ? std::optional<QString>(next.toString()) : std::nullopt};
}

// The version goes out as If-Match, which lets the server refuse the change when the message has
// since got another version. The body key is written even when no body is given.
QCoro::Task<ScheduledMessage> ChatCollabApi::updateScheduled(QString id, std::optional<QString> body, ChatTime sendAt,
                                                             qint64 version) const {
  platform::RequestBody request(
      QJsonObject{{QStringLiteral("body"), orNull(body)}, {QStringLiteral("send_at"), sendAt.text()}});
  core::OptionalPairs headers{{QStringLiteral("If-Match"), versionTag(version)}};
  QCoro::Task<QJsonObject> calling = call(
      QStringLiteral("PATCH"), core::ApiPath(QStringLiteral("chat/scheduled")).id(id), {}, std::move(request), headers);
  const QJsonObject reply = co_await std::move(calling);
  co_return ScheduledMessage::fromJson(reply);
}

QCoro::Task<void> ChatCollabApi::deleteScheduled(QString id, qint64 version) const {
  core::OptionalPairs headers{{QStringLiteral("If-Match"), versionTag(version)}};
  QCoro::Task<void> calling = callIgnoringReply(
      QStringLiteral("DELETE"), core::ApiPath(QStringLiteral("chat/scheduled")).id(id), {}, {}, headers);
  co_await std::move(calling);
}

// Takes no version, unlike deleteScheduled: anyVersion lets the deletion apply to whatever version
// is current.
QCoro::Task<void> ChatCollabApi::deleteReminder(QString id) const {
  QCoro::Task<void> calling = callIgnoringReply(
      QStringLiteral("DELETE"), core::ApiPath(QStringLiteral("chat/reminders")).id(id), {}, {}, anyVersion());
  co_await std::move(calling);
}

}  // namespace tarn::chat
