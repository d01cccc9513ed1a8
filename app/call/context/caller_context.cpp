/*
 * Finds out what is known about the number on a call: a CRM contact or page, open issues in the
 * tracker, and the customer's history. Each of the three providers at the end takes the session's
 * API client, checks the number, sends one kind of request and passes the reply through a
 * converter that gives none when there is nothing to show. Failures become none as well, so the
 * call screen never has to handle an error. Separately, a process-wide set of keys remembers for
 * which calls a CRM page was already claimed, so that several views of one call do not open it
 * twice.
 */
#include "app/call/context/caller_context.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/records/record_io.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/timeout.h"
#include "app/types/enums/date_time.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QHostAddress>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tarn::call {

namespace {
Q_LOGGING_CATEGORY(lcContext, "tarn.call.context")

constexpr platform::Millis kLookupLimit{5000};

bool isLoopbackHost(const QString& host) {
  if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}
}  // namespace

TARN_RECORD_DEFINE(CrmPopContact)
TARN_RECORD_DEFINE(CrmPopReply)
TARN_RECORD_DEFINE(JiraCustomer)
TARN_RECORD_DEFINE(JiraSla)
TARN_RECORD_DEFINE(JiraIssue)
TARN_RECORD_DEFINE(JiraLookupReply)
TARN_RECORD_DEFINE(CustomerContact)
TARN_RECORD_DEFINE(CustomerMemory)
TARN_RECORD_DEFINE(CustomerTimelineItem)
TARN_RECORD_DEFINE(CustomerOpenItem)
TARN_RECORD_DEFINE(CustomerTimeline)

bool isDialableNumber(const QString& number) {
  // Checks the trimmed text, as the requests send it. "+49301234" and " 110 " pass; "12" is too
  // short, and "030 1234" fails because of the space inside.
  static const QRegularExpression dialable(QStringLiteral("^\\+?[0-9]{3,20}$"));
  return dialable.match(number.trimmed()).hasMatch();
}

