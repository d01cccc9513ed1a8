/*
 * Turns the inputs of one call into what the caller-context block shows. A new number or direction
 * queues one restart, which listens to the three lookups again; their answers land in crm_, jira_
 * and customer_, and a change signal follows only when the value differs. A new phase or call id
 * starts no lookup but checks again whether the CRM page is to open. That check also runs on each
 * CRM answer, and the shared CrmPopOpenedKeys settles which view emits openPage.
 */
#include "app/call/context/caller_context_state.h"

#include "app/platform/models/first_of_each_key.h"

#include <QtCore/QMetaObject>
#include <QtCore/QVariantMap>

namespace tarn::call {

CallerContextState::CallerContextState(QObject* parent)
    : platform::ViewModel(parent),
      jiraIssues_([](const JiraIssueRow& r) { return r.key; },
                  {platform::listRole("key", &JiraIssueRow::key), platform::listRole("summary", &JiraIssueRow::summary),
                   platform::listRole("priority", &JiraIssueRow::priority),
                   platform::listRole("slaKey", &JiraIssueRow::slaKey)}) {}

void CallerContextState::setNumber(const QString& v) {
  if (v == number_) return;
  number_ = v;
  emit inputChanged();
  restart();
}

void CallerContextState::setOutbound(bool v) {
  if (v == outbound_) return;
  outbound_ = v;
  emit inputChanged();
  restart();
}

void CallerContextState::setPhase(const QString& v) {
  if (v == phase_) return;
  phase_ = v;
  emit inputChanged();
  maybeOpenCrm();
}

void CallerContextState::setCallId(const QString& v) {
  if (v == callId_) return;
  callId_ = v;
  emit inputChanged();
  maybeOpenCrm();
}

// QML sets the inputs one by one: the lookups start once, after all of them are in.
void CallerContextState::restart() {
  // Setting number and then outbound in one turn queues one step: the second call finds the flag
  // set and returns.
  if (restartQueued_) return;
  restartQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared first, so that an input set while the listens below run can queue another
        // restart.
        restartQueued_ = false;
        platform::ProviderContainer& c = container();
        const QString number = number_.trimmed();
        crmWatch_ = c.listen(
            crmPopProvider(CrmPopKey{number, outbound_}),
            [this](const platform::AsyncValue<std::optional<CrmPop>>& v) { showCrm(v); },
            platform::ListenOptions{true});
        jiraWatch_ = c.listen(
            jiraPopProvider(number),
            [this](const platform::AsyncValue<std::optional<JiraPop>>& v) {
              setJira(v.isData() ? v.value() : std::nullopt);
            },
            platform::ListenOptions{true});
        customerWatch_ = c.listen(
            customerPanelProvider(number),
            [this](const platform::AsyncValue<std::optional<CustomerPanelData>>& v) {
              std::optional<CustomerPanelData> next = v.isData() ? v.value() : std::nullopt;
              // Loading and failure both count as none, so going from one to the other emits
              // nothing.
              if (next == customer_) return;
              customer_ = std::move(next);
              emit customerChanged();
            },
            platform::ListenOptions{true});
      },
      Qt::QueuedConnection);
}

void CallerContextState::showCrm(const platform::AsyncValue<std::optional<CrmPop>>& value) {
  std::optional<CrmPop> next = value.isData() ? value.value() : std::nullopt;
  if (next != crm_) {
    crm_ = std::move(next);
    emit crmChanged();
  }
  // Runs even when the pop is unchanged; a page already opened for this key is held back by the
  // claim.
  maybeOpenCrm();
}

void CallerContextState::maybeOpenCrm() {
  if (!crm_ || !crmPopShouldOpen(*crm_, phase_)) return;
  // The key is claimed only when the page is handed on: a view gone before its queued step
  // (the ringing panel replaced by the call screen) leaves the page to the view that stays. By
  // then the view's call id has arrived, so every view of the call claims the same key.
  const QString url = crm_->openUrl->toString();
  // The URL and phase are copied now, while the call id and number are read when the step runs. Qt
  // drops the step if this object is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this, url, phase = phase_] {
        if (CrmPopOpenedKeys::instance().claim(callId_, number_.trimmed(), phase)) emit openPage(url);
      },
      Qt::QueuedConnection);
}

QString CallerContextState::crmSourceKey() const {
  if (!crm_) return {};
  if (crm_->source == u"contacts") return QStringLiteral("app.crm_pop.source_contacts");
  if (crm_->source == u"directory") return QStringLiteral("app.crm_pop.source_directory");
  return {};
}

QString CallerContextState::crmButtonUrl() const {
  if (!crm_) return {};
  // The button prefers the matched contact's own page; the page meant to open by itself is the
  // fallback.
  if (crm_->contactUrl) return crm_->contactUrl->toString();
  if (crm_->openUrl) return crm_->openUrl->toString();
  return {};
}

void CallerContextState::setJira(std::optional<JiraPop> next) {
  if (next == jira_) return;
  jira_ = std::move(next);
  // A request listed twice is shown once.
  const QList<JiraPopIssue> issues =
      platform::firstOfEachKey(jira_ ? jira_->issues : QList<JiraPopIssue>{}, &JiraPopIssue::key, 3);
  QList<JiraIssueRow> rows;
  for (const JiraPopIssue& issue : issues)
    rows.append({issue.key, issue.summary, issue.priority.value_or(QString()),
                 issue.slaState ? jiraSlaTextKey(*issue.slaState) : QString()});
  // At most three rows go in, while jiraIssueCount counts the full list: five requests give up to
  // three rows and a count of 5. The rows are set before jiraChanged, so its handlers find them in
  // place.
  jiraIssues_.setItems(std::move(rows));
  emit jiraChanged();
}

QVariantList CallerContextState::customerLastContacts() const {
  QVariantList rows;
  if (!customer_) return rows;
  for (const CustomerLastContact& contact : customer_->lastContacts)
    rows.append(
        QVariantMap{{QStringLiteral("isCall"), contact.isCall}, {QStringLiteral("date"), shortLocalDate(contact.at)}});
  return rows;
}

}  // namespace tarn::call
