// Jira issues from calls and voicemails: the reply read as an outcome, its text, and when the
// action is offered.
#include "app/recents/public/jira_issues.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::recents;

TEST(JiraIssues, TheReplyBecomesOneOfSixOutcomes) {
  struct Case {
    int status;
    const char* body;
    bool created;
    const char* key;
    const char* textKey;
  } cases[] = {
      {201, R"({"issue_key": "SUP-1", "issue_url": "https://j/SUP-1", "outcome": "created"})", true, "SUP-1",
       "app.jira_issue.created"},
      {201, R"({"issue_key": "SUP-1", "issue_url": "https://j/SUP-1", "outcome": "existing"})", true, "SUP-1",
       "app.jira_issue.existing"},
      {200, R"({"issue_key": "SUP-2", "issue_url": "https://j", "outcome": "linked"})", true, "SUP-2",
       "app.jira_issue.existing"},
      // A link that is not text (or missing) is no issue.
      {200, R"({"issue_key": "SUP-3", "issue_url": null, "outcome": "created"})", false, "", "app.jira_issue.failed"},
      {201, R"({"issue_key": "SUP-3", "outcome": "created"})", false, "", "app.jira_issue.failed"},
      {409, R"({"code": "VELK-JIRA-NOT-CONNECTED"})", false, "", "app.jira_issue.not_connected"},
      {403, R"({"title": "Forbidden"})", false, "", "app.jira_issue.forbidden"},
      // The code wins over the status.
      {403, R"({"code": "VELK-JIRA-SOURCE-NOT-FOUND"})", false, "", "app.jira_issue.not_found"},
      {500, R"({"code": "VELK-INTERNAL"})", false, "", "app.jira_issue.failed"},
      {502, "", false, "", "app.jira_issue.failed"},
  };
  for (const Case& c : cases) {
    const QJsonDocument doc = QJsonDocument::fromJson(c.body);
    const QJsonValue body = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
    const JiraIssueResult r = jiraIssueResultOf(c.status, body);
    EXPECT_EQ(r.created, c.created) << c.status << c.body;
    EXPECT_EQ(r.issueKey, QString::fromUtf8(c.key)) << c.body;
    EXPECT_EQ(jiraIssueTextKey(r), QString::fromUtf8(c.textKey)) << c.status << c.body;
  }
}

TEST(JiraIssues, OfferedWithTheCompanyWideScopeAndJiraAmongTheTaskSystems) {
  EXPECT_TRUE(jiraIssuesAvailable(true, {QStringLiteral("crm"), QStringLiteral("jira")}));
  EXPECT_FALSE(jiraIssuesAvailable(false, {QStringLiteral("jira")}));  // a department-limited scope counts as none
  EXPECT_FALSE(jiraIssuesAvailable(true, {QStringLiteral("crm")}));
  EXPECT_FALSE(jiraIssuesAvailable(true, {}));  // while the list loads
}
