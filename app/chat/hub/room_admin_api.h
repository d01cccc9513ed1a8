#pragma once
// The room request the hub's sheets make that the chat REST group lacks, in the same REST-group
// form (ids as single encoded path segments, strict reply records, HTTP failures unchanged; the
// callers wrap them in the chat guards):
//   canCreate    GET  chat/can-create       -> can_create
// Threading: event loop only.

#include "app/core/http/api_client.h"

#include <QCoro/QCoroTask>

namespace tarn::chat::hub {

class RoomAdminApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<bool> canCreate() const;
};

}  // namespace tarn::chat::hub