std::optional<QUrl> webUrlOrNull(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  // Strict parsing rejects malformed text instead of repairing it. The host check also drops
  // relative paths and addresses such as mailto ones.
  const QUrl url(*text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  // A page the server names opens in the browser: plain http only where nothing travels the
  // network.
  if (scheme == u"https") return url;
  if (scheme == u"http" && isLoopbackHost(url.host())) return url;
  return std::nullopt;
}

// ---- CRM screen pop ----

QJsonObject crmPopRequest(const QString& number, bool outbound) {
  return QJsonObject{{QStringLiteral("call_id"), QJsonValue::Null},
                     {QStringLiteral("direction"), outbound ? QStringLiteral("outbound") : QStringLiteral("inbound")},
                     {QStringLiteral("name"), QJsonValue::Null},
                     {QStringLiteral("number"), number.trimmed()}};
}

// An address that webUrlOrNull() refuses counts as missing, so a reply with no contact and only
// such an address gives no pop. With a contact the pop is still made, just without a page to open.
std::optional<CrmPop> toCrmPop(const CrmPopReply& reply) {
  std::optional<QUrl> openUrl = webUrlOrNull(reply.openUrl);
  if (!reply.contact && !openUrl) return std::nullopt;
  CrmPop pop;
  pop.openOn = reply.openOn;
  pop.openUrl = std::move(openUrl);
  if (reply.contact) {
    pop.contactUrl = webUrlOrNull(reply.contact->url);
    pop.name = reply.contact->name;
    pop.company = reply.contact->company.value_or(QString());
    pop.source = reply.contact->source;
  }
  return pop;
}

// "ring" also allows the answer phase, for a call whose page was not opened while it rang;
// CrmPopOpenedKeys::claim() keeps that from opening it a second time. An unknown openOn opens
// nothing.
bool crmPopShouldOpen(const CrmPop& pop, const QString& phase) {
  if (!pop.openUrl) return false;
  if (pop.openOn == u"ring") return phase == u"ring" || phase == u"answer";
  if (pop.openOn == u"answer") return phase == u"answer";
  return false;
}

CrmPopOpenedKeys& CrmPopOpenedKeys::instance() {
  static CrmPopOpenedKeys keys;
  return keys;
}

// True means the caller has won and may open the page. After a claim for call "c1" in phase "ring"
// the set holds "c1|ring" and "c1|answer", so a later claim for "answer" gets false.
bool CrmPopOpenedKeys::claim(const QString& callId, const QString& number, const QString& phase) {
  // Without a call id the number stands in, so calls from the same number then share their claims
  // for as long as the keys are remembered.
  const QString who = callId.isEmpty() ? number : callId;
  const QString key = who + QLatin1Char('|') + phase;
  if (keys_.contains(key)) return false;
  add(key);
  // A page opened while the call rang is not opened again when it is answered, nor (when the
  // answered call's view claimed first) by the ringing panel that is still there.
  add(who + QStringLiteral("|answer"));
  add(who + QStringLiteral("|ring"));
  return true;
}

void CrmPopOpenedKeys::add(const QString& key) {
  // Returning early keeps each key once in both containers, which the eviction below relies on. A
  // repeated key does not move back in the queue.
  if (keys_.contains(key)) return;
  keys_.insert(key);
  order_.push_back(key);
  // Drops the oldest keys first, so memory stays bounded; a call whose keys have been dropped can
  // be claimed again.
  while (static_cast<int>(order_.size()) > kMaxKeys) {
    keys_.remove(order_.front());
    order_.pop_front();
  }
}

void CrmPopOpenedKeys::clearForTest() {
  keys_.clear();
  order_.clear();
}

// ---- Issue-tracker pop ----

QJsonObject jiraLookupRequest(const QString& number) {
  return QJsonObject{{QStringLiteral("email"), QJsonValue::Null}, {QStringLiteral("phone"), number.trimmed()}};
}

std::optional<JiraPop> toJiraPop(const JiraLookupReply& reply) {
  // "ready" without a customer is treated like any other state. A customer without issues still
  // gives a pop, with an empty list.
  if (reply.state != u"ready" || !reply.customer) return std::nullopt;
  JiraPop pop;
  pop.customerName = reply.customer->displayName;
  pop.organizations = reply.organizations;
  for (const JiraIssue& issue : reply.issues)
    pop.issues.append(JiraPopIssue{issue.key, issue.summary, issue.priority,
                                   issue.sla ? std::optional<QString>(issue.sla->state) : std::nullopt});
  return pop;
}

// The pause before the next lookup. A missing, infinite or NaN value gives kJiraDefaultRetryMs.
qint64 jiraRetryWaitMs(const JiraLookupReply& reply) {
  if (!reply.retryAfterMs || !std::isfinite(*reply.retryAfterMs)) return kJiraDefaultRetryMs;
  // The upper cap is applied while the value is still a double, so a huge one such as 1e300 fits
  // the cast. Capping at one above kJiraMaxWaitMs lets that single wait exceed the limit, and
  // jiraPopProvider gives up at once. Small values are raised to kJiraMinRetryMs so that the loop
  // does not spin.
  return std::max(kJiraMinRetryMs, static_cast<qint64>(std::min(*reply.retryAfterMs, double(kJiraMaxWaitMs + 1))));
}

QString jiraSlaTextKey(const QString& state) {
  if (state == u"breached") return QStringLiteral("app.jira_pop.sla_breached");
  if (state == u"at_risk") return QStringLiteral("app.jira_pop.sla_at_risk");
  if (state == u"paused") return QStringLiteral("app.jira_pop.sla_paused");
  // Any state not named above reads as ok, including one this code does not know.
  return QStringLiteral("app.jira_pop.sla_ok");
}

// ---- Customer panel ----

std::optional<CustomerPanelData> toCustomerPanelData(const CustomerTimeline& timeline) {
  // The memory does not count here: a summary alone, without contact, items or open items, shows
  // no panel.
  if (timeline.items.isEmpty() && !timeline.contact && timeline.openItems.isEmpty()) return std::nullopt;
  CustomerPanelData data;
  data.summary = timeline.memory.summary;
  data.negative = timeline.memory.sentiment == QStringLiteral("negative");
  // At most three of each, in the order the reply has them; of five open items the first three are
  // kept.
  for (qsizetype i = 0; i < timeline.openItems.size() && i < 3; ++i) data.openItems.append(timeline.openItems[i].text);
  for (qsizetype i = 0; i < timeline.items.size() && i < 3; ++i)
    data.lastContacts.append(CustomerLastContact{timeline.items[i].kind == u"call", timeline.items[i].at});
  return data;
}

QString shortLocalDate(const QString& isoTime) {
  const std::optional<QDateTime> at = types::parseDateTimeOrNull(isoTime);
  if (!at) return {};
  // The day is taken after conversion to local time: 23:30 UTC on the 1st is the 2nd at UTC+2.
  // Text that does not parse gives an empty string above.
  return at->toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// ---- The lookups ----

namespace {
platform::RequestBody jsonBody(const QJsonObject& o) { return platform::RequestBody::json(o); }
}  // namespace

// This and the two lookups below do not catch anything: an error travels to the awaiting provider,
// where popOrNone() turns it into none.
QCoro::Task<CrmPopReply> CallerContextApi::resolveCrmPop(QString number, bool outbound) const {
  platform::RequestOptions request =
      compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("integrations/crm/screen-pop/resolve")), {},
              jsonBody(crmPopRequest(number, outbound)));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return CrmPopReply::fromJson(objectOf(reply));
}

