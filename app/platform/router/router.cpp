/*
 * Turns location texts into stack entries and keeps the stack that QML shows. A navigation parses
 * the text, matches it against the route table and lets the redirect replace it until it settles;
 * only then is the new stack committed, the location provider updated and the signals emitted. The
 * providers the redirect watched on the way are followed afterwards, and a change in one resolves
 * the current location again. The stack is never empty once the constructor is done, which
 * location() relies on.
 */
#include "app/platform/router/router.h"

#include "app/platform/async/deferred.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>
#include <QtCore/QVariantMap>

namespace tarn::platform {

const StateProvider<QString> currentLocationProvider("currentLocation", [](Ref&) { return QStringLiteral("/"); });

namespace {

constexpr const char* kRouterProperty = "_tarn_router";
QPointer<Router> gAppRouter;

QStringList segments(const QString& path) { return path.split(u'/', Qt::SkipEmptyParts); }

}  // namespace

std::optional<Location> Location::parse(const QString& text) {
  if (!text.startsWith(u'/') || text.startsWith(QStringLiteral("//"))) return std::nullopt;
  const auto q = text.indexOf(u'?');
  const QString rawPath = q < 0 ? text : text.left(q);
  Location loc;
  loc.path = rawPath.isEmpty() ? QStringLiteral("/") : rawPath;
  if (q >= 0) {
    QUrlQuery query(text.mid(q + 1));
    for (const auto& [k, v] : query.queryItems(QUrl::FullyDecoded)) loc.query.append({k, v});
  }
  return loc;
}

QString Location::toString() const {
  if (query.isEmpty()) return path;
  QUrlQuery q;
  for (const auto& [k, v] : query) {
    // Keys and values are encoded one by one, so a "&" or "=" inside them cannot split the query:
    // the value "a&b" is written "a%26b" and parse gives "a&b" back.
    q.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(k)), QString::fromUtf8(QUrl::toPercentEncoding(v)));
  }
  return path + u'?' + q.toString(QUrl::FullyEncoded);
}

QString Location::queryValue(const QString& name) const {
  for (const auto& [k, v] : query) {
    if (k == name) return v;
  }
  return {};
}

QStringList Location::queryValues(const QString& name) const {
  QStringList out;
  for (const auto& [k, v] : query) {
    if (k == name) out << v;
  }
  return out;
}

// Empty segments are skipped, so "/chat//5/" matches "/chat/:id" as "/chat/5" does. Decoding comes
// after the split, so "/chat/a%2Fb" gives the id "a/b" and not a further segment; literal segments
// are compared undecoded.
std::optional<QMap<QString, QString>> matchPath(const QString& pattern, const QString& path) {
  const auto want = segments(pattern);
  const auto have = segments(path);
  if (want.size() != have.size()) return std::nullopt;
  QMap<QString, QString> params;
  for (qsizetype i = 0; i < want.size(); ++i) {
    if (want[i].startsWith(u':')) {
      const QString value = QUrl::fromPercentEncoding(have[i].toUtf8());
      if (value.isEmpty()) return std::nullopt;
      params.insert(want[i].mid(1), value);
    } else if (want[i] != have[i]) {
      return std::nullopt;
    }
  }
  return params;
}

void RedirectContext::requireContainer() const {
  if (!container_) throw ProviderError("the router's redirect reads providers but the router has no container");
}

Router::Router(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
  QString reason;
  auto first = resolve(options_.initialLocation, reason);
  if (!first) {
    // The initial location must resolve; a bad table is a program error, shown as "/".
    RouteMatch fallback;
    fallback.location = Location{QStringLiteral("/"), {}};
    fallback.page = options_.notFoundPage;
    first = fallback;
  }
  first->key = nextKey_++;
  stack_.push_back(*first);
  if (options_.container) options_.container->readNotifier(currentLocationProvider).setStateIfChanged(location());
}

Router::~Router() = default;

QString Router::location() const { return stack_.back().location.toString(); }

std::optional<RouteMatch> Router::matchLocation(const Location& loc) const {
  for (const auto& r : options_.routes) {
    if (auto params = matchPath(r.path, loc.path)) {
      RouteMatch m;
      m.location = loc;
      // Points into options_.routes, which must not change while entries made from it exist.
      m.route = &r;
      m.params = *params;
      m.page = r.page;
      return m;
    }
  }
  RouteMatch m;
  m.location = loc;
  m.page = options_.notFoundPage;
  return m;
}

