#include "app/contacts/status_tray.h"

#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/channels/channels.h"
#include "app/registry/shell_services.h"

#include <QtCore/QPointer>

#include <chrono>

namespace tarn::contacts {

namespace {

constexpr qint64 kOneHourSecs = 3600;

QVariantMap trayItem(const QString& key, const QString& label, std::optional<bool> checked = std::nullopt) {
  QVariantMap item{{QStringLiteral("type"), QStringLiteral("normal")},
                   {QStringLiteral("key"), key},
                   {QStringLiteral("label"), label}};
  if (checked) item.insert(QStringLiteral("checked"), *checked);
  return item;
}

QVariantMap traySubmenu(const QString& key, const QString& label, const QVariantList& items) {
  return {{QStringLiteral("type"), QStringLiteral("submenu")},
          {QStringLiteral("key"), key},
          {QStringLiteral("label"), label},
          {QStringLiteral("items"), items}};
}

// Built-in kinds by their tray text, others as "emoji name".
QString trayStatusLabel(const StatusDefinition& d, const TrayText& text) {
  if (d.kind == u"available" || d.kind == u"away" || d.kind == u"dnd" || d.kind == u"lunch" ||
      d.kind == u"business_trip")
    return text(QStringLiteral("app.desktop.tray.st.") + d.kind, {});
  return statusLabel(d);
}

QString shellText(const QString& key, const QVariantMap& args) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key, 0, args) : key;
}

}  // namespace

QVariantList statusTrayMenu(const MyStatusView& view, const TrayText& text) {
  if (!view.value) return {};
  const StatusState& state = *view.value;
  const QString current = inForceStatusId(state);
  QVariantList entries;
  bool hasDnd = false;
  bool dndActive = false;
  for (const StatusDefinition& d : state.statuses) {
    if (isDndDefinition(d)) {
      hasDnd = true;
      dndActive = dndActive || d.id == current;
      continue;
    }
    entries.append(trayItem(QStringLiteral("status.set:") + d.id, trayStatusLabel(d, text), d.id == current));
  }
  if (hasDnd) {
    QVariantMap dnd = traySubmenu(
        QStringLiteral("status.dnd"), text(QStringLiteral("app.desktop.tray.st.dnd"), {}),
        {trayItem(QStringLiteral("status.dnd.1h"), text(QStringLiteral("app.desktop.tray.dnd_1h"), {})),
         trayItem(QStringLiteral("status.dnd.tomorrow"), text(QStringLiteral("app.desktop.tray.dnd_tomorrow"), {})),
         trayItem(QStringLiteral("status.dnd.manual"), text(QStringLiteral("app.desktop.tray.dnd_manual"), {}))});
    dnd.insert(QStringLiteral("checked"), dndActive);
    entries.append(dnd);
  }
  return {
      traySubmenu(QStringLiteral("status.menu"), text(QStringLiteral("app.desktop.tray.status_menu"), {}), entries)};
}

QString trayPresenceForStatus(const MyStatusView& view) {
  const StatusDefinition* d = view.value ? inForceDefinition(*view.value) : nullptr;
  if (!d) return {};
  if (d->kind == u"available") return QStringLiteral("available");
  if (d->kind == u"dnd") return QStringLiteral("dnd");
  if (d->kind == u"away" || d->kind == u"lunch" || d->kind == u"business_trip") return QStringLiteral("away");
  if (d->effectivePresence == u"busy") return QStringLiteral("dnd");
  if (d->effectivePresence == u"away") return QStringLiteral("away");
  if (d->effectivePresence == u"available") return QStringLiteral("available");
  return {};
}

StatusTray::StatusTray(platform::ProviderContainer& container, platform::ChannelHub& hub)
    : container_(container),
      hub_(hub),
      menu_(std::make_unique<platform::TrayMenuPart>(
          container.read(platform::trayMenuBoardProvider), QString::fromLatin1(kStatusTrayPart),
          platform::TrayPlace{platform::TrayGroup::status, 0},
          [this](const QString& key) { platform::detach(choose(key), QStringLiteral("[desktop] tray status")); })) {
  auth_ = container_.listen(
      auth::authStateProvider,
      [this](const auth::AuthState& state) {
        const bool user = auth::hasUserSession(state);
        if (user == user_) return;
        user_ = user;
        // The status is read only for a signed-in user (signed out it would ask without a token).
        if (user_)
          status_ = container_.listen(myStatusProvider, [this](const MyStatusView&) { push(); });
        else
          status_ = platform::Subscription();
        push();
      },
      platform::ListenOptions{true});
  push();
}

StatusTray::~StatusTray() = default;

void StatusTray::push() {
  const MyStatusView view = user_ ? container_.read(myStatusProvider) : MyStatusView{};
  menu_->show(user_ ? statusTrayMenu(view, shellText) : QVariantList());
  menu_->setPresence(user_ ? trayPresenceForStatus(view) : QString());
}

QCoro::Task<void> StatusTray::choose(QString key) {
  platform::ProviderContainer& container = container_;
  const QDateTime now = container.read(core::clockProvider)->now();
  QCoro::Task<bool> choosing = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        if (key.startsWith(u"status.set:")) {
          QCoro::Task<bool> setting = setStatusById(container, key.mid(11));
          co_await std::move(setting);
        } else if (key == u"status.dnd.1h") {
          QCoro::Task<bool> setting = setDndFromTray(container, now.addSecs(kOneHourSecs), now);
          co_await std::move(setting);
        } else if (key == u"status.dnd.tomorrow") {
          QCoro::Task<bool> setting = setDndFromTray(container, tomorrowAtEight(now), now);
          co_await std::move(setting);
        } else if (key == u"status.dnd.manual") {
          QCoro::Task<bool> setting = setDndFromTray(container, std::nullopt, now);
          co_await std::move(setting);
        }
      },
      "desktop", "status not changed");
  co_await std::move(choosing);
}

const platform::Provider<std::shared_ptr<StatusTray>> statusTrayProvider(
    QStringLiteral("statusTrayProvider"),
    [](platform::Ref& ref) { return std::make_shared<StatusTray>(ref.container(), platform::ChannelHub::instance()); });

}  // namespace tarn::contacts
