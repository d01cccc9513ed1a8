// The retention sheet's rules: which typed amounts stand for a period, how a loaded period opens
// the editor, and which text a refused save shows.
#include "app/chat/room/parts/retention_editor.h"

#include <gtest/gtest.h>

namespace {

using tarn::chat::ChatError;
using tarn::chat::MessageRetention;
using tarn::chat::RetentionFields;

// The bounds are in days even when the amount is typed in years, and a year counts as 365 days: 2
// years give 730, while 1 year gives 365 and misses a least of 400.
TEST(RetentionAmount, WholeNumbersWithinTheBoundsYearsAtMostTen) {
  struct Case {
    const char* text;
    bool years;
    qint64 minDays;
    qint64 maxDays;
    // Empty means the text is refused.
    std::optional<qint64> days;
  };
  // Zero is refused even where the least is 0, so a bound of 0 does not make it a period. 11 years
  // would be 4015 days, well under 100000, so that case can fail only on the ten-year limit.
  const Case cases[] = {
      {"30", false, 30, 3650, 30},
      {" 90 ", false, 30, 3650, 90},
      {"29", false, 30, 3650, std::nullopt},  // below the company's least
      {"3651", false, 30, 3650, std::nullopt},
      {"0", false, 0, 3650, std::nullopt},
      {"-5", false, 0, 3650, std::nullopt},
      {"1.5", false, 1, 3650, std::nullopt},
      {"", false, 1, 3650, std::nullopt},
      {"2", true, 30, 3650, 730},
      {"10", true, 30, 3650, 3650},
      {"11", true, 30, 100000, std::nullopt},  // more than ten years whatever the bound
      {"30", true, 30, 3650, std::nullopt},    // days switched to years keep the digits
      {"1", true, 400, 3650, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarn::chat::parseRetentionAmount(c.text, c.years, c.minDays, c.maxDays), c.days)
        << c.text << (c.years ? " years" : " days");
}

// 730 is 2 times 365 and opens as "2" in years; 400 leaves a remainder of 35 and stays in days.
TEST(RetentionAmount, ALoadedPeriodOpensInYearsOnlyForWholeYears) {
  struct Case {
    std::optional<qint64> retentionDays;
    // Filled by position below: the first flag is false only when there is no period, the second
    // is true only for years, and the text is the amount.
    RetentionFields fields;
  };
  const Case cases[] = {
      {730, {true, true, "2"}},  {365, {true, true, "1"}},           {400, {true, false, "400"}},
      {30, {true, false, "30"}}, {std::nullopt, {false, false, ""}},
  };
  for (const Case& c : cases) {
    MessageRetention r;
    r.retentionDays = c.retentionDays;
    // The -1 only marks a missing period in the failure message.
    EXPECT_EQ(tarn::chat::retentionFieldsOf(r), c.fields) << c.retentionDays.value_or(-1);
  }
}

TEST(RetentionAmount, SourcesAndRefusedSaves) {
  EXPECT_EQ(tarn::chat::retentionSourceKey("room"), "app.chat_ret.source_room");
  EXPECT_EQ(tarn::chat::retentionSourceKey("company"), "app.chat_ret.source_company");
  EXPECT_EQ(tarn::chat::retentionSourceKey("system"), "app.chat_ret.source_default");
  struct Case {
    const char* code;
    bool outdated;
    const char* key;
  };
  // Several codes share one text, and an unknown or missing code falls back to the general save
  // error.
  const Case cases[] = {
      {"VELK-CHAT-RETENTION-OUT-OF-POLICY", false, "app.chat_ret.err_out_of_policy"},
      {"VELK-CHAT-RETENTION-INVALID", false, "app.chat_ret.err_out_of_policy"},
      {"VELK-CHAT-RETENTION-LOCKED", false, "app.chat_ret.err_locked"},
      {"VELK-CHAT-NOT-ROOM-ADMIN", false, "app.chat_ret.err_locked"},
      {"VELK-CHAT-RETENTION-LOCKED", true, "app.pbxupdate.needed"},  // a server too old comes first
      {"VELK-SOMETHING-ELSE", false, "app.chat_ret.err_save"},
      {"", false, "app.chat_ret.err_save"},
  };
  for (const Case& c : cases) {
    ChatError e;
    // For the empty string the code keeps its default, so the last case stands for an error that
    // carries no code.
    if (*c.code) e.code = QString::fromLatin1(c.code);
    e.outdated = c.outdated;
    EXPECT_EQ(tarn::chat::retentionSaveErrorKey(e), c.key) << c.code;
  }
}

}  // namespace
