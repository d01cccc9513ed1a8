#pragma once
// The caller-context block of the ringing panel and the call screen as one QML object: set the
// call's number, direction, phase ("ring" or "answer") and id; it follows the three lookups and
// says what to show. While a lookup runs, after a failure and when it finds nothing, its part is
// not shown. When the CRM asks for its page to open by itself, openPage is emitted once per key
// (call id or number, and phase) in this run.
// Threading: event loop only.

#include "app/call/context/caller_context.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <QtQml/qqmlregistration.h>

namespace tarn::call {

// One of the service desk's open requests the pop lists.
struct JiraIssueRow {
  QString key;
  QString summary;
  QString priority;  // "" when none
  QString slaKey;    // the SLA's text key, "" when no SLA
  bool operator==(const JiraIssueRow&) const = default;
};

class CallerContextState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString number READ number WRITE setNumber NOTIFY inputChanged)
  Q_PROPERTY(bool outbound READ outbound WRITE setOutbound NOTIFY inputChanged)
  Q_PROPERTY(QString phase READ phase WRITE setPhase NOTIFY inputChanged)
  Q_PROPERTY(QString callId READ callId WRITE setCallId NOTIFY inputChanged)

  Q_PROPERTY(bool crmShown READ crmShown NOTIFY crmChanged)
  Q_PROPERTY(QString crmName READ crmName NOTIFY crmChanged)
  Q_PROPERTY(QString crmCompany READ crmCompany NOTIFY crmChanged)
  // A text key for the two sources the app names, else empty (crmSource is shown as received).
  Q_PROPERTY(QString crmSourceKey READ crmSourceKey NOTIFY crmChanged)
  Q_PROPERTY(QString crmSource READ crmSource NOTIFY crmChanged)
  Q_PROPERTY(QString crmButtonUrl READ crmButtonUrl NOTIFY crmChanged)

  Q_PROPERTY(bool jiraShown READ jiraShown NOTIFY jiraChanged)
  Q_PROPERTY(QString jiraCustomer READ jiraCustomer NOTIFY jiraChanged)
  Q_PROPERTY(QStringList jiraOrganizations READ jiraOrganizations NOTIFY jiraChanged)
  Q_PROPERTY(int jiraIssueCount READ jiraIssueCount NOTIFY jiraChanged)
  // The first three (roles key, summary, priority, slaKey).
  Q_PROPERTY(QAbstractListModel* jiraIssues READ jiraIssuesModel CONSTANT)

  Q_PROPERTY(bool customerShown READ customerShown NOTIFY customerChanged)
  Q_PROPERTY(QString customerSummary READ customerSummary NOTIFY customerChanged)
  Q_PROPERTY(bool customerNegative READ customerNegative NOTIFY customerChanged)
  Q_PROPERTY(QStringList customerOpenItems READ customerOpenItems NOTIFY customerChanged)
  Q_PROPERTY(QString customerOpenItemsLine READ customerOpenItemsLine NOTIFY customerChanged)
  // {isCall, date} of the last three contacts.
  Q_PROPERTY(QVariantList customerLastContacts READ customerLastContacts NOTIFY customerChanged)

 public:
  explicit CallerContextState(QObject* parent = nullptr);

  QString number() const { return number_; }
  bool outbound() const { return outbound_; }
  QString phase() const { return phase_; }
  QString callId() const { return callId_; }
  void setNumber(const QString& v);
  void setOutbound(bool v);
  void setPhase(const QString& v);
  void setCallId(const QString& v);

  bool crmShown() const { return crm_.has_value(); }
  QString crmName() const { return crm_ ? crm_->name : QString(); }
  QString crmCompany() const { return crm_ ? crm_->company : QString(); }
  QString crmSourceKey() const;
  QString crmSource() const { return crm_ ? crm_->source : QString(); }
  QString crmButtonUrl() const;

  bool jiraShown() const { return jira_.has_value(); }
  QString jiraCustomer() const { return jira_ ? jira_->customerName : QString(); }
  QStringList jiraOrganizations() const { return jira_ ? jira_->organizations : QStringList(); }
  int jiraIssueCount() const { return jira_ ? static_cast<int>(jira_->issues.size()) : 0; }
  const QList<JiraIssueRow>& jiraIssues() const { return jiraIssues_.items(); }
  QAbstractListModel* jiraIssuesModel() { return &jiraIssues_; }

  bool customerShown() const { return customer_.has_value(); }
  QString customerSummary() const { return customer_ ? customer_->summary.value_or(QString()) : QString(); }
  bool customerNegative() const { return customer_ && customer_->negative; }
  QStringList customerOpenItems() const { return customer_ ? customer_->openItems : QStringList(); }
  QString customerOpenItemsLine() const { return customerOpenItems().join(QStringLiteral("; ")); }
  QVariantList customerLastContacts() const;

 signals:
  void inputChanged();
  void crmChanged();
  void jiraChanged();
  void customerChanged();
  // Open this page in the browser after the frame is drawn.
  void openPage(const QString& url);

 private:
  void restart();
  void showCrm(const platform::AsyncValue<std::optional<CrmPop>>& value);
  void maybeOpenCrm();
  void setJira(std::optional<JiraPop> next);

  QString number_;
  bool outbound_ = false;
  QString phase_ = QStringLiteral("ring");
  QString callId_;
  bool restartQueued_ = false;
  std::optional<CrmPop> crm_;
  std::optional<JiraPop> jira_;
  platform::KeyedListModel<JiraIssueRow> jiraIssues_;
  std::optional<CustomerPanelData> customer_;
  platform::Subscription crmWatch_;
  platform::Subscription jiraWatch_;
  platform::Subscription customerWatch_;
};

}  // namespace tarn::call
