#pragma once
// Failures the admin console shows: a failed console call, and a server too old for the
// upgrade interface (the updates page shows a card for it instead of an error).

#include "app/types/enums/value_record.h"

#include <QtCore/QString>

#include <optional>
#include <stdexcept>

namespace tarn::admin {

class AdminFailure : public std::runtime_error {
 public:
  AdminFailure(QString code, std::optional<int> status);
  const QString& code() const { return code_; }                 // the server's code, "" when none
  const std::optional<int>& status() const { return status_; }  // none when no reply arrived
  QString toString() const;                                     // "AdminFailure(VELK-USER-EMAIL-TAKEN, 409)"
  auto fields() const { return std::tie(code_, status_); }
  TARN_VALUE_RECORD(AdminFailure)

 private:
  QString code_;
  std::optional<int> status_;
};

// The server has no usable upgrade interface.
class UpgradeUnavailable : public std::runtime_error {
 public:
  UpgradeUnavailable();
  QString toString() const;  // "AdminUpdatesTooOld"
  auto fields() const { return std::tuple<>(); }
  TARN_VALUE_RECORD(UpgradeUnavailable)
};
using AdminUpdatesTooOld = UpgradeUnavailable;

}  // namespace tarn::admin
