#pragma once
// The app router: a table of routes, a stack of locations, redirects.
//
// Routes are path patterns ("/chat/:id", "/home"); a ":name" segment takes one non-empty
// segment (percent-decoded) as a parameter, literal segments match exactly, a trailing "/" is
// ignored, the first matching route wins. Query parameters ("/home?tab=calls") are kept in
// order and may repeat.
// - go(loc) replaces the whole stack with loc; push(loc) adds it on top; pop() removes the top
//   when canPop() (more than one entry). location() is the top entry; locationChanged /
//   stackChanged signal every change, and currentLocationProvider follows it when the router
//   has a container.
// - The redirect runs before every navigation with the target: it answers another location or
//   none (stay). It is run again on the target it gave, at most redirectLimit times; a
//   location seen twice in one chain is a loop. A loop, too many hops, an unknown path
//   (without a notFoundPage) or a text that is not a path fail the navigation: the router stays
//   where it was, emits navigationFailed and returns false.
// - Providers the redirect reads with ctx.watch(p) are followed: when one changes, the
//   redirect runs again for the current location, and a new answer replaces the stack (go).
// - Router::of(object) finds the router for a view: the nearest scope above it, else the app's.
// One event loop; QML drives it through RouterView.qml.

#include "app/platform/state/provider.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarn::platform {

struct RouteDef {
  QString path;  // pattern
  QString page;  // what the host shows: a QML component URL
};

struct Location {
  QString path;
  QList<QPair<QString, QString>> query;

  // Accepts text that starts with "/"; nullopt otherwise.
  static std::optional<Location> parse(const QString& text);
  QString toString() const;
  QString queryValue(const QString& name) const;  // first value, or empty
  QStringList queryValues(const QString& name) const;
  bool operator==(const Location&) const = default;
};

struct RouteMatch {
  Location location;
  const RouteDef* route = nullptr;  // null: no route (the not-found page, if any)
  QMap<QString, QString> params;
  QString page;
  quint64 key = 0;  // unique per stack entry
  QString param(const QString& name) const { return params.value(name); }
};

// Matches a path against one pattern; parameters on success.
std::optional<QMap<QString, QString>> matchPath(const QString& pattern, const QString& path);

class RedirectContext {
 public:
  explicit RedirectContext(ProviderContainer* c) : container_(c) {}
  // Reads p and follows it: a change runs the redirect again.
  template <typename P>
  typename P::Value watch(const P& p) {
    requireContainer();
    auto sub = container_->listen(p, [this](const typename P::Value&) { changed(); });
    subscriptions_.push_back(std::move(sub));
    return container_->read(p);
  }
  template <typename P>
  typename P::Value read(const P& p) {
    requireContainer();
    return container_->read(p);
  }

 private:
  friend class Router;
  void requireContainer() const;
  void changed() {
    if (auto fn = onChange_) fn();
  }
  ProviderContainer* container_;
  std::vector<Subscription> subscriptions_;
  std::function<void()> onChange_;
};

// The current location of the app router ("/" before one exists).
extern const StateProvider<QString> currentLocationProvider;

class Router : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString location READ location NOTIFY locationChanged)
  Q_PROPERTY(bool canPop READ canPop NOTIFY stackChanged)
  Q_PROPERTY(QVariantList stack READ stackForQml NOTIFY stackChanged)

 public:
  using Redirect = std::function<std::optional<QString>(RedirectContext& ctx, const RouteMatch& target)>;
  struct Options {
    std::vector<RouteDef> routes;
    QString initialLocation = QStringLiteral("/");
    Redirect redirect = {};
    QString notFoundPage = {};
    int redirectLimit = 5;
    ProviderContainer* container = nullptr;
  };

  explicit Router(Options options, QObject* parent = nullptr);
  ~Router() override;

  Q_INVOKABLE bool go(const QString& location);
  Q_INVOKABLE bool push(const QString& location);
  Q_INVOKABLE bool pop();
  // Runs the redirect again for the current location.
  Q_INVOKABLE void refresh();
  // The entry `location` would get if pushed (redirects applied, shaped as a stackForQml entry
  // with a key of its own), without navigating; {} when it would fail. For a navigator of its
  // own (a detail pane's) that shows the router's pages; what the redirect watches stays as it is.
  Q_INVOKABLE QVariantMap entryFor(const QString& location);

  bool canPop() const { return stack_.size() > 1; }
  QString location() const;
  const RouteMatch& current() const { return stack_.back(); }
  const std::vector<RouteMatch>& stack() const { return stack_; }
  // [{key, location, page, params: {..}, query: {name: first value}}], bottom first.
  QVariantList stackForQml() const;

  // The router of the nearest QObject ancestor marked with attachScope(), else the one
  // registered for the whole app (setAppRouter), else null.
  static Router* of(const QObject* object);
  static void attachScope(QObject* scopeObject, Router* router);
  static void setAppRouter(Router* router);

 signals:
  void locationChanged();
  void stackChanged();
  void navigationFailed(const QString& location, const QString& reason);

 private:
  enum class Mode { go, push };
  bool navigate(const QString& location, Mode mode);
  // The final match after redirects, or the failure reason. Kept, what the redirect read is
  // watched from now on (the current location's); else it is dropped.
  std::optional<RouteMatch> resolve(const QString& location, QString& reason, bool keepWatches = true);
  std::optional<RouteMatch> matchLocation(const Location& loc) const;
  void commit(std::vector<RouteMatch> next);
  void onWatchedChange();

  Options options_;
  std::vector<RouteMatch> stack_;
  quint64 nextKey_ = 1;
  std::unique_ptr<RedirectContext> watching_;
  std::vector<std::unique_ptr<RedirectContext>> retired_;  // freed in a deferred step
  bool refreshing_ = false;
};

}  // namespace tarn::platform
