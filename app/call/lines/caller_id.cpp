#include "app/call/public/caller_id.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/http/api_client.h"
#include "app/core/records/record_io.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/promise.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>

namespace tarn::call {

TARN_RECORD_DEFINE(CallerIdNumber)
TARN_RECORD_DEFINE(CallerIdList)

namespace {

const QString kPrefsName = QStringLiteral("cli_prefs");

class RoutingApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<CallerIdList> callerIds() const {
    platform::RequestOptions request = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/caller-ids")));
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return CallerIdList::fromJson(objectOf(reply));
  }
};

QCoro::Task<QList<CallerIdOption>> loadOptions(std::shared_ptr<core::ApiClient> api) {
  // No options: calls carry no caller ID and the server's default applies.
  QCoro::Task<QList<CallerIdOption>> loading = platform::valueOr(
      [api = std::move(api)]() -> QCoro::Task<QList<CallerIdOption>> {
        QCoro::Task<CallerIdList> fetching = fetchCallerIds(api);
        const CallerIdList list = co_await std::move(fetching);
        co_return callerIdOptionsOf(list);
      },
      QList<CallerIdOption>{}, "call.lines", "no caller ids; calls carry the server's default");
  co_return co_await std::move(loading);
}

QCoro::Task<QList<CallerIdOption>> noOptions() { co_return QList<CallerIdOption>{}; }

}  // namespace

QString encodeCallerIdPreference(const CallerIdPreference& preference) {
  QJsonObject byNumber;
  for (auto it = preference.byNumber.cbegin(); it != preference.byNumber.cend(); ++it)
    byNumber.insert(it.key(), it.value());
  QJsonObject o;
  o.insert(QStringLiteral("by_number"), byNumber);
  o.insert(QStringLiteral("number"), preference.number ? QJsonValue(*preference.number) : QJsonValue());
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

CallerIdPreference decodeCallerIdPreference(const std::optional<QString>& text) {
  CallerIdPreference p;
  if (!text || text->isEmpty()) return p;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isObject()) return p;
  const QJsonObject o = doc.object();
  if (o.value(u"number").isString()) p.number = o.value(u"number").toString();
  const QJsonObject byNumber = o.value(u"by_number").toObject();
  for (auto it = byNumber.begin(); it != byNumber.end(); ++it)
    if (it.value().isString()) p.byNumber.insert(it.key(), it.value().toString());
  return p;
}

QString digitsOnly(const QString& text) {
  QString out;
  for (const QChar c : text)
    if (c >= u'0' && c <= u'9') out += c;
  return out;
}

QList<CallerIdOption> callerIdOptionsOf(const CallerIdList& list) {
  QList<CallerIdOption> out;
  for (const CallerIdNumber& n : list.items)
    if (n.active) out << CallerIdOption{n.number, n.label, n.isDefault};
  return out;
}

QString callerIdLabel(const QList<CallerIdOption>& options, const QString& number) {
  for (const CallerIdOption& o : options)
    if (o.number == number && !o.label.isEmpty()) return o.label + QStringLiteral(" (") + number + u')';
  return number;
}

QCoro::Task<CallerIdList> fetchCallerIds(std::shared_ptr<core::ApiClient> api) {
  auto asking = api->group<RoutingApi>().callerIds();
  co_return co_await std::move(asking);
}

// --- the controller

CallerIdChoice CallerIdController::build(platform::Ref& ref) {
  container_ = &ref.container();
  const int epoch = ref.watch(core::accountEpochProvider);
  epoch_ = quint64(epoch) + 1;
  kept_ = {};
  madeSinceBuild_.clear();
  changedByUser_ = false;
  loadDone_ = platform::Promise<void>();
  // The load may finish at once, and no state may be set during the build: start it a turn later.
  const platform::AliveGuard alive = this->alive();
  const quint64 loadEpoch = epoch_;
  QTimer::singleShot(0, [this, alive, loadEpoch] {
    if (alive) platform::detach(load(loadEpoch), QStringLiteral("caller id load"));
  });
  return CallerIdChoice{};
}

