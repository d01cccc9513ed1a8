#pragma once
// The few REST calls the room screen makes beside the room service: the signed-in user's id
// and a message's reactions.
//   me           GET    me                                               -> {user_id}
//   setReaction  POST   chat/rooms/{room}/messages/{id}/reactions {emoji} -> {items}
//                DELETE chat/rooms/{room}/messages/{id}/reactions?emoji
// Failures pass through chat's write guard (ChatError).

#include "app/chat/model/chat_message.h"
#include "app/core/http/api_client.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

namespace tarn::chat {

class RoomExtrasApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QString> myUserId() const;
  // The message's reactions after the change.
  QCoro::Task<QList<ChatReaction>> setReaction(QString roomId, QString messageId, QString emoji, bool on) const;
};

}  // namespace tarn::chat
