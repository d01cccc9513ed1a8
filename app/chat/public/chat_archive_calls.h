#pragma once
// ChatArchiveCalls: the company's chat archive files on the chat REST group
// (ChatRoomsService::archives()). Both fail with ApiFailure (guardRoomCall).

#include "app/chat/model/chat_settings.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::core {
class ApiClient;
}

namespace tarn::chat {

class ChatApi;

class ChatArchiveCalls {
 public:
  explicit ChatArchiveCalls(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

  // The files, 200 a page, at most 20 pages (guarded per page); a page without a next cursor
  // ends the list.
  QCoro::Task<QList<ChatArchive>> listArchives();
  // One file's bytes; empty for an empty body.
  QCoro::Task<QByteArray> downloadArchive(QString name);

 private:
  std::shared_ptr<core::ApiClient> api_;
};

}  // namespace tarn::chat
