// The task dialog's answer: what goes to the server for each provider, and how providers read.
#include "app/chat/room/parts/task_dialog.h"

#include <gtest/gtest.h>

namespace {

using tarn::chat::NewTaskInput;

// Each row is compared as a whole NewTaskInput, so provider, title and contact are checked
// together. For "crm" an empty contact still goes, as an empty string, while other providers get
// nullopt even when one was typed: "jira" drops "0445550101". The id is matched by case, so "CRM"
// loses its contact too.
TEST(TaskInput, TitleAndContactAreTrimmedAndTheContactGoesOnlyWithTheCrm) {
  struct Case {
    const char* provider;
    const char* title;
    const char* contact;
    NewTaskInput input;
  };
  const Case cases[] = {
      {"crm", "  Call back ", " +41 44 555 01 01 ", {"crm", "Call back", QStringLiteral("+41 44 555 01 01")}},
      {"crm", "", "", {"crm", "", QString()}},
      {"jira", " Fix the door ", "0445550101", {"jira", "Fix the door", std::nullopt}},
      {"helpdesk", "   ", "", {"helpdesk", "", std::nullopt}},
      {"CRM", "x", "1", {"CRM", "x", std::nullopt}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarn::chat::newTaskInput(c.provider, c.title, c.contact), c.input) << c.provider << "|" << c.title;
}

// The match is exact: "Jira" gets the same outside name as "servicenow", not the one of "jira".
TEST(TaskInput, KnownProvidersHaveTheirOwnNameOthersTheOutsideOne) {
  EXPECT_EQ(tarn::chat::taskProviderLabelKey("jira"), "app.chat_collab.task_jira");
  EXPECT_EQ(tarn::chat::taskProviderLabelKey("helpdesk"), "app.chat_collab.task_helpdesk");
  EXPECT_EQ(tarn::chat::taskProviderLabelKey("crm"), "app.chat_collab.task_crm");
  EXPECT_EQ(tarn::chat::taskProviderLabelKey("Jira"), "app.chat_collab.task_other");
  EXPECT_EQ(tarn::chat::taskProviderLabelKey("servicenow"), "app.chat_collab.task_other");
}

}  // namespace
