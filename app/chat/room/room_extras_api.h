#pragma once
// The few REST calls the room screen makes beside the room service: the signed-in user's id
// a message's reactions and the people the user blocked.
//   me           GET    me                                               -> {user_id}
//   quietNow     GET    chat/me/settings                                 -> {quiet_now}
//   setReaction  POST   chat/rooms/{room}/messages/{id}/reactions {emoji} -> {items}
//                DELETE chat/rooms/{room}/messages/{id}/reactions?emoji
// Failures pass through chat's write guard (ChatError).

#include "app/chat/model/chat_message.h"
#include "app/core/http/api_client.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

namespace tarn::chat {

class RoomExtrasApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QString> myUserId() const;
  // Whether the user's quiet hours are on at this moment.
  QCoro::Task<bool> quietNow() const;
  // The message's reactions after the change.
  QCoro::Task<QList<ChatReaction>> setReaction(QString roomId, QString messageId, QString emoji, bool on) const;
};

}  // namespace tarn::chat
