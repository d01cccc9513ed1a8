#pragma once
// The update check as a holder: the server's versions (from the active account's profile) and,
// for a store build, the store's current release, against the installed one, published as
// UpdateCheckState. What the check remembers (last store check, release, snooze) is the
// device-wide UpdateState in the secure store.
//   appVersionProvider      the installed version (the build's version)
//   serverVersionsProvider  a function that fetches the server's versions (none when signed
//                           out, when neither is set or on any failure)
//   installSourceProvider   installSourceOf the running program (other on this desktop build,
//                           which never carries a store receipt)
//   storeLookupProvider     a function asking the store for its release (store builds only;
//                           throws when the store cannot be asked)
//   updateStateStoreProvider the secure store that holds "velk.update_state"
//   updateChecksEnabledProvider true; false leaves the check idle: no run, no rerun, no state
//   updateCheckProvider     UpdateCheckState; a run at creation, a rerun at every sign-in, a run
//                           at each return to the front unless one started under 30 s before
// run(rerun, force): a run in progress is shared unless rerun or force is given, which wait for
// it and then run again. A store build asks the store when forced or 12 hours after the last.

#include "app/core/accounts/app_update.h"
#include "app/platform/async/clock.h"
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
using StoreLookup = std::function<QCoro::Task<std::optional<StoreRelease>>()>;
class SecureStore;

class AppUpdateCheck final : public platform::Notifier<UpdateCheckState> {
 public:
  UpdateCheckState build(platform::Ref& ref) override;
  QCoro::Task<UpdateCheckOutcome> run(bool rerun = false, bool force = false);
  // "Later": an optional offer goes away and its version is not offered again for 3 days.
  QCoro::Task<void> snooze();
  // The page the offer opens (https only), none when there is nothing to open.
  std::optional<QUrl> updateLink() const;
  // The app came back to the front.
  void foregrounded();

 private:
  QCoro::Task<UpdateCheckOutcome> once(bool force);
  std::optional<platform::Promise<UpdateCheckOutcome>> running_;
  std::optional<platform::Millis> lastStart_;
  bool enabled_ = true;
};

extern const platform::Provider<bool> updateChecksEnabledProvider;
extern const platform::Provider<QString> appVersionProvider;
extern const platform::Provider<ServerVersionsFetch> serverVersionsProvider;
extern const platform::Provider<InstallSource> installSourceProvider;
// True when the running program came from the app store (never on this desktop build).
extern const platform::Provider<bool> isStoreBuildProvider;
extern const platform::Provider<StoreLookup> storeLookupProvider;
extern const platform::Provider<SecureStore*> updateStateStoreProvider;
extern const platform::NotifierProvider<AppUpdateCheck> updateCheckProvider;

// The store lookup request: GET <lookupUrl>?bundleId=…&country=…&entity=macSoftware with
// connect and receive limits of 10 s; the reply read by storeReleaseFromLookup.
QCoro::Task<std::optional<StoreRelease>> lookupStoreRelease(QString lookupUrl, QString bundleId, QString country);

// The text key that answers a manual check; "" when an update was found (the offer answers).
QString manualCheckNotice(types::UpdateCheckOutcome outcome);
// A manual check: the host's updater when it has one (it shows its own answer: ""), else the
// app's own check, answered by manualCheckNotice.
QCoro::Task<QString> checkForAppUpdates(platform::ProviderContainer& container);

}  // namespace tarn::core
