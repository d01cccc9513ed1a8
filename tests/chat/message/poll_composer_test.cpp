// The poll composer's checks: which options count, and the first refusal of a form.
#include "app/chat/message/poll_composer.h"

#include <gtest/gtest.h>

namespace {

using namespace tarn::chat;

TEST(PollForm, OptionsAreTrimmedAndTheFirstRefusalWins) {
  const QString long101(101, u'x');
  // kept is what remains after trimming and dropping blanks, and it is expected for refused forms
  // too. An empty error means the form is accepted.
  struct Case {
    QString question;
    QStringList options;
    QStringList kept;
    const char* error;
  };
  // The rows with 100 and 101 characters mark the longest option allowed. "pIZZA " is a duplicate
  // because options are compared after trimming and without regard to case, yet it is kept in the
  // case it was typed in.
  const Case cases[] = {
      {"Lunch?", {" Noodles ", "Pizza"}, {"Noodles", "Pizza"}, ""},
      {"Lunch?", {"Noodles", "", "  ", " "}, {"Noodles"}, "app.chat_collab.poll_err_two"},
      {"Lunch?",
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"},
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"},
       "app.chat_collab.poll_err_ten"},
      {"Lunch?", {"Noodles", long101}, {"Noodles", long101}, "app.chat_collab.poll_err_long"},
      {"Lunch?", {QString(100, u'y'), "Pizza"}, {QString(100, u'y'), "Pizza"}, ""},
      {"Lunch?", {"Pizza", "pIZZA "}, {"Pizza", "pIZZA"}, "app.chat_collab.poll_err_same"},
      // Fewer than two goes before a long one; an empty question before any option error.
      {"Lunch?", {long101}, {long101}, "app.chat_collab.poll_err_two"},
      {"   ", {"Pizza", "pizza"}, {"Pizza", "pizza"}, "app.chat_collab.poll_err_question"},
  };
  for (const Case& c : cases) {
    // This check knows nothing of the question, so the last row still gets both its options back
    // while pollFormError stops at the blank question.
    const PollOptionsCheck check = validatePollOptions(c.options);
    EXPECT_EQ(check.options, c.kept) << c.options.join('|').toStdString();
    EXPECT_EQ(pollFormError(c.question, c.options), c.error) << c.options.join('|').toStdString();
  }
}

TEST(PollForm, TheComposerKeepsTwoToTenOptions) {
  PollComposerState composer;
  EXPECT_EQ(composer.options().size(), 2);
  EXPECT_FALSE(composer.canRemove());
  // removeOption itself holds the lower limit: called in spite of canRemove, it changes nothing.
  composer.removeOption(0);
  EXPECT_EQ(composer.options().size(), 2);
  for (int i = 0; i < 8; ++i) composer.addOption();
  EXPECT_EQ(composer.options().size(), 10);
  EXPECT_FALSE(composer.canAdd());
  // Two options and eight added make ten; addOption ignores the eleventh.
  composer.addOption();
  EXPECT_EQ(composer.options().size(), 10);
  // The text belongs to its option, not to its position: removing option 2 moves "Pizza" from 3 to
  // 2.
  composer.setOption(3, "Pizza");
  composer.removeOption(2);
  EXPECT_EQ(composer.options().at(2), "Pizza");
  // Create with a refused form stays open with its error and sends nothing (no room is set).
  composer.create();
  // The options would be refused too, with only one filled in, but the question is checked first.
  EXPECT_EQ(composer.errorKey(), "app.chat_collab.poll_err_question");
  EXPECT_FALSE(composer.busy());
  composer.reset();
  EXPECT_EQ(composer.options(), QStringList({QString(), QString()}));
  EXPECT_EQ(composer.errorKey(), "");
}

}  // namespace

#include "app/chat/message/location_sheet.h"

namespace {

TEST(TypedPlace, CoordinatesWithinTheGlobeReadBackWithFiveDecimals) {
  struct Case {
    const char* lat;
    const char* lon;
    std::optional<tarn::chat::TypedPlace> place;
  };
  // A decimal comma and blanks around the number are accepted. The limits, 90 and 180 either way,
  // are themselves valid. "inf" is refused although Qt can read it as a number.
  const Case cases[] = {
      {"47.123456", "8.5", tarn::chat::TypedPlace{47.123456, 8.5}},
      {" 47,5 ", "-8,25", tarn::chat::TypedPlace{47.5, -8.25}},
      {"90", "-180", tarn::chat::TypedPlace{90, -180}},
      {"90.0001", "0", std::nullopt},
      {"0", "180.5", std::nullopt},
      {"", "8", std::nullopt},
      {"north", "8", std::nullopt},
      {"inf", "8", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(tarn::chat::typedPlace(c.lat, c.lon), c.place) << c.lat << " " << c.lon;
  // Only the text is rounded, 47.123456 to 47.12346; the first case above keeps all six decimals.
  EXPECT_EQ(tarn::chat::placeCoordinatesText(47.123456, 8.5), "47.12346, 8.50000");
}

}  // namespace
