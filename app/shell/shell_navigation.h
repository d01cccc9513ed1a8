#pragma once
// ShellNavigation: where the user goes (Shell.navigation in QML): the router with the shell's
// redirects, the home shell's tabs and actions, opening a place in the home shell's section or a
// split layout's detail pane, the links from outside (app links, deep links, shares) and the
// places that wait for a sign-in.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <memory>

class QQmlComponent;
class QQuickItem;

namespace tarn::platform {
class ProviderContainer;
class Router;
}  // namespace tarn::platform

namespace tarn::shell {

class AppShell;
class HomeShellState;
class HomeTabRequestNotifier;
class LinkHub;
class ShellActionRequests;
struct IncomingShare;

class ShellNavigation : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the shell")
  // Typed so that QML (and its linter) see its members; only the moc file includes it.
  Q_MOC_INCLUDE("app/platform/router/router.h")
  Q_PROPERTY(tarn::platform::Router* router READ routerObject CONSTANT)

 public:
  explicit ShellNavigation(AppShell& shell);
  ~ShellNavigation() override;

  platform::Router& router() const { return *router_; }
  platform::Router* routerObject() const { return router_.get(); }
  LinkHub& links() const { return *links_; }
  HomeTabRequestNotifier& tabRequests() const { return *tabRequests_; }
  ShellActionRequests& shellActions() const { return *actions_; }
  // A new, unstarted state object for the home screen (ScreenStateHost "HomeShell").
  HomeShellState* newHomeShellState();

  Q_INVOKABLE bool go(const QString& location);
  Q_INVOKABLE bool push(const QString& location);
  // Pushes `location` where `from` is: inside the detail pane's own navigator around it
  // (TarnDetailNavigator) when there is one, so the pane keeps its hub; else on the router.
  Q_INVOKABLE bool pushFrom(QQuickItem* from, const QString& location);
  // Opens `location` where the user is: in a split layout's detail pane when `detail` (the
  // layout's scope, present only while it is wide) and `builder` are given, keyed by the
  // location so another location gets a page of its own; else inside the home shell's current
  // section when the home shell is on screen (pageUrl with props takes the section's place);
  // else, or without a pageUrl, the location is pushed on the router.
  Q_INVOKABLE bool openInShell(const QString& location, const QString& pageUrl, const QVariantMap& props = {},
                               QObject* detail = nullptr, QQmlComponent* builder = nullptr);
  // Whether `item` sits inside the frame the home shell puts around each section's page.
  Q_INVOKABLE bool insideShellSection(QQuickItem* item) const;
  // The transition of a page that the router view just showed: {animate, fromPress, originX,
  // originY (in the view), alignX, alignY (-1..1), fromScale, duration}.
  Q_INVOKABLE QVariantMap pageTransition(QQuickItem* view, bool reduceMotion) const;
  Q_INVOKABLE void requestTab(const QString& tab, const QString& filter = {});
  // Posts a shell action by its member name ("newMessage"); an unknown name is ignored.
  Q_INVOKABLE void postShellAction(const QString& action);
  // Opens a web address in the browser, or a link of the app's own schemes; anything else is
  // refused. False (with a log line) when refused or when no application took the link.
  Q_INVOKABLE bool openExternalLink(const QString& url);
  // The page (full URL) a feature brings for another's place by id; "" while none does.
  Q_INVOKABLE QString featurePage(const QString& id) const;

  // A velk link from the app-link stream: sign-in and onboarding links are queued for the
  // container's link handler (held until a container is attached), navigation links open
  // their place once signed in.
  void handleAppLink(const QUrl& link);
  // What the desktop shared into the app (a start with files, or a drop on the window) waits in
  // the container and the share screen opens (once signed in).
  void shareIntoApp(IncomingShare share);
  Q_INVOKABLE void shareDroppedUrls(const QList<QUrl>& urls);
  // Opens a place from outside (a link, a notification) above the pages a user would have
  // walked through to it (navigateSequence); places asked for while one opens follow in order.
  void openDeepLink(const QString& location);
  // Navigation waiting for a sign-in, in arrival order.
  const QStringList& pendingNavigation() const { return pendingNavigation_; }
  // A session began: the places that waited for it open.
  void openPending();

  // The run's container holds the shares and gives the timers deep links wait with.
  void follow(platform::ProviderContainer& container) { container_ = &container; }
  void forget() { container_ = nullptr; }

 private:
  bool homeShown() const;

  AppShell& shell_;
  std::unique_ptr<platform::Router> router_;
  std::unique_ptr<LinkHub> links_;
  std::unique_ptr<HomeTabRequestNotifier> tabRequests_;
  std::unique_ptr<ShellActionRequests> actions_;
  QPointer<HomeShellState> home_;  // the home screen's state while it exists
  platform::ProviderContainer* container_ = nullptr;
  QStringList pendingNavigation_;
  QStringList deepLinks_;
  bool openingDeepLinks_ = false;
};

}  // namespace tarn::shell
