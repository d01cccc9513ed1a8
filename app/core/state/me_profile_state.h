#pragma once
// The signed-in user's profile as a holder: none without a user session and until the first
// load; loaded at each build, at every confirmation of the "config" stream and at every config
// event about a "user" (the server's notice that a user record changed). Only the newest load of
// the current build writes; a failed load keeps the profile.

#include "app/core/accounts/me_profile.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/cancel.h"
#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::types {

class MeProfileNotifier final : public platform::Notifier<std::optional<core::MeProfile>> {
 public:
  std::optional<core::MeProfile> build(platform::Ref& ref) override;
  QCoro::Task<void> refresh();

 private:
  platform::Generation generation_;
  platform::CancelToken buildCancel_;
};

extern const platform::NotifierProvider<MeProfileNotifier> meProfileProvider;

}  // namespace tarn::types
