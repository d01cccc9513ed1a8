#pragma once
// The server's call-quality settings (GET /api/v1/call-quality/settings) and the grading
// limits the engine takes from them: losses in percent become fractions, times in
// milliseconds become seconds. Without a reply the engine keeps its built-in limits.

#include "app/core/http/api_client.h"
#include "app/sip/quality/call_quality.h"

#include <QtCore/QJsonObject>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::call {

struct CallQualitySettings {
  qint64 jitterPoorMs = 0, jitterWarnMs = 0, lossPoorPercent = 0, lossWarnPercent = 0, rttPoorMs = 0, rttWarnMs = 0;
  bool operator==(const CallQualitySettings&) const = default;
  // Each key must hold a number (a fraction is cut to a whole one); else DecodeError.
  static CallQualitySettings fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  sip::QualityThresholds thresholds() const;
};

class CallQualityApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<CallQualitySettings> settings() const;
};

// The account's limits; none on any failure or without a client.
QCoro::Task<std::optional<sip::QualityThresholds>> fetchQualityThresholds(std::shared_ptr<core::ApiClient> api);

}  // namespace tarn::call
