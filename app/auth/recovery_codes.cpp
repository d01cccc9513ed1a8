#include "app/auth/recovery_codes.h"

namespace tarn::auth {

const platform::NotifierProvider<RecoveryCodesController> recoveryCodesProvider(
    QStringLiteral("recoveryCodesProvider"));

const QStringList RecoveryCodesController::setCodes(const QStringList& codes) {
  QStringList copy(codes.cbegin(), codes.cend());  // a copy of its own, not a shared one
  setState(copy);
  return copy;
}

}  // namespace tarn::auth
