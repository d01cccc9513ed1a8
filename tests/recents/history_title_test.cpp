// Which history titles are numbers (one line, scaled to fit) and which are names (wrapped).
#include "app/recents/calls_hub.h"

#include <gtest/gtest.h>

using tarn::recents::historyTitleIsNumber;

TEST(HistoryTitle, NumbersAreToldFromNames) {
  const struct {
    const char* title;
    bool number;
  } cases[] = {
      {"+49 (30) 123-45", true},
      {"12.34.56", true},
      {"0041 44 000 20 20", true},
      {"204", true},
      {"Room 5", false},
      {"+", false},
      {"1a", false},
      {"", false},
      {"(030) 1234", false},  // a bracket may not come first
      {"+41 79 000\n50 50", false},
  };
  for (const auto& c : cases) EXPECT_EQ(historyTitleIsNumber(QString::fromUtf8(c.title)), c.number) << c.title;
}