QCoro::Task<void> CallerIdController::load(quint64 epoch) {
  const platform::AliveGuard alive = this->alive();
  // Those waiting for the load resume once its result is in the state.
  struct Resolve {
    platform::Promise<void> done;
    ~Resolve() { done.resolve(); }
  } resolve{loadDone_};
  QCoro::Task<std::optional<QString>> reading = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<QString>> {
        const core::AccountStore store = container_->read(core::accountStoreProvider);
        if (!store.store()) co_return std::nullopt;
        QCoro::Task<std::optional<QString>> read = store.read(store.key(kPrefsName));
        co_return co_await std::move(read);
      },
      std::optional<QString>(), "call.lines", "the stored caller id choice was not read; none applies");
  const std::optional<QString> text = co_await std::move(reading);
  if (!alive || epoch != epoch_) co_return;
  const CallerIdPreference stored = decodeCallerIdPreference(text);
  // What the user did meanwhile wins over what was stored.
  QMap<QString, QString> merged = stored.byNumber;
  for (auto it = madeSinceBuild_.cbegin(); it != madeSinceBuild_.cend(); ++it) {
    if (it.value())
      merged.insert(it.key(), *it.value());
    else
      merged.remove(it.key());
  }
  kept_.byNumber = merged;
  if (!changedByUser_) {
    kept_.number = stored.number;
    if (stored.number) setState(CallerIdChoice{stored.number, state().withheld});
  }
}

QCoro::Task<void> CallerIdController::loaded() const {
  const platform::Promise<void> done = loadDone_;
  auto waiting = done.task();
  co_await std::move(waiting);
}

void CallerIdController::setWithheld(bool withheld) { setState(CallerIdChoice{state().number, withheld}); }

void CallerIdController::setDefault(std::optional<QString> number) {
  changedByUser_ = true;
  kept_.number = number;
  setState(CallerIdChoice{number, state().withheld});
  save();
}

void CallerIdController::rememberFor(const QString& dialled, std::optional<QString> callerId) {
  const QString key = digitsOnly(dialled);
  if (key.isEmpty()) return;
  changedByUser_ = true;
  madeSinceBuild_.insert(key, callerId);
  if (callerId)
    kept_.byNumber.insert(key, *callerId);
  else
    kept_.byNumber.remove(key);
  setState(state());
  save();
}

void CallerIdController::forgetAll() {
  changedByUser_ = true;
  for (auto it = kept_.byNumber.cbegin(); it != kept_.byNumber.cend(); ++it) madeSinceBuild_.insert(it.key(), {});
  kept_.byNumber.clear();
  setState(state());
  save();
}

std::optional<QString> CallerIdController::lookupByDigits(const QString& dialled) const {
  const QString key = digitsOnly(dialled);
  if (key.isEmpty() || !kept_.byNumber.contains(key)) return std::nullopt;
  return kept_.byNumber.value(key);
}

void CallerIdController::save() {
  if (!container_) return;
  const core::AccountStore store = container_->read(core::accountStoreProvider);
  if (!store.store()) return;
  // The choice stays in force for this session.
  platform::detach(platform::stepOrNote([store, key = store.key(kPrefsName),
                                         text = encodeCallerIdPreference(kept_)] { return store.write(key, text); },
                                        "call.lines", "the caller id choice was not saved"),
                   QStringLiteral("caller id save"));
}

std::optional<QString> chooseCallerId(const CallerIdController& controller, const QString& number,
                                      const std::optional<QList<CallerIdOption>>& options) {
  std::optional<QString> chosen = controller.lookupByDigits(number);
  if (!chosen) chosen = controller.state().number;
  if (!chosen || !options) return chosen;
  for (const CallerIdOption& o : *options)
    if (o.number == *chosen) return o.isDefault ? std::nullopt : chosen;
  return std::nullopt;
}

const platform::NotifierProvider<CallerIdController> callerIdControllerProvider(QStringLiteral("callerIdController"));

const platform::FutureProvider<QList<CallerIdOption>> callerIdOptionsProvider(
    QStringLiteral("callerIdOptions"), [](platform::Ref& ref) -> QCoro::Task<QList<CallerIdOption>> {
      const auth::AuthState auth = ref.watch(auth::authStateProvider);
      if (!auth::hasUserSession(auth)) return noOptions();
      return loadOptions(ref.watch(core::apiClientProvider));
    });

}  // namespace tarn::call
