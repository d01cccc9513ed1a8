#include "app/core/accounts/session_store.h"

#include "app/core/accounts/unsaved_values.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/promise.h"

#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>

namespace tarn::auth {

namespace {

Q_LOGGING_CATEGORY(lcSession, "tarn.auth.session")

const QString kSession = QStringLiteral("session");

// Running refreshes by refresh token (a digest would do as well; the map never leaves memory).
QHash<QString, platform::Promise<AuthTokens>>& running() {
  static QHash<QString, platform::Promise<AuthTokens>> map;
  return map;
}

QCoro::Task<AuthTokens> refreshNow(core::AccountStore store, AuthApi api, AuthTokens current) {
  const QString given = current.refreshToken.reveal();
  const std::optional<AuthTokens> before = co_await SessionStore::load(store);
  if (before && before->refreshToken.reveal() != given) co_return *before;  // another caller refreshed
  std::optional<AuthException> failure;
  try {
    AuthTokens fresh = co_await api.refreshTokens(given);
    // The server has rotated the tokens: the old pair is dead, so a store that refuses the new one
    // must not lose it (it is kept in memory and saved again later). A store that cannot be read
    // now cannot have taken other tokens from this run (refreshes are one per refresh token).
    QCoro::Task<platform::Outcome<std::optional<AuthTokens>>> reading =
        platform::outcomeOf([&store] { return SessionStore::load(store); });
    const platform::Outcome<std::optional<AuthTokens>> now = co_await std::move(reading);
    if (!now)
      qCWarning(lcSession).noquote() << "[session] the stored tokens could not be read after a refresh ("
                                     << platform::describeError(now.failure()) << "); the new ones are kept and saved";
    const bool replace = !now || (now.value() && now.value()->refreshToken.reveal() == given);
    if (replace) {
      QString key = store.key(kSession);
      co_await writeOrKeep(store, std::move(key), fresh.toSessionText(), QStringLiteral("session"));
    }
    co_return fresh;
  } catch (const AuthException& e) {
    failure = e;
  }
  if (failure->isTransient()) throw *failure;
  const std::optional<AuthTokens> after = co_await SessionStore::load(store);
  if (after && after->refreshToken.reveal() != given) co_return *after;
  throw *failure;
}

}  // namespace

QCoro::Task<std::optional<AuthTokens>> SessionStore::load(core::AccountStore store) {
  QString key = store.key(kSession);
  const std::optional<QString> text = co_await readKeepingUnsaved(store, std::move(key));
  if (!text) co_return std::nullopt;
  co_return AuthTokens::fromSessionText(*text);
}

QCoro::Task<void> SessionStore::save(core::AccountStore store, AuthTokens tokens) {
  QString key = store.key(kSession);
  std::optional<QString> text = tokens.toSessionText();
  co_await writeReplacingUnsaved(store, std::move(key), std::move(text));
}

QCoro::Task<void> SessionStore::clear(core::AccountStore store) {
  QString key = store.key(kSession);
  co_await writeReplacingUnsaved(store, std::move(key), std::nullopt);
}

QCoro::Task<AuthTokens> tokenRefreshOnce(core::AccountStore store, AuthApi api, AuthTokens current) {
  const QString key = current.refreshToken.reveal();
  auto it = running().constFind(key);
  if (it != running().cend()) {
    auto shared = *it;
    co_return co_await shared;
  }
  platform::Promise<AuthTokens> p;
  running().insert(key, p);
  [](core::AccountStore s, AuthApi a, AuthTokens t, platform::Promise<AuthTokens> p, QString key) -> QCoro::Task<void> {
    QCoro::Task<platform::Outcome<AuthTokens>> refreshing =
        platform::outcomeOf([&] { return refreshNow(std::move(s), std::move(a), std::move(t)); });
    const platform::Outcome<AuthTokens> result = co_await std::move(refreshing);
    running().remove(key);
    if (!result)
      p.reject(result.failure());
    else
      p.resolve(result.value());
  }(store, api, current, p, key);
  co_return co_await p;
}

}  // namespace tarn::auth
