#include "app/recents/public/jira_issues.h"

#include "app/chat/public/chat_collab_service.h"
#include "app/core/state/permission_state.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonObject>

#include <optional>

namespace tarn::recents {

JiraIssueResult jiraIssueResultOf(int status, const QJsonValue& body) {
  const QJsonObject o = body.toObject();
  if ((status == 200 || status == 201) && body.isObject() && o.value(QStringLiteral("issue_key")).isString() &&
      o.value(QStringLiteral("issue_url")).isString() && o.value(QStringLiteral("outcome")).isString())
    return {true, o.value(QStringLiteral("outcome")).toString(), o.value(QStringLiteral("issue_key")).toString(), {}};
  const QString code = o.value(QStringLiteral("code")).toString();
  if (code == u"VELK-JIRA-NOT-CONNECTED") return {false, {}, {}, QStringLiteral("not_connected")};
  if (code == u"VELK-JIRA-SOURCE-NOT-FOUND") return {false, {}, {}, QStringLiteral("not_found")};
  return {false, {}, {}, status == 403 ? QStringLiteral("forbidden") : QStringLiteral("failed")};
}

QString jiraIssueTextKey(const JiraIssueResult& r) {
  if (r.created)
    return r.outcome == u"created" ? QStringLiteral("app.jira_issue.created")
                                   : QStringLiteral("app.jira_issue.existing");
  if (r.reason == u"not_connected" || r.reason == u"not_found" || r.reason == u"forbidden")
    return QStringLiteral("app.jira_issue.") + r.reason;
  return QStringLiteral("app.jira_issue.failed");
}

bool jiraIssuesAvailable(bool companyWideScope, const QList<QString>& taskProviders) {
  return companyWideScope && taskProviders.contains(QStringLiteral("jira"));
}

const platform::Provider<bool> jiraIssuesAvailableProvider(
    QStringLiteral("jiraIssuesAvailableProvider"), [](platform::Ref& ref) {
      if (!ref.watch(types::permissionsProvider).hasCompanyWide(QStringLiteral("jira:issues"))) return false;
      return jiraIssuesAvailable(true, ref.watch(chat::taskProvidersProvider).valueOr({}));
    });

QCoro::Task<JiraIssueResult> JiraIssuesApi::create(QString source, QString id) const {
  platform::RequestOptions request =
      compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("integrations/jira/issues")), {},
              platform::RequestBody(QJsonObject{{QStringLiteral("source"), source}, {QStringLiteral("id"), id}}));
  // Every status counts: a refusal's body says why.
  std::optional<platform::Response> reply;
  try {
    QCoro::Task<platform::Response> sending = send(std::move(request));
    reply = co_await std::move(sending);
  } catch (const platform::HttpException& e) {
    if (e.response) reply = *e.response;
  }
  if (!reply) co_return JiraIssueResult{false, {}, {}, QStringLiteral("failed")};
  co_return jiraIssueResultOf(reply->statusCode, reply->data);
}

}  // namespace tarn::recents
