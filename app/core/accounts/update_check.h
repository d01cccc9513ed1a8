#pragma once
// The update check as a holder: the server's versions (from the active account's profile)
// against the installed one, published as UpdateCheckState. This desktop build is never
// installed from an app store, so offers come from the server's versions only.
//   appVersionProvider      the installed version (the build's version)
//   serverVersionsProvider  a function that fetches the server's versions (none when signed
//                           out, when neither is set or on any failure)
//   updateCheckProvider     UpdateCheckState; a run at creation, and a rerun at every sign-in
// run(rerun, force): a run in progress is shared unless rerun or force is given, which wait for
// it and then run again.

#include "app/core/accounts/app_update.h"
#include "app/platform/async/promise.h"
#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::core {

using types::UpdateCheckOutcome;

struct UpdateCheckState {
  std::optional<AppUpdate> offer;
  bool checking = false;
  bool installing = false;
  bool operator==(const UpdateCheckState&) const = default;
  bool hasMandatoryOffer() const { return offer && offer->mandatory; }
};

using ServerVersionsFetch = std::function<QCoro::Task<std::optional<ServerVersions>>()>;

class AppUpdateCheck final : public platform::Notifier<UpdateCheckState> {
 public:
  UpdateCheckState build(platform::Ref& ref) override;
  QCoro::Task<UpdateCheckOutcome> run(bool rerun = false, bool force = false);

 private:
  QCoro::Task<UpdateCheckOutcome> once();
  std::optional<platform::Promise<UpdateCheckOutcome>> running_;
};

extern const platform::Provider<QString> appVersionProvider;
extern const platform::Provider<ServerVersionsFetch> serverVersionsProvider;
extern const platform::NotifierProvider<AppUpdateCheck> updateCheckProvider;

}  // namespace tarn::core
