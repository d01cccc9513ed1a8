/*
 * Adjusts chat JSON on its way through the HTTP client chain. Outgoing message posts lose their
 * null fields; incoming chat and status replies get missing defaults filled in, and unreadable
 * rooms are dropped from the room list. What counts as a room or status, and what is filled in,
 * comes from one process-wide set of callbacks. setChatReplyDefaults has to run before replies
 * arrive, since until then records pass without being filled.
 */
#include "app/chat/service/http/chat_send_rewrite.h"

#include "app/core/http/client_chain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

namespace tarn::chat {

using platform::RequestAction;
using platform::RequestOptions;
using platform::Response;
using platform::ResponseAction;

void registerChatClientParts() {
  // Makes repeated calls harmless: a second registration would put another interceptor into the
  // chain.
  static bool registered = false;
  if (registered) return;
  registered = true;
  core::registerFeatureInterceptor([] { return std::make_shared<ChatSendRewriteInterceptor>(); });
}

namespace {
ChatReplyDefaults& registeredDefaults() {
  static ChatReplyDefaults defaults;
  return defaults;
}
}  // namespace

bool isChatSendPath(const QString& path) {
  // Anchored at the end alone, so a prefix before "/api" is accepted.
  // "/api/v1/chat/rooms/r1/messages/" matches, while a path that goes on to a message id does not.
  static const QRegularExpression pattern(QStringLiteral("/api/v1/chat/rooms/[^/]+/messages/?$"));
  return pattern.match(path).hasMatch();
}

// Removes null members of objects at any depth but keeps nulls in arrays, where dropping one would
// shift the later elements. {"a":null,"b":[null,{"c":null}]} becomes {"b":[null,{}]}.
QJsonValue dropNulls(const QJsonValue& value) {
  if (value.isObject()) {
    QJsonObject out;
    const QJsonObject in = value.toObject();
    for (auto it = in.begin(); it != in.end(); ++it)
      if (!it.value().isNull()) out.insert(it.key(), dropNulls(it.value()));
    return out;
  }
  if (value.isArray()) {
    QJsonArray out;
    for (const QJsonValue& v : value.toArray()) out.append(dropNulls(v));
    return out;
  }
  return value;
}

ChatSendRewriteInterceptor::ChatSendRewriteInterceptor(RoomCheck roomReadable)
    : roomReadable_(std::move(roomReadable)) {
  // An interceptor built without a check uses the shared one, so roomReadable_ can be called
  // without testing it.
  if (!roomReadable_) roomReadable_ = isReadableRoomJson;
}

bool isReadableRoomJson(const QJsonObject& room) {
  // A registered check decides alone; the id rules below then do not apply.
  if (registeredDefaults().roomReadable) return registeredDefaults().roomReadable(room);
  // With no room record registered, any entry with an id counts as a room.
  return (!registeredDefaults().room.isRecord || isChatRoom(room)) && room.value(QStringLiteral("id")).isString() &&
         !room.value(QStringLiteral("id")).toString().isEmpty();
}

QCoro::Task<RequestAction> ChatSendRewriteInterceptor::onRequest(RequestOptions options) {
  // Other methods, non-JSON bodies and JSON that is not an object go on unchanged.
  if (options.method.toUpper() == u"POST" && options.body.kind() == platform::RequestBody::Kind::json &&
      options.body.jsonValue().isObject() && isChatSendPath(options.uri().path())) {
    // The encode/decode round trip turns whatever the caller built into plain maps and lists.
    const QJsonDocument copy = QJsonDocument::fromJson(QJsonDocument(options.body.jsonValue().toObject()).toJson());
    options.body = platform::RequestBody::json(dropNulls(copy.object()));
  }
  co_return RequestAction::next(std::move(options));
}

void setChatReplyDefaults(const ChatReplyDefaults& defaults) { registeredDefaults() = defaults; }

bool isChatRoom(const QJsonObject& o) {
  const ReplyDefaults& room = registeredDefaults().room;
  // False while no test is registered, so nothing is taken for a room and no defaults are filled
  // in by type.
  return room.isRecord && room.isRecord(o);
}

bool isStatus(const QJsonObject& o) {
  const ReplyDefaults& status = registeredDefaults().status;
  return status.isRecord && status.isRecord(o);
}

void applyRoomDefaults(QJsonObject& room) {
  if (registeredDefaults().room.fill) registeredDefaults().room.fill(room);
}

void applyStatusDefaults(QJsonObject& status) {
  if (registeredDefaults().status.fill) registeredDefaults().status.fill(status);
}

// Looks for rooms in the reply itself, in its direct members and in the elements of its direct
// arrays; anything nested deeper is left as it came. A reply that is not an object is returned
// untouched.
QJsonValue rewriteChatReply(const QString& path, QJsonValue value, const ChatSendRewriteInterceptor::RoomCheck& check) {
  if (!value.isObject()) return value;
  QJsonObject body = value.toObject();
  if (path.contains(QLatin1String("/api/v1/chat/"))) {
    if (isChatRoom(body)) applyRoomDefaults(body);
    for (auto it = body.begin(); it != body.end(); ++it) {
      if (it.value().isObject()) {
        QJsonObject o = it.value().toObject();
        if (isChatRoom(o)) {
          applyRoomDefaults(o);
          // toObject gave a copy, so the filled record has to be written back. The same holds for
          // the lists below.
          it.value() = o;
        }
      } else if (it.value().isArray()) {
        QJsonArray list = it.value().toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
          QJsonObject o = list[i].toObject();
          // A non-object element converts to an empty object, so the element's own type is tested
          // too.
          if (list[i].isObject() && isChatRoom(o)) {
            applyRoomDefaults(o);
            list[i] = o;
          }
        }
        it.value() = list;
      }
    }
    QString trimmed = path;
    if (trimmed.endsWith(QLatin1String("/api/v1/chat/rooms")) && body.value(QStringLiteral("items")).isArray()) {
      QJsonArray kept;
      for (const QJsonValue& v : body.value(QStringLiteral("items")).toArray()) {
        if (!v.isObject()) continue;
        QJsonObject room = v.toObject();
        // Filled without asking isChatRoom, and before the check, so a room that only lacks fields
        // with defaults can still pass.
        applyRoomDefaults(room);
        // With nothing registered, the items [5, {"id":""}, {"id":"r1"}] shrink to the last one: 5
        // is no object and the second has an empty id.
        if (check(room)) kept.append(room);
      }
      body.insert(QStringLiteral("items"), kept);
    }
  }
  // Covers a reply that is one status as well as one that holds a list under "statuses".
  if (path.endsWith(QLatin1String("/api/v1/me/status")) || path.contains(QLatin1String("/api/v1/me/statuses"))) {
    if (isStatus(body)) applyStatusDefaults(body);
    if (body.value(QStringLiteral("statuses")).isArray()) {
      QJsonArray list = body.value(QStringLiteral("statuses")).toArray();
      for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject o = list[i].toObject();
        if (list[i].isObject() && isStatus(o)) {
          applyStatusDefaults(o);
          list[i] = o;
        }
      }
      body.insert(QStringLiteral("statuses"), list);
    }
  }
  return body;
}

QCoro::Task<ResponseAction> ChatSendRewriteInterceptor::onResponse(Response response) {
  // The path comes from the request, because the reply body does not tell which endpoint it
  // answers.
  response.data = rewriteChatReply(response.requestOptions.uri().path(), std::move(response.data), roomReadable_);
  co_return ResponseAction::next(std::move(response));
}

}  // namespace tarn::chat
