// The e-mail sheet's rules: which addresses pass, when the form may be sent, and the Gmail
// link's state.
#include "app/chat/hub/email_sheet.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using namespace tarn::chat::hub;

// Each row passes through one shared check, and a failing row prints its address. The accepted
// rows allow dots and a plus tag before the at sign, and hyphens or a digit in the domain. The
// rejected rows cover a domain without a dot, a doubled at sign, a missing local part, an
// underscore in the domain, brackets, quotes, and a dot at either end of the domain.
TEST(EmailSheet, AddressesHaveALocalPartAnAtAndADottedDomain) {
  const struct {
    const char* address;
    bool valid;
  } cases[] = {
      {"ann@example.com", true},
      {"a.b+tag@mail.example.co.uk", true},
      {"x@a-b.c1", true},
      {"ann@example", false},
      {"ann@@example.com", false},
      {"@example.com", false},
      {"ann@exa_mple.com", false},
      {"<ann@example.com>", false},
      {"\"ann\"@example.com", false},
      {"ann(x)@example.com", false},
      {"ann@example.com.", false},
      {"ann@.example.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isEmailAddress(QString::fromLatin1(c.address)), c.valid) << c.address;
}

TEST(EmailSheet, TheFormNeedsAToAtMostTenAddressesEveryOneValidAndASubject) {
  // Holds seven addresses, not ten: the limit counts To and Cc together, so three in Cc make ten
  // and pass, and four make eleven and fail.
  const QString ten = QStringLiteral("a1@x.io a2@x.io a3@x.io a4@x.io a5@x.io a6@x.io a7@x.io");
  const struct {
    const char* what;
    QString to;
    QString cc;
    QString subject;
    bool valid;
  } cases[] = {
      {"three by semicolon and comma", "a@x.io;b@x.io, c@x.io", "", "Hi", true},
      {"no to", "", "a@x.io", "Hi", false},
      {"only separators", " ,; ", "", "Hi", false},
      {"ten together", ten, "b1@x.io,b2@x.io,b3@x.io", "Hi", true},
      {"eleven together", ten, "b1@x.io,b2@x.io,b3@x.io,b4@x.io", "Hi", false},
      {"blank subject", "a@x.io", "", "   ", false},
      {"domain without a dot", "a@x", "", "Hi", false},
      {"address split by a space", "ann @x.io", "", "Hi", false},
      {"bad cc", "a@x.io", "nobody", "Hi", false},
  };
  // A space separates addresses too, so "ann @x.io" is read as "ann" and "@x.io", neither of them
  // valid.
  for (const auto& c : cases) EXPECT_EQ(emailFormValid(c.to, c.cc, c.subject), c.valid) << c.what;
}

TEST(EmailSheet, TheGmailLinkIsUsableOnlyWhenConnectedWithGmailAndNoReconnect) {
  // No status yet is its own answer, apart from a status that rules Gmail out.
  EXPECT_EQ(gmailLinkState(std::nullopt), "undecided");
  GoogleIntegrationStatus s;
  s.available = s.connected = s.gmail = true;
  EXPECT_EQ(gmailLinkState(s), "usable");
  // Both copies start from the usable status and change a single flag, so that flag alone explains
  // the new answer.
  GoogleIntegrationStatus noGmail = s;
  noGmail.gmail = false;
  EXPECT_EQ(gmailLinkState(noGmail), "unusable");
  GoogleIntegrationStatus reconnect = s;
  reconnect.needsReconnect = true;
  EXPECT_EQ(gmailLinkState(reconnect), "unusable");
}
