#include "app/shell/account_scope.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"
#include "app/shell/registry/feature_registry.h"

#include <QtCore/QDebug>

namespace tarn::shell {

std::vector<platform::Override> accountScopeOverrides(const QString& accountId, std::vector<platform::Override> extra) {
  std::vector<platform::Override> out;
  out.push_back(core::apiClientProvider.overrideWith([accountId](platform::Ref& ref) {
    return std::make_shared<core::ApiClient>(ref.watch(core::accountHttpClientProvider(accountId)),
                                             ref.watch(core::accountServerUrlProvider(accountId)));
  }));
  for (platform::Override& o : extra) out.push_back(std::move(o));
  return out;
}

AccountScope::AccountScope(QObject* parent) : QObject(parent) {}

AccountScope::~AccountScope() {
  // The objects inside watch the scope's holders: they go first.
  const QObjectList inside = children();
  qDeleteAll(inside);
  container_.reset();
}

void AccountScope::setAccountId(const QString& id) {
  if (id == accountId_) return;
  if (complete_) {
    qWarning("[shell.scope] the account of a built scope stays; the new one is ignored");
    return;
  }
  accountId_ = id;
  emit accountIdChanged();
}

QQmlListProperty<QObject> AccountScope::data() {
  return {this, nullptr, &AccountScope::append, nullptr, nullptr, nullptr};
}

void AccountScope::append(QQmlListProperty<QObject>* list, QObject* object) {
  if (object) object->setParent(static_cast<AccountScope*>(list->object));
}

void AccountScope::componentComplete() {
  complete_ = true;
  if (accountId_.isEmpty()) return;
  platform::ProviderContainer* outer = platform::ViewModel::containerFor(parent());
  if (!outer) return;
  // The active account needs no scope: its pages read the run's own holders.
  const std::optional<QString> active = outer->read(core::activeAccountIdProvider);
  if (active && *active == accountId_) return;
  container_ = std::make_unique<platform::ProviderContainer>(
      *outer, accountScopeOverrides(accountId_, FeatureRegistry::instance().accountScopedOverrides()));
  platform::ViewModel::attachContainer(this, container_.get());
  emit scopedChanged();
}

}  // namespace tarn::shell
