#pragma once
// The signed-in user's permission scopes, as the grants of the profile give them, and their
// holder for the active account.
//   scopes        scope key -> none (company-wide) or the department ids it is restricted to
//   systemScopes  keys held at reach "system" (not counted by has())
// permissionsProvider: empty without a user session and until the first load lands; it loads
// at each build, at every confirmation of the "config" stream and at every config event about
// "user_permissions". Only the newest load may write, and only while its build is current.

#include "app/core/accounts/me_profile.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/cancel.h"
#include "app/platform/state/provider.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <optional>

namespace tarn::types {

struct PermissionState {
  std::map<QString, std::optional<QSet<QString>>> scopes;
  QSet<QString> systemScopes;

  bool has(const QString& key) const { return scopes.count(key) != 0; }
  bool hasCompanyWide(const QString& key) const {
    const auto it = scopes.find(key);
    return it != scopes.end() && !it->second;
  }
  bool isEmpty() const { return scopes.empty() && systemScopes.isEmpty(); }
  bool operator==(const PermissionState&) const = default;
  QString toString() const;
};

PermissionState buildPermissionState(const core::MeProfile& profile);

// GET /api/v1/me of the active account, as a permission state; fails as the request fails or
// when the reply is not a profile.
class PermissionsApi {
 public:
  explicit PermissionsApi(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  virtual ~PermissionsApi() = default;
  // The cancel token ends the request when the holder's build is released.
  virtual QCoro::Task<PermissionState> load(platform::CancelToken cancel = {});

 private:
  std::shared_ptr<core::ApiClient> api_;
};

class PermissionsNotifier final : public platform::Notifier<PermissionState> {
 public:
  PermissionState build(platform::Ref& ref) override;
  // Never fails; a failed load keeps the state.
  QCoro::Task<void> refresh();

 private:
  platform::Generation generation_;
  platform::CancelToken buildCancel_;
};

extern const platform::Provider<std::shared_ptr<PermissionsApi>> permissionsApiProvider;
extern const platform::NotifierProvider<PermissionsNotifier> permissionsProvider;

}  // namespace tarn::types
