#include "app/shell/shell_navigation.h"

#include "app/auth/auth_controller.h"
#include "app/auth/recovery_codes.h"
#include "app/auth/ui/external_sign_in.h"
#include "app/auth/ui/sign_in_screen_state.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/support/clock_providers.h"
#include "app/design/qml/overlay_objects.h"
#include "app/platform/async/detach.h"
#include "app/platform/router/router.h"
#include "app/platform/screens/screen_states.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"
#include "app/registry/incoming_share.h"
#include "app/shell/app_shell.h"
#include "app/shell/app_shell_core.h"
#include "app/shell/home_actions.h"
#include "app/shell/home_shell.h"
#include "app/shell/links.h"
#include "app/shell/navigation.h"
#include "app/shell/page_transition.h"
#include "app/shell/routes.h"
#include "app/shell/shell_actions.h"
#include "app/shell/shell_pages.h"

#include <utility>

#include <QtCore/QDebug>
#include <QtGui/QDesktopServices>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>

namespace tarn::shell {

namespace {

QString describeLink(const QUrl& link) {
  return link.scheme().toLower() + QStringLiteral("://") + link.host().toLower();
}

QCoro::Task<std::optional<QString>> readValue(std::shared_ptr<void> keep, core::SecureStore* store, QString key) {
  co_return co_await store->read(key);
}

}  // namespace

ShellNavigation::ShellNavigation(AppShell& shell) : QObject(&shell), shell_(shell) {
  links_ = std::make_unique<LinkHub>();
  tabRequests_ = std::make_unique<HomeTabRequestNotifier>();
  actions_ = std::make_unique<ShellActionRequests>();
  platform::Router::Options ro;
  ro.routes = appRoutes();
  ro.initialLocation = QStringLiteral("/");
  ro.notFoundPage = QString::fromLatin1(kPageBase) + QStringLiteral("PlaceholderPage.qml");
  ro.redirect = [this](platform::RedirectContext&, const platform::RouteMatch& target) {
    const RedirectInputs in{shell_.auth().state(), shell_.recoveryCodes().pending(),
                            shell_.pages()->permissionOnboardingDue()};
    return shellRedirect(in, target.location);
  };
  router_ = std::make_unique<platform::Router>(std::move(ro));
  platform::Router::setAppRouter(router_.get());
  connect(links_.get(), &LinkHub::appLink, this, &ShellNavigation::handleAppLink);
}

ShellNavigation::~ShellNavigation() {
  links_->closeStream();
  platform::Router::setAppRouter(nullptr);
}

HomeShellState* ShellNavigation::newHomeShellState() {
  auto load = [keep = shell_.keepAlive(), store = &shell_.secureStore()] {
    return readValue(keep, store, QString::fromLatin1(kLastShellTabKey));
  };
  auto save = [keep = shell_.keepAlive(), store = &shell_.secureStore()](const QString& value) {
    platform::detach(keepWhile(keep, store->write(QString::fromLatin1(kLastShellTabKey), value)),
                     QStringLiteral("[shell] saving the last tab"));
  };
  auto* state = new HomeShellState(*tabRequests_, std::move(load), std::move(save), FeatureRegistry::instance());
  state->actions()->follow(*actions_);
  home_ = state;
  return state;
}

bool ShellNavigation::homeShown() const {
  return home_ && home_->isShown() && QUrl(router_->location()).path() == u"/home";
}

bool ShellNavigation::openInShell(const QString& location, const QString& pageUrl, const QVariantMap& props,
                                  QObject* detail, QQmlComponent* builder) {
  // The scope is the design system's, reached by its method so the shell needs no part of it.
  if (detail && builder &&
      QMetaObject::invokeMethod(detail, "openDetail", Q_ARG(QString, location), Q_ARG(QQmlComponent*, builder)))
    return true;
  // Without a page for the section, the location is its own page over the home shell.
  if (!pageUrl.isEmpty() && homeShown()) {
    home_->openPage(location, pageUrl, props);
    return true;
  }
  return router_->push(location);
}

bool ShellNavigation::insideShellSection(QQuickItem* item) const {
  for (const QQuickItem* p = item; p; p = p->parentItem())
    if (p->property("shellSectionMarker").toBool()) return true;
  return false;
}

void ShellNavigation::requestTab(const QString& tab, const QString& filter) {
  const auto request = homeTabRequestFromQuery(tab, filter);
  if (!request) return;
  if (homeShown()) {
    tabRequests_->request(*request);
    return;
  }
  // A home screen under other pages goes with them (go builds a new one, which takes the
  // request as it starts): it must not take the request first.
  tabRequests_->keepForNext(*request);
  router_->go(QStringLiteral("/home"));
}

void ShellNavigation::postShellAction(const QString& action) {
  if (FeatureRegistry::instance().findAction(action)) actions_->post(action);
}

QVariantMap ShellNavigation::pageTransition(QQuickItem* view, bool reduceMotion) const {
  const QSizeF size = view ? view->size() : QSizeF();
  std::optional<QPointF> press;
  // The design system's record keeps the last press for 4 s, in screen coordinates.
  if (const QVariant origin = design::PointerRecordQml::instance().tapOrigin(); view && origin.isValid())
    press = view->mapFromGlobal(origin.toPointF());
  const PageTransition t = pageGrowTransition(press, size, reduceMotion);
  const QPointF at = t.originIn(size);
  return {{QStringLiteral("animate"), t.animate},
          {QStringLiteral("fromPress"), t.fromPress},
          {QStringLiteral("originX"), at.x()},
          {QStringLiteral("originY"), at.y()},
          {QStringLiteral("alignX"), t.alignment.x()},
          {QStringLiteral("alignY"), t.alignment.y()},
          {QStringLiteral("fromScale"), kPageGrowFromScale},
          {QStringLiteral("duration"), kPageGrowMs}};
}

bool ShellNavigation::go(const QString& location) { return router_->go(location); }
bool ShellNavigation::push(const QString& location) { return router_->push(location); }

bool ShellNavigation::pushFrom(QQuickItem* from, const QString& location) {
  for (QQuickItem* p = from; p; p = p->parentItem()) {
    if (!p->property("detailNavigatorMarker").toBool()) continue;
    const QVariantMap entry = router_->entryFor(location);
    // A location the router refuses fails there, as a push would.
    if (entry.isEmpty()) break;
    QVariant pushed;
    QMetaObject::invokeMethod(p, "pushEntry", Q_RETURN_ARG(QVariant, pushed), Q_ARG(QVariant, entry));
    return pushed.toBool();
  }
  return router_->push(location);
}

QString ShellNavigation::featurePage(const QString& id) const { return FeatureRegistry::instance().sheet(id); }

bool ShellNavigation::openExternalLink(const QString& url) {
  QString refusal;
  const std::optional<QUrl> target = externalLinkTarget(url, &refusal);
  if (!target) {
    qInfo().noquote() << "[link] not opened:" << refusal;
    return false;
  }
  if (!QDesktopServices::openUrl(*target)) {
    qInfo().noquote() << "[link] not opened: no application accepted" << target->scheme();
    return false;
  }
  return true;
}

void ShellNavigation::shareIntoApp(IncomingShare share) {
  // The run's container holds the waiting share.
  if (!container_ || !offerShare(*container_, std::move(share))) return;
  qInfo().noquote() << "[share] content handed to the app waits for the share screen";
  const QString location = QStringLiteral("/share");
  if (!auth::hasUserSession(shell_.auth().state())) {
    if (!pendingNavigation_.contains(location)) pendingNavigation_.append(location);
    return;
  }
  // An open share screen takes the new share itself.
  if (router_->location() != location) router_->push(location);
}

void ShellNavigation::openDeepLink(const QString& location) {
  deepLinks_.append(location);
  if (std::exchange(openingDeepLinks_, true)) return;
  platform::detach(
      [](QPointer<ShellNavigation> self) -> QCoro::Task<void> {
        while (self && !self->deepLinks_.isEmpty()) {
          const QString next = self->deepLinks_.takeFirst();
          platform::TimerService& timers =
              self->container_ ? *self->container_->read(core::timersProvider) : platform::systemTimers();
          QCoro::Task<bool> opening = navigateSequence(*self->router_, next, timers);
          if (!co_await std::move(opening)) qInfo().noquote() << "[link] a step on the way to a place did not arrive";
        }
        if (self) self->openingDeepLinks_ = false;
      }(this),
      QStringLiteral("[link] open a place"));
}

void ShellNavigation::openPending() {
  const QStringList waiting = std::exchange(pendingNavigation_, {});
  for (const QString& location : waiting) openDeepLink(location);
}

void ShellNavigation::shareDroppedUrls(const QList<QUrl>& urls) { shareIntoApp(shareFromUrls(urls)); }

void ShellNavigation::handleAppLink(const QUrl& link) {
  const auto kind = appLinkKind(link);
  if (!kind) return;
  switch (*kind) {
    case AppLinkKind::signIn:
    case AppLinkKind::onboard:
      // The link queue hears these itself, through the links stream the entry point gives the
      // container (incomingLinksProvider).
      return;
    case AppLinkKind::sso:
    case AppLinkKind::duo: {
      // A return link only counts while its sign-in is waiting for it.
      auto handle = [](std::shared_ptr<void> keep, auth::ExternalSignIn* external, QUrl link,
                       bool sso) -> QCoro::Task<void> {
        const bool taken = sso ? co_await external->handleSsoReturn(link) : co_await external->handleDuoReturn(link);
        if (!taken) qInfo().noquote() << "[link] ignored: no sign-in waits for" << describeLink(link);
      };
      platform::detach(handle(shell_.keepAlive(), &shell_.externalSignIn(), link, *kind == AppLinkKind::sso),
                       QStringLiteral("[auth] sign-in return"));
      return;
    }
    case AppLinkKind::passkey:
      // Passkeys here are security keys, asked from the sign-in screen and the step-up dialog.
      qInfo().noquote() << "[link] ignored: no passkey prompt comes from a link on this computer";
      return;
    case AppLinkKind::navigation: {
      const auto location = navigationLocation(link);
      if (!location) return;
      if (!auth::hasUserSession(shell_.auth().state())) {
        pendingNavigation_.append(*location);
        return;
      }
      openDeepLink(*location);
      return;
    }
  }
}

}  // namespace tarn::shell

// The home screen's state object, for ScreenStateHost "HomeShell" (none without a shell: a
// plain state with the kept values).
TARN_SCREEN_STATE(HomeShell) {
  auto* shell = tarn::shell::AppShell::instance();
  return shell ? shell->navigation()->newHomeShellState() : nullptr;
}
