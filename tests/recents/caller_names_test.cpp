/*
 * Checks the index that finds a caller's name from a phone number: contacts are built into an
 * index, a number is looked up in it, and two indexes are merged. The index files its entries
 * under the last seven digits, and a lookup then compares the full digits, so that notation does
 * not matter but a different area code does.
 */
#include "app/core/history/caller_names.h"

#include <gtest/gtest.h>

using namespace tarn::recents;

TEST(CallerNames, LookupByDigitsAndByTheLastSeven) {
  const CallerNameIndex index = buildNameByNumberIndex({{"+41 79 000 40 40", "Pat Plumber"},
                                                        {"204", "Desk"},
                                                        {"12", "Too short"},
                                                        {"+44 20 7946 0000", "  "},
                                                        {"030 1234567", "Berlin office"}});
  struct Case {
    const char* number;
    const char* name;
  } cases[] = {
      {"+41790004040", "Pat Plumber"},  // same digits
      {"790004040", "Pat Plumber"},     // one ends with the other
      {"(204)", "Desk"},
      {"2040", ""},
      {"12", ""},
      {"+442079460000", ""},  // nameless entries are left out
      {"0301234567", "Berlin office"},
      {"+49301234567", ""},    // a trunk 0 is not a country code
      {"+49 40 1234567", ""},  // same last seven, neither ends with the other
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lookupNameByNumber(index, QString::fromUtf8(c.number)), QString::fromUtf8(c.name)) << c.number;
}

TEST(CallerNames, TheFirstIndexWinsAMerge) {
  const CallerNameIndex personal = buildNameByNumberIndex({{"+41790004040", "Personal name"}});
  const CallerNameIndex other =
      buildNameByNumberIndex({{"+41790004040", "Other name"}, {"0790004040", "Short form"}, {"555", "Only other"}});
  const CallerNameIndex merged = mergeNameIndexes(personal, other);
  EXPECT_EQ(lookupNameByNumber(merged, "+41790004040"), QStringLiteral("Personal name"));
  EXPECT_EQ(lookupNameByNumber(merged, "555"), QStringLiteral("Only other"));
  // Both +41790004040 and 0790004040 end in 0004040 and so share this group. It holds the personal
  // entry and the short form; the second +41790004040 is dropped with its name.
  EXPECT_EQ(merged.value("0004040").size(), 2);  // the same digits are not added twice
  EXPECT_EQ(mergeNameIndexes(personal, {}), personal);
  EXPECT_EQ(mergeNameIndexes({}, other), other);
}
