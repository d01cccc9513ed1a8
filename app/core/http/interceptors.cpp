#include "app/core/http/interceptors.h"

#include "app/core/l10n/localizer.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

namespace tarn::core {

using platform::RequestAction;
using platform::RequestOptions;
using platform::Response;
using platform::ResponseAction;

AcceptLanguageInterceptor::AcceptLanguageInterceptor(TagSource tag) : tag_(std::move(tag)) {
  if (!tag_) tag_ = [] { return currentLocaleTag().value_or(QString()); };
}

QCoro::Task<RequestAction> AcceptLanguageInterceptor::onRequest(RequestOptions options) {
  const QString tag = tag_();
  if (!tag.isEmpty() && !options.headers.contains(QStringLiteral("accept-language")))
    options.headers.set(QStringLiteral("Accept-Language"), tag);
  co_return RequestAction::next(std::move(options));
}

bool isChatSendPath(const QString& path) {
  static const QRegularExpression pattern(QStringLiteral("/api/v1/chat/rooms/[^/]+/messages/?$"));
  return pattern.match(path).hasMatch();
}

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

ChatSendRewriteInterceptor::ChatSendRewriteInterceptor(RoomCheck roomReadable) : roomReadable_(std::move(roomReadable)) {
  if (!roomReadable_)
    roomReadable_ = [](const QJsonObject& room) {
      return isChatRoom(room) && room.value(QStringLiteral("id")).isString() &&
             !room.value(QStringLiteral("id")).toString().isEmpty();
    };
}

QCoro::Task<RequestAction> ChatSendRewriteInterceptor::onRequest(RequestOptions options) {
  if (options.method.toUpper() == u"POST" && options.body.kind() == platform::RequestBody::Kind::json &&
      options.body.jsonValue().isObject() && isChatSendPath(options.uri().path())) {
    // The encode/decode round trip turns whatever the caller built into plain maps and lists.
    const QJsonDocument copy = QJsonDocument::fromJson(QJsonDocument(options.body.jsonValue().toObject()).toJson());
    options.body = platform::RequestBody::json(dropNulls(copy.object()));
  }
  co_return RequestAction::next(std::move(options));
}

bool isChatRoom(const QJsonObject& o) {
  return o.contains(QStringLiteral("kind")) && o.contains(QStringLiteral("my_role")) &&
         o.contains(QStringLiteral("last_seq"));
}

bool isStatus(const QJsonObject& o) {
  return o.contains(QStringLiteral("kind")) && o.contains(QStringLiteral("rules")) &&
         o.contains(QStringLiteral("version"));
}

void applyRoomDefaults(QJsonObject& room) {
  auto setDefault = [&](const char* key, const QJsonValue& v) {
    if (!room.contains(QLatin1String(key))) room.insert(QLatin1String(key), v);
  };
  const QString role = room.value(QStringLiteral("my_role")).toString();
  setDefault("can_post", true);
  setDefault("can_manage", role == u"owner" || role == u"admin");
  setDefault("room_type", QStringLiteral("discussion"));
}

void applyStatusDefaults(QJsonObject& status) {
  auto setDefault = [&](const char* key, const QJsonValue& v) {
    if (!status.contains(QLatin1String(key))) status.insert(QLatin1String(key), v);
  };
  const QString k = status.value(QStringLiteral("kind")).toString();
  const bool away = k == u"away" || k == u"lunch" || k == u"business_trip";
  const bool dnd = k == u"dnd";
  setDefault("effective_presence", dnd ? QStringLiteral("busy") : away ? QStringLiteral("away") : QStringLiteral("available"));
  setDefault("effective_voicemail_greeting",
             dnd ? QStringLiteral("busy") : away ? QStringLiteral("away") : QStringLiteral("unavailable"));
  setDefault("mobile_confirm", false);
  setDefault("also_ring_mobile", false);
  setDefault("mobile_ring_delay_secs", 0);
  setDefault("accept_multiple_calls", true);
  // A status that does not say otherwise is not the one in force.
  setDefault("current", false);
}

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
          it.value() = o;
        }
      } else if (it.value().isArray()) {
        QJsonArray list = it.value().toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
          QJsonObject o = list[i].toObject();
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
        applyRoomDefaults(room);
        if (check(room)) kept.append(room);
      }
      body.insert(QStringLiteral("items"), kept);
    }
  }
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
  response.data = rewriteChatReply(response.requestOptions.uri().path(), std::move(response.data), roomReadable_);
  co_return ResponseAction::next(std::move(response));
}

}  // namespace tarn::core
