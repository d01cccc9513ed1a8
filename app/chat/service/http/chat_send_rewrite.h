#pragma once
// Chat's rewrite on every account client (main and retry), registered with the client chain.
// The handlers are synchronous and keep no state between requests.
//
// registerChatClientParts() adds it to the chain (once; later calls do nothing). The chat REST
// group (chat_api.cpp) runs it during static initialisation, before the first chain is built.
// Threading: registration before the event loop starts; the rest on the event loop.

#include "app/chat/model/chat_reply_defaults.h"
#include "app/platform/http/interceptor.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include <functional>

namespace tarn::chat {

void registerChatClientParts();

// Request: a POST of a JSON map to a chat-send path goes out without null map entries.
// Response: fills the fields older servers leave out of chat rooms and statuses (as registered
// with setChatReplyDefaults); drops rooms of the room list that `roomReadable` refuses.
class ChatSendRewriteInterceptor : public platform::Interceptor {
 public:
  using RoomCheck = std::function<bool(const QJsonObject& room)>;
  // Empty: a room is readable when it has a text "id" and the keys that mark a room.
  explicit ChatSendRewriteInterceptor(RoomCheck roomReadable = {});
  QCoro::Task<platform::RequestAction> onRequest(platform::RequestOptions options) override;
  QCoro::Task<platform::ResponseAction> onResponse(platform::Response response) override;

 private:
  RoomCheck roomReadable_;
};

bool isChatSendPath(const QString& path);
QJsonValue dropNulls(const QJsonValue& value);
bool isChatRoom(const QJsonObject& o);
// The room-list check the rewrite uses unless told another: the registered reading, else any
// room record with an id.
bool isReadableRoomJson(const QJsonObject& room);
bool isStatus(const QJsonObject& o);
void applyRoomDefaults(QJsonObject& room);
void applyStatusDefaults(QJsonObject& status);
// The reply body after the defaults (what onResponse does to a body of the given path).
QJsonValue rewriteChatReply(const QString& path, QJsonValue body, const ChatSendRewriteInterceptor::RoomCheck& check);

}  // namespace tarn::chat
