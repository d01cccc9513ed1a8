#pragma once
// ChatDirectoryCalls: finding messages and rooms, and joining rooms, on the chat REST group
// (ChatRoomsService::directory()). The message search fails with ApiFailure (guardRoomCall),
// the directory and the joins with ChatError (guardChatCall).

#include "app/chat/model/chat_room.h"
#include "app/chat/public/collab_replies.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::chat {

class ChatApi;
class ChatRoomSetupApi;

class ChatDirectoryCalls {
 public:
  explicit ChatDirectoryCalls(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

  // Full-text search of messages, 30 hits a page, in one room or all.
  QCoro::Task<ChatSearchPage> searchChatMessages(QString query, std::optional<QString> roomId = std::nullopt,
                                                 std::optional<QString> cursor = std::nullopt);

  // The room directory: the query trimmed, none when blank; at most 100 rooms.
  QCoro::Task<QList<DirectoryRoom>> browseDirectory(QString query);
  QCoro::Task<ChatRoomDetail> joinRoom(QString roomId);
  // A note blank after trimming goes as null.
  QCoro::Task<void> requestJoin(QString roomId, QString note);
  QCoro::Task<void> cancelJoinRequest(QString roomId);

 private:
  ChatApi& api();
  std::shared_ptr<core::ApiClient> api_;
};

}  // namespace tarn::chat
