#include "app/contacts/external_search.h"

#include "app/call/phone/call_placer.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/history/call_record.h"
#include "app/core/http/api_client.h"
#include "app/core/records/record_io.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/timeout.h"

#include <QtCore/QDebug>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>

#include <chrono>

namespace tarn::contacts {

TARN_RECORD_DEFINE(CrmContact)
TARN_RECORD_DEFINE(CrmSourceResult)
TARN_RECORD_DEFINE(CrmSearchReply)

namespace {

Q_LOGGING_CATEGORY(lcExternal, "tarn.contacts.external")

constexpr int kSearchLimit = 10;
constexpr std::chrono::milliseconds kSearchWait{5000};
constexpr std::chrono::milliseconds kSettle{300};

QCoro::Task<void> dialOn(std::shared_ptr<recents::CallPlacer> placer, QString number) {
  QCoro::Task<void> dialling = placer->dial(std::move(number), false);
  co_await std::move(dialling);
}

}  // namespace

QJsonObject externalContactQuery(const QString& query) {
  return QJsonObject{{QStringLiteral("limit"), kSearchLimit}, {QStringLiteral("query"), query.trimmed()}};
}

bool isExternalQuery(const QString& text) { return text.trimmed().size() >= 2; }

ExternalSearchResult flattenCrmResults(const CrmSearchReply& reply) {
  ExternalSearchResult out;
  out.sourceCount = int(reply.results.size());
  for (const CrmSourceResult& source : reply.results) {
    if (source.error) out.failedSources.append(source.integrationName);
    for (const CrmContact& c : source.contacts)
      out.matches.append(ExternalMatch{c.id, c.name, c.company, c.dialNumbers.isEmpty() ? c.phones : c.dialNumbers,
                                       source.integrationName});
  }
  return out;
}

QCoro::Task<CrmSearchReply> searchCrmContacts(std::shared_ptr<core::ApiClient> api, QString query) {
  core::RestGroup group(api->httpClient(), api->baseUrl());
  platform::RequestOptions request =
      group.compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("integrations/crm/search")), {},
                    platform::RequestBody::json(externalContactQuery(query)));
  QCoro::Task<platform::Response> sending = group.send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return CrmSearchReply::fromJson(core::RestGroup::objectOf(reply));
}

const platform::Family<QString, platform::FutureProvider<ExternalSearchResult>> externalContactSearchProvider(
    QStringLiteral("externalContactSearchProvider"),
    [](const QString& key) {
      return [query = key.trimmed()](platform::Ref& ref) -> QCoro::Task<ExternalSearchResult> {
        if (!isExternalQuery(query)) co_return ExternalSearchResult{};
        const bool userSession = ref.watch(platform::select(
            auth::authStateProvider, [](const auth::AuthState& s) { return auth::hasUserSession(s); }));
        if (!userSession) co_return ExternalSearchResult{};
        std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
        platform::TimerService* timers = ref.read(core::timersProvider);
        // Nothing is shown for a failed search; the people list stands on its own.
        QCoro::Task<std::optional<ExternalSearchResult>> searching = platform::valueOrTell(
            [&]() -> QCoro::Task<ExternalSearchResult> {
              QCoro::Task<CrmSearchReply> asking = searchCrmContacts(api, query);
              QCoro::Task<CrmSearchReply> bounded = platform::withTimeout(std::move(asking), kSearchWait, *timers);
              const CrmSearchReply reply = co_await std::move(bounded);
              co_return flattenCrmResults(reply);
            },
            [](const std::exception_ptr& failure) {
              qCDebug(lcExternal) << "integration search gave nothing:" << platform::describeError(failure);
            });
        std::optional<ExternalSearchResult> found = co_await std::move(searching);
        co_return found ? std::move(*found) : ExternalSearchResult{};
      };
    },
    platform::Retention::autoDispose);

ExternalRow externalRow(const ExternalMatch& m) {
  QStringList parts;
  if (!m.company.isEmpty()) parts.append(m.company);
  if (!m.numbers.isEmpty()) parts.append(m.numbers.first());
  parts.append(m.source);
  return ExternalRow{m.source + u'-' + m.id,
                     m.id,
                     m.name,
                     parts.join(QStringLiteral(" · ")),
                     m.numbers.isEmpty() ? QString() : m.numbers.first(),
                     m.source};
}

ExternalContactsState::ExternalContactsState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<ExternalRow>>(
          [](const ExternalRow& r) { return r.key; },
          std::vector<platform::ListRole<ExternalRow>>{platform::listRole("rowKey", &ExternalRow::key),
                                                       platform::listRole("matchId", &ExternalRow::id),
                                                       platform::listRole("hitName", &ExternalRow::name),
                                                       platform::listRole("hitDetail", &ExternalRow::subtitle),
                                                       platform::listRole("number", &ExternalRow::number),
                                                       platform::listRole("source", &ExternalRow::source)})) {}

ExternalContactsState::~ExternalContactsState() { settle_.cancel(); }

void ExternalContactsState::setQuery(const QString& text) {
  if (text == query_) return;
  query_ = text;
  emit queryChanged();
  if (!isExternalQuery(text)) {
    settle_.cancel();
    apply();
  } else {
    settle_ = container().read(core::timersProvider)->singleShot(kSettle, [this] { apply(); });
  }
}

void ExternalContactsState::apply() {
  const QString next = isExternalQuery(query_) ? query_.trimmed() : QString();
  if (next == applied_ && (watching_ || next.isEmpty())) return;
  applied_ = next;
  watch_.cancel();
  watching_ = false;
  if (applied_.isEmpty()) {
    show(ExternalSearchResult{}, false);
    return;
  }
  platform::ProviderContainer& c = container();
  watching_ = true;
  watch_ = c.listen(
      externalContactSearchProvider(applied_),
      [this](const platform::AsyncValue<ExternalSearchResult>& v) {
        show(v.isData() ? v.value() : ExternalSearchResult{}, v.isLoading());
      },
      platform::ListenOptions{true});
}

void ExternalContactsState::show(const ExternalSearchResult& result, bool loading) {
  result_ = result;
  loading_ = loading;
  QList<ExternalRow> rows;
  QSet<QString> seen;
  for (const ExternalMatch& m : result_.matches) {
    ExternalRow row = externalRow(m);
    // One row per integration and id; a repeat from the server is shown once.
    if (seen.contains(row.key)) continue;
    seen.insert(row.key);
    rows.append(std::move(row));
  }
  rows_->setItems(rows);
  emit changed();
}

void ExternalContactsState::call(const QString& key) {
  for (const ExternalRow& row : rows_->items()) {
    if (row.key != key) continue;
    // Integration data is outside text: only a number that passes the check is dialled.
    const std::optional<QString> target = recents::dialableTarget(row.number);
    if (!target) return;
    platform::detach(dialOn(container().read(recents::callPlacerProvider), *target),
                     QStringLiteral("[contacts] integration contact call"));
    return;
  }
}

}  // namespace tarn::contacts
