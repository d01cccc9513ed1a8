#pragma once
// The error every on-device AI operation throws. Codes with a meaning: "unavailable",
// "language", "language_download", "guardrail", "too_long", "failed"; the host may send others.

#include "app/types/enums/value_record.h"

#include <QtCore/QString>

#include <stdexcept>

namespace tarn::ai {

class OnDeviceAiFailure : public std::runtime_error {
 public:
  explicit OnDeviceAiFailure(QString code);
  const QString& code() const { return code_; }
  QString toString() const;  // "OnDeviceAiFailure(guardrail)"
  auto fields() const { return std::tie(code_); }
  TARN_VALUE_RECORD(OnDeviceAiFailure)

 private:
  QString code_;
};

}  // namespace tarn::ai
