// Dial targets and the note of an incoming INVITE.
#include "app/sip/dialog/dial_target.h"
#include "app/sip/message/sip_message.h"
#include "tests/sip/sip_test_print.h"

#include <gtest/gtest.h>

using namespace tarn::sip;

TEST(DialTarget, Normalised) {
  struct Case {
    const char* in;
    const char* out;  // null: refused
  };
  for (const Case& c :
       {Case{"sip:bob@example.test", "sip:bob@example.test"}, Case{" sips:bob@[::1]:5061 ", "sips:bob@[::1]:5061"},
        Case{"bob@other.test", "sip:bob@other.test"}, Case{"+49 30", nullptr}, Case{"+4930*1#", "sip:+4930*1#@d.test"},
        Case{"tel:+4930", nullptr}, Case{"bob@", nullptr}, Case{"sip:bob@host;transport=ws", nullptr},
        Case{"", nullptr}}) {
    if (c.out) {
      EXPECT_EQ(normalizeTarget(QString::fromLatin1(c.in), QStringLiteral("d.test")), QString::fromLatin1(c.out))
          << c.in;
    } else {
      EXPECT_THROW(normalizeTarget(QString::fromLatin1(c.in), QStringLiteral("d.test")), SipFormatError) << c.in;
    }
  }
  EXPECT_THROW(normalizeTarget(QString(65, u'1'), QStringLiteral("d.test")), SipFormatError);
}

TEST(DialTarget, CallNote) {
  struct Case {
    std::optional<QString> in;
    std::optional<QString> out;
  };
  const QList<Case> cases = {
      {std::nullopt, std::nullopt},
      {QStringLiteral("  "), std::nullopt},
      {QStringLiteral("Hello%20there"), QStringLiteral("Hello there")},
      {QStringLiteral("a+b"), QStringLiteral("a+b")},
      {QStringLiteral("%E2%82%AC%205"), QStringLiteral("\u20ac 5")},
      {QStringLiteral("bad%zz"), std::nullopt},
      {QStringLiteral("cut%2"), std::nullopt},
      {QStringLiteral("%FF%FE"), std::nullopt},
      {QStringLiteral("%0A%0D"), std::nullopt},
      {QStringLiteral("line%0A%09%7Fnext%00"), QStringLiteral("line next")},
      {QStringLiteral("%01%02%1F"), std::nullopt},
      {QStringLiteral("Call%20back%0A%0Dplease"), QStringLiteral("Call back please")},
      {QStringLiteral("C1%C2%85%C2%9Fcontrols"), QStringLiteral("C1 controls")},
      {QString(310, u'x'), QString(300, u'x')},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decodeCallNote(c.in), c.out) << c.in.value_or(QStringLiteral("<none>")).toStdString();
  // Counted in code points: a character outside the BMP counts once.
  QString emoji;
  for (int i = 0; i < 301; ++i) emoji += QString::fromUcs4(U"\U0001F600", 1);
  const auto cut = decodeCallNote(emoji);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->toUcs4().size(), 300);
}
