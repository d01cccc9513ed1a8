#include "app/shell/navigation.h"

#include "app/platform/async/clock.h"
#include "app/platform/async/promise.h"
#include "app/platform/router/router.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>

#include <exception>
#include <functional>

namespace tarn::shell {

namespace {

bool isOrUnder(const QString& path, const QString& base) { return path == base || path.startsWith(base + u'/'); }

// One step: runs `action`, then waits (at most the step limit) for the router to change when
// it has not yet; arrived when the router is then at `expected`.
QCoro::Task<bool> step(QPointer<platform::Router> router, QString expected, std::function<void()> action,
                       platform::TimerService& timers) {
  bool changed = false;
  platform::Promise<void> settled;
  const QMetaObject::Connection listener =
      QObject::connect(router.data(), &platform::Router::stackChanged, router.data(), [&changed, settled]() mutable {
        changed = true;
        settled.resolve();
      });
  // A throwing action leaves no listener behind.
  auto unlisten = qScopeGuard([&listener] { QObject::disconnect(listener); });
  action();
  unlisten.dismiss();
  if (!changed && router && router->location() != expected) {
    platform::Timer limit = timers.singleShot(kNavigationStepLimit, [settled]() mutable { settled.resolve(); });
    platform::Promise<void> waiting = settled;
    co_await waiting;
  }
  QObject::disconnect(listener);
  co_return router && router->location() == expected;
}

}  // namespace

QStringList pagesBeneath(const QString& path) {
  static const QStringList alone = {QStringLiteral("/home"), QStringLiteral("/call"), QStringLiteral("/"),
                                    QStringLiteral("/login")};
  if (alone.contains(path)) return {};
  for (const char* base : {"/hub", "/onboarding", "/auth"})
    if (isOrUnder(path, QLatin1String(base))) return {};
  const QString home = QStringLiteral("/home");
  if (path == u"/settings") return {home};
  if (path.startsWith(QLatin1String("/settings/")) || path == u"/readiness") return {home, QStringLiteral("/settings")};
  for (const char* base : {"/admin", "/supervisor", "/agent"})
    if (isOrUnder(path, QLatin1String(base))) return {home, QStringLiteral("/settings")};
  if (path.startsWith(QLatin1String("/assistant/"))) return {home, QStringLiteral("/assistant")};
  if (path.startsWith(QLatin1String("/ptt/"))) return {home, QStringLiteral("/ptt")};
  return {home};
}

QCoro::Task<bool> navigateSequence(platform::Router& router, QString location, platform::TimerService& timers) {
  const std::optional<platform::Location> target = platform::Location::parse(location);
  if (!target) co_return false;
  const QStringList beneath = pagesBeneath(target->path);
  if (beneath.isEmpty()) co_return router.go(location);
  QPointer<platform::Router> guard(&router);
  for (int i = 0; i < beneath.size(); ++i) {
    const QString entry = beneath.at(i);
    std::function<void()> action;
    if (i == 0)
      action = [guard, entry] {
        if (guard) guard->go(entry);
      };
    else
      action = [guard, entry] {
        if (guard) guard->push(entry);
      };
    QCoro::Task<bool> going = step(guard, entry, std::move(action), timers);
    if (!co_await std::move(going)) co_return false;
  }
  co_return guard && guard->push(location);
}

}  // namespace tarn::shell
