/*
 * Checks the text functions that turn links, pasted text and typed characters into something the
 * dialer accepts. The parsers answer nullopt for what they refuse, while the field formatters
 * return a corrected value, caret included. Most cases are tables of an input and its wanted
 * result.
 */
#include "app/core/history/dial_text.h"

#include <gtest/gtest.h>

using namespace tarn::recents;

TEST(ParseDialUri, Table) {
  // Percent escapes are decoded before the characters are checked: %2B gives the plus, and %0A
  // gives a line break that refuses the link. For SIP links only the part before the @ counts,
  // with its dots removed.
  struct Case {
    const char* uri;
    std::optional<QString> want;
  } cases[] = {
      {"tel:+1-555-0100", QStringLiteral("+15550100")},
      {"callto://200", QStringLiteral("200")},
      {"sips:alice.smith@pbx.example.com", QStringLiteral("alicesmith")},
      {"SIP:bob@pbx:5061;transport=ws", QStringLiteral("bob")},
      {"tel:%2B49%2030%20123?x=1", QStringLiteral("+4930123")},
      {"tel:12%G4", std::nullopt},  // malformed escape
      {"tel:v\n", std::nullopt},    // a line break never reaches the dialer
      {"sip:200%0A@pbx", std::nullopt},
      {"mailto:someone@example.com", std::nullopt},
      {"tel:123456789012345678901234567890123", std::nullopt},  // 33 characters
      {"tel:", std::nullopt},
      {"--autostart", std::nullopt},
      {"velk://signin", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDialUri(QString::fromUtf8(c.uri)), c.want) << c.uri;
}

TEST(CleanPastedNumber, Table) {
  // A bracketed zero after the country code is dropped, so +44 (0) 20 becomes +4420. Text after
  // the number may be cut, as ext. 12, but text before it refuses the paste.
  struct Case {
    const char* text;
    std::optional<QString> want;
  } cases[] = {
      {"tel:+49%2030%20123456;ext=7", QStringLiteral("+4930123456")},
      {"+44 (0) 20 7946 0000", QStringLiteral("+442079460000")},
      {"\xEF\xBC\x90\xEF\xBC\x91\xE3\x80\x80\xEF\xBC\x92",
       QStringLiteral("012")},  // full-width digits, ideographic space
      {"555 0100\n556 0100", std::nullopt},
      {"Call 555 0100", std::nullopt},
      {"555 0100 ext. 12", QStringLiteral("5550100")},
      {"**", std::nullopt},
      {"555\xE2\x80\x91"
       "0100",
       QStringLiteral("5550100")},  // non-breaking hyphen
      {"123456789012345678901234567890123", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanPastedNumber(QString::fromUtf8(c.text)), c.want) << c.text;
  EXPECT_EQ(cleanPastedNumber(QString(201, u'1')), std::nullopt);
  EXPECT_EQ(cleanPastedNumber(std::nullopt), std::nullopt);
}

TEST(DialStringFormat, KeepsDialCharactersAndTheCaret) {
  const FieldValue typed{QStringLiteral("12a3"), 3, 3};
  const FieldValue out = dialStringFormat({}, typed);
  EXPECT_EQ(out.text, "123");
  EXPECT_EQ(out.selectionStart, 2);  // after "2", the last kept character before the caret
  const FieldValue clean{QStringLiteral("+1*#"), 4, 4};
  EXPECT_EQ(dialStringFormat({}, clean).text, clean.text);
  // A position of -1 counts as the end of the text, which is 3 once only 555 is left.
  EXPECT_EQ(dialStringFormat({}, FieldValue{QStringLiteral("(55) 5"), -1, -1}).selectionStart, 3);
}

TEST(T9Digits, NamesToKeypadDigits) {
  EXPECT_EQ(t9Digits(QStringLiteral("Zoë")), "963");
  EXPECT_EQ(t9Digits(QStringLiteral("Jean-Luc")), "5326582");
  EXPECT_EQ(foldAccents(QStringLiteral("ÉCOLE")), "ecole");
}

TEST(OnboardingCodeFormat, UpperCasesCodesButNotLinks) {
  EXPECT_EQ(onboardingCodeFormat({}, FieldValue{QStringLiteral("ab12")}, QStringLiteral("velkx_")).text, "AB12");
  EXPECT_EQ(onboardingCodeFormat({}, FieldValue{QStringLiteral("velk://onboard?x")}, QStringLiteral("velkx_")).text,
            "velk://onboard?x");
  // The prefix is compared without regard to case, and the text then keeps the case it was typed
  // in.
  EXPECT_EQ(onboardingCodeFormat({}, FieldValue{QStringLiteral("VelkX_abc")}, QStringLiteral("velkx_")).text,
            "VelkX_abc");
}
