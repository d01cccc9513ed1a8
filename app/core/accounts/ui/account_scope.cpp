#include "app/core/accounts/ui/account_scope.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"
#include "app/registry/feature_registry.h"

#include <QtCore/QDebug>

namespace tarn::core {

std::vector<platform::Override> accountScopeOverrides(const QString& accountId, std::vector<platform::Override> extra) {
  std::vector<platform::Override> out;
  out.push_back(apiClientProvider.overrideWith([accountId](platform::Ref& ref) {
    return std::make_shared<ApiClient>(ref.watch(accountHttpClientProvider(accountId)),
                                       ref.watch(accountServerUrlProvider(accountId)));
  }));
  for (platform::Override& o : extra) out.push_back(std::move(o));
  return out;
}

AccountScope::AccountScope(QObject* parent) : QObject(parent) {}

AccountScope::~AccountScope() = default;

void AccountScope::setAccountId(const QString& id) {
  if (id == accountId_) return;
  if (fixed_) {
    qWarning("[shell.scope] the account of a scope stays as it was made; the new one is ignored");
    return;
  }
  accountId_ = id;
  emit accountIdChanged();
  build();
}

void AccountScope::setTarget(QObject* target) {
  if (target == target_) return;
  if (fixed_) {
    qWarning("[shell.scope] the target of a scope stays as it was made; the new one is ignored");
    return;
  }
  target_ = target;
  emit targetChanged();
  build();
}

void AccountScope::componentComplete() {
  build();
  fixed_ = true;
}

void AccountScope::build() {
  if (container_ || accountId_.isEmpty() || !target_) return;
  platform::ProviderContainer* outer = platform::ViewModel::containerFor(target_->parent());
  if (!outer) return;
  // The active account needs no scope: its pages read the run's own holders.
  const std::optional<QString> active = outer->read(activeAccountIdProvider);
  if (active && *active == accountId_) return;
  if (!outer->read(accountListProvider).find(accountId_)) {
    unknown_ = true;
    fixed_ = true;
    emit scopedChanged();
    return;
  }
  container_ = std::make_shared<platform::ProviderContainer>(
      *outer, accountScopeOverrides(accountId_, shell::FeatureRegistry::instance().run().accountScopedOverrides()));
  platform::ViewModel::attachContainer(target_, container_);
  fixed_ = true;
  emit scopedChanged();
}

}  // namespace tarn::core
