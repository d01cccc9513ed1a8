#pragma once
// The demo feature's REST group: GET /api/v1/me, read as the demo's own small record.

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"

#include <QCoro/QCoroTask>

namespace tarn::demo {

#define TARN_DEMO_ME(F) \
  F(QString, id, "id")  \
  F(QString, displayName, "display_name")
struct DemoMe {
  TARN_RECORD(DemoMe, TARN_DEMO_ME)
  TARN_RECORD_JSON(DemoMe)
};

class DemoApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // The signed-in user; DecodeError when the reply lacks a field.
  QCoro::Task<DemoMe> me() const;
};

}  // namespace tarn::demo
