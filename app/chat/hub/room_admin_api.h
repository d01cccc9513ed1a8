#pragma once
// The room request the hub's sheets make that the chat REST group lacks, in the same REST-group
// form (ids as single encoded path segments, strict reply records, HTTP failures unchanged; the
// callers wrap them in the chat guards):
//   canCreate    GET  chat/can-create       -> can_create
// Threading: event loop only.

#include "app/chat/model/chat_room.h"
#include "app/core/http/api_client.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat::hub {

// Every one of the nine keys is written, those without a value as JSON null.
struct CreateRoomRequest {
  std::optional<QString> category;
  std::optional<QString> description;
  std::optional<bool> joinRequests;
  QString kind;
  std::optional<QList<QString>> memberIds;
  std::optional<QString> name;
  std::optional<QString> roomType;
  std::optional<QString> userId;
  std::optional<QString> visibility;

  QJsonObject toJson() const;
  bool operator==(const CreateRoomRequest&) const = default;
};

class RoomAdminApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<bool> canCreate() const;
};

}  // namespace tarn::chat::hub
