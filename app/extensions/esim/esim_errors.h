#pragma once
// Refusals of the user's eSIM requests: fetching an install code, switching mobile data. Each
// error carries one refusal, which picks the text shown on the eSIM's page.

#include "app/types/enums/service_admin_enums.h"
#include "app/types/enums/value_record.h"

#include <QtCore/QString>

#include <stdexcept>

namespace tarn::extensions {

using types::EsimDataRefusal;
using types::EsimInstallRefusal;

class EsimInstallError : public std::runtime_error {
 public:
  explicit EsimInstallError(EsimInstallRefusal refusal);
  EsimInstallRefusal refusal() const { return refusal_; }
  QString toString() const;  // "EsimInstallRefused(alreadyIssued)"
  auto fields() const { return std::tie(refusal_); }
  TARN_VALUE_RECORD(EsimInstallError)

 private:
  EsimInstallRefusal refusal_;
};
using EsimInstallRefused = EsimInstallError;

class EsimDataError : public std::runtime_error {
 public:
  explicit EsimDataError(EsimDataRefusal refusal);
  EsimDataRefusal refusal() const { return refusal_; }
  QString toString() const;  // "EsimDataRefused(rateLimited)"
  auto fields() const { return std::tie(refusal_); }
  TARN_VALUE_RECORD(EsimDataError)

 private:
  EsimDataRefusal refusal_;
};
using EsimDataRefused = EsimDataError;

}  // namespace tarn::extensions
