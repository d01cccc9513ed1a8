#include "app/core/state/permission_state.h"
#include "app/platform/async/outcome.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>
#include <QtCore/QStringList>

#include <algorithm>

namespace tarn::types {

QString PermissionState::toString() const {
  QStringList parts;
  for (const auto& [key, restriction] : scopes) {
    if (!restriction) {
      parts.append(key);
      continue;
    }
    QStringList ids(restriction->begin(), restriction->end());
    ids.sort();
    parts.append(key + QStringLiteral("[") + ids.join(u',') + QStringLiteral("]"));
  }
  QStringList system(systemScopes.begin(), systemScopes.end());
  system.sort();
  return QStringLiteral("PermissionState(scopes: ") + parts.join(QStringLiteral(", ")) + QStringLiteral("; system: ") +
         system.join(QStringLiteral(", ")) + u')';
}

PermissionState buildPermissionState(const core::MeProfile& profile) {
  PermissionState state;
  for (const core::PermissionGrant& g : profile.permissions) {
    if (g.reach == u"company") {
      state.scopes[g.key] = std::nullopt;
    } else if (g.reach == u"departments") {
      const QList<QString> ids = g.departmentIds.value_or(QList<QString>());
      state.scopes[g.key] = QSet<QString>(ids.begin(), ids.end());
    } else if (g.reach != u"system") {
      // The scope's name is the server's; the reach is said by length only.
      qInfo().noquote() << "[types.state] grant skipped: scope" << g.key << "has an unknown reach of" << g.reach.size()
                        << "characters";
    }
  }
  for (const core::PermissionGrant& g : profile.permissions)
    if (g.reach == u"system") state.systemScopes.insert(g.key);
  return state;
}

QCoro::Task<PermissionState> PermissionsApi::load(platform::CancelToken cancel) {
  QCoro::Task<core::MeProfile> fetching = api_->group<core::MeApi>().fetchMe(std::move(cancel));
  const core::MeProfile profile = co_await std::move(fetching);
  co_return buildPermissionState(profile);
}

PermissionState PermissionsNotifier::build(platform::Ref& ref) {
  ref.watch(core::accountEpochProvider);
  if (!ref.watch(
          platform::select(auth::authStateProvider, [](const auth::AuthState& s) { return auth::hasUserSession(s); })))
    return {};
  std::shared_ptr<core::EventHub> hub = ref.watch(core::eventHubProvider);
  const platform::AliveGuard build = ref.alive();
  // Loads of this build end with it (a sign-out, an account switch, the container going).
  auto cancel = std::make_shared<platform::CancelSource>();
  buildCancel_ = cancel->token();
  ref.onDispose([cancel] { cancel->cancel(); });
  ref.keep(core::openTopicEventStream(*hub, QStringLiteral("config"), QStringLiteral("config."),
                                      [this, build](const core::StreamItem<core::TopicEvent>& item) {
                                        if (!build) return;
                                        if (std::holds_alternative<core::StreamConnected>(item)) {
                                          platform::detach(refresh(), QStringLiteral("permissions refresh"));
                                        } else if (const auto* e = std::get_if<core::TopicEvent>(&item)) {
                                          if (e->data.value(QLatin1String("entity")).toString() == u"user_permissions")
                                            platform::detach(refresh(), QStringLiteral("permissions refresh"));
                                        }
                                      }));
  // Started after the build returned: the state must exist before a load can replace it.
  platform::deferred(build, [this] { platform::detach(refresh(), QStringLiteral("permissions refresh")); });
  return {};
}

QCoro::Task<void> PermissionsNotifier::refresh() {
  const platform::Generation::Value g = generation_.next();
  const platform::AliveGuard notifier = alive();
  const platform::AliveGuard build = ref().alive();
  QCoro::Task<bool> refreshing = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        std::shared_ptr<PermissionsApi> api = ref().read(permissionsApiProvider);
        QCoro::Task<PermissionState> loading = api->load(buildCancel_);
        PermissionState next = co_await std::move(loading);
        if (!notifier || !build || !generation_.isCurrent(g)) co_return;
        setStateIfChanged(std::move(next));
      },
      "types.state", "Offline, refused or not a profile: the state stays; the next marker or event retries.");
  co_await std::move(refreshing);
}

const platform::Provider<std::shared_ptr<PermissionsApi>> permissionsApiProvider(
    QStringLiteral("permissionsApiProvider"),
    [](platform::Ref& ref) { return std::make_shared<PermissionsApi>(ref.watch(core::apiClientProvider)); });

const platform::NotifierProvider<PermissionsNotifier> permissionsProvider(QStringLiteral("permissionsProvider"));

}  // namespace tarn::types
