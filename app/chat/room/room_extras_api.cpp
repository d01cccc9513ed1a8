/*
 * Makes three REST calls for the room screen, each composing a request, awaiting the reply and
 * reading what it needs from the JSON object. Only setReaction() runs inside guardChatCall(); the
 * two reads let their failures through as they come.
 */
#include "app/chat/room/room_extras_api.h"

#include "app/chat/public/chat_guards.h"
#include "app/core/records/record_io.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::chat {

QCoro::Task<QString> RoomExtrasApi::myUserId() const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me")));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  const QJsonValue id = objectOf(reply).value(QStringLiteral("user_id"));
  // An id that is missing, empty or not text, such as the number 7, is refused here; passed on as
  // "", it would make the user's own entries look like someone else's.
  if (!id.isString() || id.toString().isEmpty()) throw core::DecodeError("Me: \"user_id\" is missing or not text");
  co_return id.toString();
}

QCoro::Task<bool> RoomExtrasApi::quietNow() const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/me/settings")));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  // A reply without the field, or with something other than a bool in it, reads as not quiet.
  co_return objectOf(reply).value(QStringLiteral("quiet_now")).toBool(false);
}

QCoro::Task<QList<ChatReaction>> RoomExtrasApi::setReaction(QString roomId, QString messageId, QString emoji,
                                                            bool on) const {
  // The lambda copies its arguments but holds the object only by pointer, so this object must live
  // until the call is done.
  const RoomExtrasApi* self = this;
  QCoro::Task<QList<ChatReaction>> guarded =
      guardChatCall<QList<ChatReaction>>([self, roomId, messageId, emoji, on]() -> QCoro::Task<QList<ChatReaction>> {
        const core::ApiPath path = core::ApiPath(QStringLiteral("chat/rooms"))
                                       .id(roomId)
                                       .seg(QStringLiteral("messages"))
                                       .id(messageId)
                                       .seg(QStringLiteral("reactions"));
        // Both go to the same path: adding carries the emoji in the body, removing carries it in
        // the query.
        platform::RequestOptions request =
            on ? self->compose(QStringLiteral("POST"), path, {},
                               platform::RequestBody(QJsonObject{{QStringLiteral("emoji"), emoji}}))
               : self->compose(QStringLiteral("DELETE"), path, {{QStringLiteral("emoji"), emoji}});
        QCoro::Task<platform::Response> sending = self->send(std::move(request));
        const platform::Response reply = co_await std::move(sending);
        QList<ChatReaction> items;
        // A reply without items gives an empty list.
        for (const QJsonValue& v : objectOf(reply).value(QStringLiteral("items")).toArray())
          items.append(ChatReaction::fromJson(v.toObject()));
        co_return items;
      });
  co_return co_await std::move(guarded);
}

}  // namespace tarn::chat
