#pragma once
// What the server's integrations know about the other party of a call, shown under the caller's
// name on the ringing panel and the call screen:
//   crmPopProvider((number, outbound))  the CRM screen pop: the matched contact, where it comes
//                                       from, and the CRM page that may open by itself
//   jiraPopProvider(number)             the issue tracker's customer and open requests (the
//                                       server may answer "pending" and is asked again)
//   customerPanelProvider(number)       the customer timeline: memory, open items, last contacts
// Each lookup runs only for a signed-in user (not a device-only sign-in) and a dialable number,
// is cached while some view watches it, and yields none on any failure: the views then show
// nothing and say nothing.
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"
#include "app/platform/state/provider.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <deque>
#include <optional>
#include <utility>

namespace tarn::call {

// "^\+?[0-9]{3,20}$" on the trimmed number.
bool isDialableNumber(const QString& number);

// An absolute https address with a host; http only to this computer (loopback). None otherwise.
std::optional<QUrl> webUrlOrNull(const std::optional<QString>& text);

// ---- CRM screen pop ----

#define TARN_CRM_POP_CONTACT(F)                 \
  F(std::optional<QString>, company, "company") \
  F(QString, name, "name")                      \
  F(QString, source, "source")                  \
  F(std::optional<QString>, url, "url")

struct CrmPopContact {
  TARN_RECORD(CrmPopContact, TARN_CRM_POP_CONTACT)
  TARN_RECORD_JSON(CrmPopContact)
};

#define TARN_CRM_POP_REPLY(F)                         \
  F(std::optional<CrmPopContact>, contact, "contact") \
  F(QString, openOn, "open_on")                       \
  F(std::optional<QString>, openUrl, "open_url")

struct CrmPopReply {
  TARN_RECORD(CrmPopReply, TARN_CRM_POP_REPLY)
  TARN_RECORD_JSON(CrmPopReply)
};

struct CrmPop {
  QString openOn;
  std::optional<QUrl> contactUrl;
  std::optional<QUrl> openUrl;
  QString name;
  QString company;
  QString source;
  bool operator==(const CrmPop&) const = default;
};

// The request body: every key present, call_id and name null.
QJsonObject crmPopRequest(const QString& number, bool outbound);
std::optional<CrmPop> toCrmPop(const CrmPopReply& reply);
// phase: "ring" or "answer".
bool crmPopShouldOpen(const CrmPop& pop, const QString& phase);

// The keys (call id or number, "|", phase) whose CRM page was opened by itself in this run. It
// remembers the newest kMaxKeys, so a long run does not grow it without end.
class CrmPopOpenedKeys {
 public:
  static constexpr int kMaxKeys = 512;
  static CrmPopOpenedKeys& instance();
  // True when the page for (callId or number, phase) is to be opened now: it was not opened for
  // this key before. Marks the key, and the answer phase of the same call with it.
  bool claim(const QString& callId, const QString& number, const QString& phase);
  bool contains(const QString& key) const { return keys_.contains(key); }
  void clearForTest();