QCoro::Task<JiraLookupReply> CallerContextApi::jiraLookup(QString number) const {
  platform::RequestOptions request =
      compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("integrations/jira/lookup")), {},
              jsonBody(jiraLookupRequest(number)));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return JiraLookupReply::fromJson(objectOf(reply));
}

QCoro::Task<CustomerTimeline> CallerContextApi::customerTimeline(QString number) const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("customers/timeline")),
                                             core::OptionalPairs{{QStringLiteral("number"), number.trimmed()}});
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return CustomerTimeline::fromJson(objectOf(reply));
}

namespace {

// A pop's lookup, or none when it failed: the call screen goes on without it, with a debug line.
template <typename T, typename F>
QCoro::Task<std::optional<T>> popOrNone(F lookup, const char* what) {
  QCoro::Task<platform::Outcome<std::optional<T>>> running = platform::outcomeOf(std::move(lookup));
  platform::Outcome<std::optional<T>> got = co_await std::move(running);
  if (!got) {
    qCDebug(lcContext).noquote() << what << platform::describeError(got.failure());
    co_return std::nullopt;
  }
  // A successful lookup can itself hold none, so only the debug line tells a failure from "nothing
  // found".
  co_return std::move(got).value();
}

}  // namespace

const platform::Provider<std::shared_ptr<core::ApiClient>> callerContextApiProvider(
    QStringLiteral("callerContextApiProvider"), [](platform::Ref& ref) -> std::shared_ptr<core::ApiClient> {
      // Watches just the yes or no of the session, so other changes in the auth state do not run
      // the lookups again.
      const bool userSession = ref.watch(
          platform::select(auth::authStateProvider, [](const auth::AuthState& s) { return auth::hasUserSession(s); }));
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      // Null is the sign for "no user session"; the three providers below then return none without
      // sending anything.
      return userSession ? api : nullptr;
    });

