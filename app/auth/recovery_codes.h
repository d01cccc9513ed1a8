#pragma once
// The recovery codes a fresh sign-in handed out (recoveryCodesProvider), empty until a token
// reply carries some. AuthController.completeSignIn hands a non-empty list to setCodes; the
// recovery-codes screen reads it and clears it once the user kept them.

#include "app/platform/state/provider.h"

#include <QtCore/QStringList>

namespace tarn::auth {

class RecoveryCodesController final : public platform::Notifier<QStringList> {
 public:
  QStringList build(platform::Ref&) override { return {}; }
  // Replaces the state with a copy of `codes` and returns it; later changes of the caller's
  // list do not reach the state, and the returned list cannot change it.
  const QStringList setCodes(const QStringList& codes);
};

extern const platform::NotifierProvider<RecoveryCodesController> recoveryCodesProvider;

}  // namespace tarn::auth
