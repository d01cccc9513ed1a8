#include "app/status/about_update.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/accounts/update_check.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>

namespace tarn::status {

AboutUpdateState::AboutUpdateState(QObject* parent) : platform::ViewModel(parent) {}

AboutUpdateState::~AboutUpdateState() {
  *alive_ = false;
  releaseSubscriptions();
}

void AboutUpdateState::start() {
  if (started_) return;
  started_ = true;
  watch(core::updateCheckProvider, [this](const core::UpdateCheckState& s) {
    if (s.checking == checking_) return;
    checking_ = s.checking;
    emit changed();
  });
  platform::detach(readServerVersion(), QStringLiteral("[about] server version"));
}

QCoro::Task<void> AboutUpdateState::readServerVersion() {
  const std::shared_ptr<bool> alive = alive_;
  if (!auth::hasUserSession(container().read(auth::authStateProvider))) co_return;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  if (!api) co_return;
  QString version;
  try {
    core::RestGroup group(api->httpClient(), api->baseUrl());
    platform::RequestOptions request = group.compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("version")));
    QCoro::Task<platform::Response> asking = group.send(std::move(request));
    const platform::Response reply = co_await std::move(asking);
    version = reply.data.toObject().value(QStringLiteral("server_version")).toString();
  } catch (const std::exception& e) {
    qInfo().noquote() << "[about] server version not read:" << e.what();
  }
  if (!*alive || version == serverVersion_) co_return;
  serverVersion_ = version;
  emit changed();
}

void AboutUpdateState::checkNow() {
  if (checking()) return;
  platform::detach(check(), QStringLiteral("[about] update check"));
}

QCoro::Task<void> AboutUpdateState::check() {
  const std::shared_ptr<bool> alive = alive_;
  platform::ProviderContainer* c = &container();
  running_ = true;
  emit changed();
  // A host with an updater of its own checks and shows its own answer.
  QCoro::Task<QString> checking = core::checkForAppUpdates(*c);
  const QString textKey = co_await std::move(checking);
  if (!*alive) co_return;
  running_ = false;
  emit changed();
  if (!textKey.isEmpty()) emit notice(textKey);
}

}  // namespace tarn::status
