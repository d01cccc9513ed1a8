#pragma once
// Jira issues made from a call, a voicemail or a team-inbox conversation
// (/api/v1/integrations/jira/issues): the request, its reply read as one of six outcomes, and
// the text each outcome shows. The action is offered only while jiraIssuesAvailableProvider holds.
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

namespace tarn::recents {

struct JiraIssueResult {
  bool created = false;
  QString outcome;   // the server's, for a created issue ("created", "existing", …)
  QString issueKey;  // for a created issue
  QString reason;    // otherwise: "not_connected", "not_found", "forbidden" or "failed"
  bool operator==(const JiraIssueResult&) const = default;
};

// The reply of an issue request: a 200 or 201 object with the key, the link and the outcome is
// an issue; else the server's code, then 403, say why not.
JiraIssueResult jiraIssueResultOf(int status, const QJsonValue& body);
QString jiraIssueTextKey(const JiraIssueResult& result);
// The user holds "jira:issues" for the whole company and the company's task systems hold Jira.
bool jiraIssuesAvailable(bool companyWideScope, const QList<QString>& taskProviders);
// jiraIssuesAvailable over the permission state and the company's task systems, which are read
// only for a user who holds the scope (a failed read is an empty list).
extern const platform::Provider<bool> jiraIssuesAvailableProvider;

class JiraIssuesApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // `source` is "call", "voicemail" or "chat" (a team-inbox conversation). No reply at all is "failed"; every status is
  // read.
  QCoro::Task<JiraIssueResult> create(QString source, QString id) const;
};

}  // namespace tarn::recents
