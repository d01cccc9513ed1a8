#include "app/settings/signed_in_sessions.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_path.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/registry/shell_services.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QPointer>

#include <algorithm>

namespace tarn::settings {

namespace {

QString shellText(const QString& key, const QVariantMap& args = {}) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key, 0, args) : key;
}

// What a sighted user reads in a row: the client, this device or when it signed in.
QString sessionTitle(const SignedInSession& s) {
  return s.client.trimmed().isEmpty() ? shellText(QStringLiteral("app.sessions.unknown_client")) : s.client.trimmed();
}

QString sessionDetail(const SignedInSession& s) {
  if (s.current) return shellText(QStringLiteral("app.sessions.this_device"));
  if (!s.signedIn) return {};
  return shellText(QStringLiteral("app.sessions.signed_in_at"),
                   {{QStringLiteral("when"), QLocale().toString(s.signedIn->toLocalTime(), QLocale::ShortFormat)}});
}

std::vector<platform::ListRole<SignedInSession>> sessionRoles() {
  using S = SignedInSession;
  return {
      {"sessionId", [](const S& s) { return QVariant(s.id); }},
      {"current", [](const S& s) { return QVariant(s.current); }},
      {"sessionTitle", [](const S& s) { return QVariant(sessionTitle(s)); }},
      {"sessionDetail", [](const S& s) { return QVariant(sessionDetail(s)); }},
  };
}

}  // namespace

QList<SignedInSession> signedInSessionsOf(const QJsonObject& page) {
  QList<SignedInSession> out;
  for (const QJsonValue& v : page.value(QStringLiteral("items")).toArray()) {
    const QJsonObject o = v.toObject();
    const QString id = o.value(QStringLiteral("id")).toString();
    if (id.isEmpty()) continue;
    SignedInSession s{id, o.value(QStringLiteral("current")).toBool(), o.value(QStringLiteral("client")).toString(),
                      std::nullopt};
    const QDateTime at = QDateTime::fromString(o.value(QStringLiteral("signed_in_at")).toString(), Qt::ISODateWithMs);
    if (at.isValid()) s.signedIn = at;
    out.append(s);
  }
  // This device first; the others keep the server's order.
  std::stable_partition(out.begin(), out.end(), [](const SignedInSession& s) { return s.current; });
  return out;
}

QCoro::Task<QList<SignedInSession>> SessionsApi::list() const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/sessions")),
                                             {{QStringLiteral("limit"), QStringLiteral("50")}});
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return signedInSessionsOf(objectOf(reply));
}

QCoro::Task<void> SessionsApi::end(QString id) const {
  platform::RequestOptions request =
      compose(QStringLiteral("DELETE"), core::ApiPath(QStringLiteral("me/sessions")).id(id));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  co_await std::move(sending);
}

SignedInSessionsState::SignedInSessionsState(QObject* parent)
    : ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<SignedInSession, QString>>(
          [](const SignedInSession& s) { return s.id; }, sessionRoles())) {}

SignedInSessionsState::~SignedInSessionsState() = default;

QAbstractItemModel* SignedInSessionsState::rows() const { return rows_.get(); }

int SignedInSessionsState::others() const {
  int n = 0;
  for (int i = 0; i < rows_->size(); ++i) n += !rows_->at(i).current;
  return n;
}

void SignedInSessionsState::start() {
  if (std::exchange(started_, true)) return;
  platform::detach(load(), QStringLiteral("[settings] sessions"));
}

void SignedInSessionsState::retry() { platform::detach(load(), QStringLiteral("[settings] sessions")); }

QCoro::Task<void> SignedInSessionsState::load() {
  QPointer<SignedInSessionsState> self(this);
  loading_ = true;
  failureKey_.clear();
  emit changed();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<platform::Outcome<QList<SignedInSession>>> listing =
      platform::outcomeOf([&] { return api->group<SessionsApi>().list(); });
  const platform::Outcome<QList<SignedInSession>> sessions = co_await std::move(listing);
  if (!sessions) platform::noteHandledFailure("settings", "sessions not read", sessions.failure());
  if (!self) co_return;
  loading_ = false;
  failureKey_ = sessions ? QString() : QStringLiteral("app.sessions.err_load");
  if (sessions) rows_->setItems(sessions.value());
  emit changed();
}

void SignedInSessionsState::end(const QString& id) {
  if (!ending_.isEmpty()) return;
  const int at = rows_->indexOf(id);
  if (at < 0 || rows_->at(at).current) return;
  ending_ = id;
  emit changed();
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString id, QPointer<SignedInSessionsState> self) -> QCoro::Task<void> {
        QCoro::Task<platform::Outcome<void>> ending =
            platform::outcomeOf([&] { return api->group<SessionsApi>().end(id); });
        const platform::Outcome<void> end = co_await std::move(ending);
        // Gone already (ended elsewhere): the list read again shows it.
        const bool ended = end || platform::httpStatusOf(end.failure()) == 404;
        if (!ended) platform::noteHandledFailure("settings", "session not ended", end.failure());
        if (!self) co_return;
        self->ending_.clear();
        emit self->notice(ended ? QStringLiteral("app.sessions.ended") : QStringLiteral("app.sessions.err_end"));
        QCoro::Task<void> reading = self->load();
        co_await std::move(reading);
      }(container().read(core::apiClientProvider), id, QPointer<SignedInSessionsState>(this)),
      QStringLiteral("[settings] end a session"));
}

}  // namespace tarn::settings