// Follows redirects from `text` to a final match. On failure the previous watches stay in place,
// so the router goes on following what it followed before.
std::optional<RouteMatch> Router::resolve(const QString& text, QString& reason, bool keepWatches) {
  // Each resolution re-collects what the redirect watches; the old watches go afterwards.
  auto ctx = std::make_unique<RedirectContext>(options_.container);
  QSet<QString> seen;
  QString target = text;
  std::optional<RouteMatch> result;
  for (int hop = 0;; ++hop) {
    auto loc = Location::parse(target);
    if (!loc) {
      reason = QStringLiteral("not a path");
      return std::nullopt;
    }
    auto match = matchLocation(*loc);
    const QString normal = loc->toString();
    // With "/a" sent to "/b" and "/b" back to "/a", the third round finds "/a" here and stops.
    if (seen.contains(normal)) {
      reason = QStringLiteral("redirect loop");
      return std::nullopt;
    }
    seen.insert(normal);
    std::optional<QString> next;
    if (options_.redirect) next = options_.redirect(*ctx, *match);
    // An answer equal to the target means stay. Both spellings count, since "/home?" is normalised
    // to "/home". An unknown path is judged only after the redirect has had its chance to send it
    // elsewhere.
    if (!next || *next == normal || *next == target) {
      if (!match->route && options_.notFoundPage.isEmpty()) {
        reason = QStringLiteral("no route");
        return std::nullopt;
      }
      result = std::move(match);
      break;
    }
    // With a limit of 5, five redirects are followed and a sixth fails.
    if (hop + 1 > options_.redirectLimit) {
      reason = QStringLiteral("too many redirects");
      return std::nullopt;
    }
    target = *next;
  }
  if (!keepWatches) return result;
  // Set only now, so a provider that changes while the redirect is still running does not start a
  // refresh through this context.
  ctx->onChange_ = [this] { onWatchedChange(); };
  // The old watches may be the ones notifying right now: silence them, free them later.
  if (watching_) {
    watching_->onChange_ = nullptr;
    retired_.push_back(std::move(watching_));
    deferred(this, [this] { retired_.clear(); });
  }
  watching_ = std::move(ctx);
  return result;
}

bool Router::navigate(const QString& text, Mode mode) {
  QString reason;
  auto match = resolve(text, reason);
  if (!match) {
    emit navigationFailed(text, reason);
    return false;
  }
  match->key = nextKey_++;
  std::vector<RouteMatch> next;
  if (mode == Mode::push) next = stack_;
  next.push_back(std::move(*match));
  commit(std::move(next));
  return true;
}

// The stack is replaced before the provider and the signals tell of it, so a listener that reads
// location() gets the new one. Going to the same location again emits stackChanged, for the new
// key, but not locationChanged.
void Router::commit(std::vector<RouteMatch> next) {
  const QString before = location();
  stack_ = std::move(next);
  if (options_.container) options_.container->readNotifier(currentLocationProvider).setStateIfChanged(location());
  emit stackChanged();
  if (location() != before) emit locationChanged();
}

bool Router::go(const QString& location) { return navigate(location, Mode::go); }

bool Router::push(const QString& location) { return navigate(location, Mode::push); }

bool Router::pop() {
  if (!canPop()) return false;
  // The entry uncovered is not resolved again and keeps its key and parameters.
  auto next = stack_;
  next.pop_back();
  commit(std::move(next));
  return true;
}

void Router::refresh() {
  // Resolving runs the redirect, which may itself change a watched provider; the nested call ends
  // here instead of recursing.
  if (refreshing_) return;
  refreshing_ = true;
  const QString here = location();
  QString reason;
  auto match = resolve(here, reason);
  if (!match) {
    // A location that still resolves to itself leaves the stack and its keys alone. If "/home"
    // with "/chat/5" on top now redirects to "/login", the stack becomes "/login" alone.
    emit navigationFailed(here, reason);
  } else if (match->location.toString() != here) {
    match->key = nextKey_++;
    commit({std::move(*match)});
  }
  refreshing_ = false;
}

void Router::onWatchedChange() {
  // Runs inside the container's change propagation; the redirect reads fresh values.
  refresh();
}

namespace {

QVariantMap entryForQml(const RouteMatch& m) {
  QVariantMap params;
  for (auto it = m.params.cbegin(); it != m.params.cend(); ++it) params.insert(it.key(), it.value());
  QVariantMap query;
  for (const auto& [k, v] : m.location.query) {
    // The first value wins, as in queryValue: "?tab=a&tab=b" gives "a".
    if (!query.contains(k)) query.insert(k, v);
  }
  return QVariantMap{{"key", QString::number(m.key)},
                     {"location", m.location.toString()},
                     {"page", m.page},
                     {"params", params},
                     {"query", query}};
}

}  // namespace

QVariantList Router::stackForQml() const {
  QVariantList out;
  for (const auto& m : stack_) out.append(entryForQml(m));
  return out;
}

QVariantMap Router::entryFor(const QString& location) {
  QString reason;
  // Passing false drops the new context with its subscriptions, so a preview does not change what
  // the router follows. The key still comes from the shared counter and cannot equal a stack
  // entry's.
  auto match = resolve(location, reason, false);
  if (!match) return {};
  match->key = nextKey_++;
  return entryForQml(*match);
}

}  // namespace tarn::platform

namespace tarn::platform {

Router* Router::of(const QObject* object) {
  for (auto* o = object; o; o = o->parent()) {
    auto v = o->property(kRouterProperty);
    if (v.isValid()) {
      // A scope marked with a null router fails the cast, and the search goes on with its parent.
      if (auto* r = qobject_cast<Router*>(v.value<QObject*>())) return r;
    }
  }
  return gAppRouter.data();
}

void Router::attachScope(QObject* scopeObject, Router* router) {
  scopeObject->setProperty(kRouterProperty, QVariant::fromValue(static_cast<QObject*>(router)));
}

void Router::setAppRouter(Router* router) { gAppRouter = router; }

}  // namespace tarn::platform