const platform::Family<CrmPopKey, platform::FutureProvider<std::optional<CrmPop>>> crmPopProvider(
    QStringLiteral("crmPopProvider"),
    [](const CrmPopKey& key) {
      return [number = key.first, outbound = key.second](platform::Ref& ref) -> QCoro::Task<std::optional<CrmPop>> {
        std::shared_ptr<core::ApiClient> api = ref.watch(callerContextApiProvider);
        // A withheld or otherwise undialable number is never sent to the server.
        if (!api || !isDialableNumber(number)) co_return std::nullopt;
        platform::TimerService* timers = ref.read(core::timersProvider);
        QCoro::Task<std::optional<CrmPop>> looking = popOrNone<CrmPop>(
            [&]() -> QCoro::Task<std::optional<CrmPop>> {
              QCoro::Task<CrmPopReply> asking = api->group<CallerContextApi>().resolveCrmPop(number, outbound);
              // The reply has kLookupLimit, 5 seconds, to arrive; after that the lookup counts as
              // failed and no pop is shown.
              QCoro::Task<CrmPopReply> bounded = platform::withTimeout(std::move(asking), kLookupLimit, *timers);
              const CrmPopReply reply = co_await std::move(bounded);
              co_return toCrmPop(reply);
            },
            "CRM screen pop not shown:");
        // The lambda above captures this frame by reference, so it has to be awaited here and not
        // detached.
        co_return co_await std::move(looking);
      };
    },
    platform::Retention::autoDispose);

const platform::Family<QString, platform::FutureProvider<std::optional<JiraPop>>> jiraPopProvider(
    QStringLiteral("jiraPopProvider"),
    [](const QString& number) {
      return [number](platform::Ref& ref) -> QCoro::Task<std::optional<JiraPop>> {
        std::shared_ptr<core::ApiClient> api = ref.watch(callerContextApiProvider);
        if (!api || !isDialableNumber(number)) co_return std::nullopt;
        platform::TimerService* timers = ref.read(core::timersProvider);
        QCoro::Task<std::optional<JiraPop>> looking = popOrNone<JiraPop>(
            [&]() -> QCoro::Task<std::optional<JiraPop>> {
              // Adds up the pauses only, not the time the requests take.
              qint64 waited = 0;
              for (;;) {
                QCoro::Task<JiraLookupReply> asking = api->group<CallerContextApi>().jiraLookup(number);
                const JiraLookupReply reply = co_await std::move(asking);
                // Only "pending" keeps the loop going; of the other states, toJiraPop() lets just
                // "ready" through.
                if (reply.state != u"pending") co_return toJiraPop(reply);
                const qint64 wait = jiraRetryWaitMs(reply);
                waited += wait;
                // Checked before pausing, so a wait that would pass the limit is not begun. With a
                // limit of, say, 10000 and waits of 4000 it pauses twice, then gives up at 12000
                // after the third reply.
                if (waited > kJiraMaxWaitMs) co_return std::nullopt;
                QCoro::Task<bool> pausing = timers->wait(platform::Millis(wait));
                co_await std::move(pausing);
                // The provider may have been disposed during the pause, for example because the
                // call screen closed; no further request is sent then.
                if (!ref.isAlive()) co_return std::nullopt;
              }
            },
            "issue-tracker pop not shown:");
        co_return co_await std::move(looking);
      };
    },
    platform::Retention::autoDispose);

const platform::Family<QString, platform::FutureProvider<std::optional<CustomerPanelData>>> customerPanelProvider(
    QStringLiteral("customerPanelProvider"),
    [](const QString& number) {
      return [number](platform::Ref& ref) -> QCoro::Task<std::optional<CustomerPanelData>> {
        std::shared_ptr<core::ApiClient> api = ref.watch(callerContextApiProvider);
        if (!api || !isDialableNumber(number)) co_return std::nullopt;
        platform::TimerService* timers = ref.read(core::timersProvider);
        QCoro::Task<std::optional<CustomerPanelData>> looking = popOrNone<CustomerPanelData>(
            [&]() -> QCoro::Task<std::optional<CustomerPanelData>> {
              QCoro::Task<CustomerTimeline> asking = api->group<CallerContextApi>().customerTimeline(number);
              // Bounded like the CRM lookup, as a single request without polling.
              QCoro::Task<CustomerTimeline> bounded = platform::withTimeout(std::move(asking), kLookupLimit, *timers);
              const CustomerTimeline timeline = co_await std::move(bounded);
              co_return toCustomerPanelData(timeline);
            },
            "customer panel not shown:");
        co_return co_await std::move(looking);
      };
    },
    platform::Retention::autoDispose);

}  // namespace tarn::call
