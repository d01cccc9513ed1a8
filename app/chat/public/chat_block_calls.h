#pragma once
// ChatBlockCalls: the people the user blocked, on the chat REST group
// (ChatRoomsService::blocks()). The list fails with ApiFailure (guardRoomCall), a block or
// unblock with ChatError (guardChatCall).

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::core {
class ApiClient;
}

namespace tarn::chat {

class ChatApi;

class ChatBlockCalls {
 public:
  explicit ChatBlockCalls(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

  // Their ids, in the server's order.
  QCoro::Task<QStringList> blockedUserIds();
  QCoro::Task<void> blockUser(QString userId);
  QCoro::Task<void> unblockUser(QString userId);

 private:
  ChatApi& api();
  std::shared_ptr<core::ApiClient> api_;
};

}  // namespace tarn::chat
