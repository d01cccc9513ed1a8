#pragma once
// The demo feature's REST group: GET /api/v1/me, of which it reads the display name.

#include "app/core/http/api_client.h"

#include <QCoro/QCoroTask>

namespace tarn::demo {

class DemoApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // The signed-in user's display name; DecodeError when the reply has none.
  QCoro::Task<QString> displayName() const;
};

}  // namespace tarn::demo