 private:
  void add(const QString& key);
  QSet<QString> keys_;
  std::deque<QString> order_;
};

// ---- Issue-tracker pop ----
// Numbers the server may send with a fraction are read as double and cut to whole numbers where
// they are used.

#define TARN_JIRA_CUSTOMER(F)             \
  F(QString, accountId, "account_id")     \
  F(QString, displayName, "display_name") \
  F(std::optional<QString>, email, "email")

struct JiraCustomer {
  TARN_RECORD(JiraCustomer, TARN_JIRA_CUSTOMER)
  TARN_RECORD_JSON(JiraCustomer)
};

#define TARN_JIRA_SLA(F)                                \
  F(QString, name, "name")                              \
  F(std::optional<double>, remainingMs, "remaining_ms") \
  F(QString, state, "state")

struct JiraSla {
  TARN_RECORD(JiraSla, TARN_JIRA_SLA)
  TARN_RECORD_JSON(JiraSla)
};

#define TARN_JIRA_ISSUE(F)                        \
  F(QString, key, "key")                          \
  F(std::optional<QString>, priority, "priority") \
  F(std::optional<JiraSla>, sla, "sla")           \
  F(std::optional<QString>, status, "status")     \
  F(QString, summary, "summary")                  \
  F(QString, url, "url")

struct JiraIssue {
  TARN_RECORD(JiraIssue, TARN_JIRA_ISSUE)
  TARN_RECORD_JSON(JiraIssue)
};

#define TARN_JIRA_LOOKUP_REPLY(F)                          \
  F(std::optional<QString>, code, "code")                  \
  F(std::optional<JiraCustomer>, customer, "customer")     \
  F(QList<JiraIssue>, issues, "issues")                    \
  F(QStringList, organizations, "organizations")           \
  F(std::optional<double>, retryAfterMs, "retry_after_ms") \
  F(QString, state, "state")

struct JiraLookupReply {
  TARN_RECORD(JiraLookupReply, TARN_JIRA_LOOKUP_REPLY)
  TARN_RECORD_JSON(JiraLookupReply)
};

struct JiraPopIssue {
  QString key;
  QString summary;
  std::optional<QString> priority;
  std::optional<QString> slaState;
  bool operator==(const JiraPopIssue&) const = default;
};

struct JiraPop {
  QString customerName;
  QList<JiraPopIssue> issues;
  QStringList organizations;
  bool operator==(const JiraPop&) const = default;
};

QJsonObject jiraLookupRequest(const QString& number);
std::optional<JiraPop> toJiraPop(const JiraLookupReply& reply);
// The text key of an SLA state: exact lower-case "breached", "at_risk", "paused", else on track.
QString jiraSlaTextKey(const QString& state);
// The waits between "pending" answers: each the server's delay (whole milliseconds, at least
// kJiraMinRetryMs so a server answering 0 cannot make us ask without pause) or 1.5 s; the lookup
// gives up once their total would pass 12 s.
inline constexpr qint64 kJiraDefaultRetryMs = 1500;
inline constexpr qint64 kJiraMinRetryMs = 250;
inline constexpr qint64 kJiraMaxWaitMs = 12000;
qint64 jiraRetryWaitMs(const JiraLookupReply& reply);

// ---- Customer panel ----

#define TARN_CUSTOMER_CONTACT(F) \
  F(QString, company, "company") \
  F(QString, email, "email")     \
  F(QString, id, "id")           \
  F(QString, name, "name")       \
  F(QString, notes, "notes")

struct CustomerContact {
  TARN_RECORD(CustomerContact, TARN_CUSTOMER_CONTACT)
  TARN_RECORD_JSON(CustomerContact)
};

#define TARN_CUSTOMER_MEMORY(F)                               \
  F(double, callsAnalysed, "calls_analysed")                  \
  F(std::optional<QString>, lastContactAt, "last_contact_at") \
  F(std::optional<QString>, sentiment, "sentiment")           \
  F(QStringList, sentiments, "sentiments")                    \
  F(std::optional<QString>, summary, "summary")               \
  F(QStringList, topics, "topics")

struct CustomerMemory {
  TARN_RECORD(CustomerMemory, TARN_CUSTOMER_MEMORY)
  TARN_RECORD_JSON(CustomerMemory)
};

#define TARN_CUSTOMER_TIMELINE_ITEM(F)                         \
  F(QString, at, "at")                                         \
  F(std::optional<QString>, callId, "call_id")                 \
  F(QString, channel, "channel")                               \
  F(std::optional<QString>, conversationId, "conversation_id") \
  F(QString, direction, "direction")                           \
  F(std::optional<QString>, disposition, "disposition")        \
  F(bool, hasRecording, "has_recording")                       \
  F(bool, hasTranscript, "has_transcript")                     \
  F(QString, kind, "kind")                                     \
  F(std::optional<QString>, nextStep, "next_step")             \
  F(std::optional<QString>, note, "note")                      \
  F(std::optional<QString>, sentiment, "sentiment")            \
  F(std::optional<QString>, summary, "summary")                \
  F(std::optional<double>, talkMs, "talk_ms")                  \
  F(std::optional<QString>, text, "text")

struct CustomerTimelineItem {
  TARN_RECORD(CustomerTimelineItem, TARN_CUSTOMER_TIMELINE_ITEM)
  TARN_RECORD_JSON(CustomerTimelineItem)
};

#define TARN_CUSTOMER_OPEN_ITEM(F)             \
  F(QString, at, "at")                         \
  F(std::optional<QString>, callId, "call_id") \
  F(std::optional<QString>, dueAt, "due_at")   \
  F(QString, kind, "kind")                     \
  F(std::optional<bool>, overdue, "overdue")   \
  F(QString, text, "text")

struct CustomerOpenItem {
  TARN_RECORD(CustomerOpenItem, TARN_CUSTOMER_OPEN_ITEM)
  TARN_RECORD_JSON(CustomerOpenItem)
};

#define TARN_CUSTOMER_TIMELINE(F)                       \
  F(std::optional<CustomerContact>, contact, "contact") \
  F(QStringList, hidden, "hidden")                      \
  F(QList<CustomerTimelineItem>, items, "items")        \
  F(CustomerMemory, memory, "memory")                   \
  F(QString, number, "number")                          \
  F(QList<CustomerOpenItem>, openItems, "open_items")

struct CustomerTimeline {
  TARN_RECORD(CustomerTimeline, TARN_CUSTOMER_TIMELINE)
  TARN_RECORD_JSON(CustomerTimeline)
};

struct CustomerLastContact {
  bool isCall = false;
  QString at;
  bool operator==(const CustomerLastContact&) const = default;
};

struct CustomerPanelData {
  std::optional<QString> summary;
  bool negative = false;
  QStringList openItems;
  QList<CustomerLastContact> lastContacts;
  bool operator==(const CustomerPanelData&) const = default;
};

std::optional<CustomerPanelData> toCustomerPanelData(const CustomerTimeline& timeline);
// "yyyy-MM-dd" of the ISO date-time in local time; "" when it is not one.
QString shortLocalDate(const QString& isoTime);

// ---- The lookups ----

// The integrations' REST calls of one account.
class CallerContextApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // POST /api/v1/integrations/crm/screen-pop/resolve
  QCoro::Task<CrmPopReply> resolveCrmPop(QString number, bool outbound) const;
  // POST /api/v1/integrations/jira/lookup
  QCoro::Task<JiraLookupReply> jiraLookup(QString number) const;
  // GET /api/v1/customers/timeline?number=
  QCoro::Task<CustomerTimeline> customerTimeline(QString number) const;
};

// The account's api for the lookups, or none when the lookups may not run (signed out or a
// device-only sign-in).
extern const platform::Provider<std::shared_ptr<core::ApiClient>> callerContextApiProvider;

using CrmPopKey = std::pair<QString, bool>;  // number, outbound
extern const platform::Family<CrmPopKey, platform::FutureProvider<std::optional<CrmPop>>> crmPopProvider;
extern const platform::Family<QString, platform::FutureProvider<std::optional<JiraPop>>> jiraPopProvider;
extern const platform::Family<QString, platform::FutureProvider<std::optional<CustomerPanelData>>>
    customerPanelProvider;

}  // namespace tarn::call
