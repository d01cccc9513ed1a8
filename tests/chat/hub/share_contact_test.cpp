// A colleague as a contact card: the card's fields, the colleagues offered for a query, and the
// key that keeps one card's client id.
#include "app/chat/hub/share_contact.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using namespace tarn::chat::hub;

namespace {

contacts::DirectoryEntry colleague(const QString& id, const QString& name, const QString& extension,
                                   std::optional<QString> mobile = std::nullopt) {
  contacts::DirectoryEntry e;
  e.userId = id;
  e.name = name;
  e.extension = extension;
  e.mobile = std::move(mobile);
  return e;
}

}  // namespace

TEST(ShareContact, ACardCarriesTheColleaguesNameExtensionMobileAndId) {
  struct Case {
    const char* what;
    contacts::DirectoryEntry from;
    std::optional<QString> extension, phone;
  };
  const Case cases[] = {
      {"everything", colleague("u-ann", "Ann Lee", "201", QStringLiteral("+41 79 555 01 01")), "201",
       "+41 79 555 01 01"},
      {"no mobile", colleague("u-bob", "Bob Roe", "202"), "202", std::nullopt},
      {"an empty mobile", colleague("u-bob", "Bob Roe", "202", QString()), "202", std::nullopt},
      {"an empty extension", colleague("u-cy", "Cy", "", QStringLiteral("+1 555")), std::nullopt, "+1 555"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChatCardContact card = colleagueContactCard(c.from);
    EXPECT_EQ(card.name, c.from.name);
    EXPECT_EQ(card.userId, c.from.userId);
    EXPECT_EQ(card.extension, c.extension);
    EXPECT_EQ(card.phone, c.phone);
    EXPECT_FALSE(card.email.has_value());
  }
  ChatCardContact card = colleagueContactCard(colleague("u-ann", "Ann Lee", "201", QStringLiteral("+41 79")));
  EXPECT_EQ(contactCardKey(card), QStringLiteral("contact|u-ann|+41 79|Ann Lee"));
  card.userId.reset();
  card.phone.reset();
  EXPECT_EQ(contactCardKey(card), QStringLiteral("contact|||Ann Lee"));
}

TEST(ShareContact, TheSignedInUserIsNotOfferedAndTheQueryMatchesNameOrExtension) {
  const QList<contacts::DirectoryEntry> all{colleague("u-demo", "Demo User", "200"),
                                            colleague("u-ann", "Ann Lee", "201"), colleague("u-bob", "Bob Roe", "312")};
  const auto ids = [&](const QString& query) {
    QStringList out;
    for (const contacts::DirectoryEntry& e : shareableColleagues(all, QStringLiteral("u-demo"), query))
      out.append(e.userId);
    return out;
  };
  EXPECT_EQ(ids(""), (QStringList{"u-ann", "u-bob"}));
  EXPECT_EQ(ids("   "), (QStringList{"u-ann", "u-bob"}));
  EXPECT_EQ(ids(" ann "), QStringList{"u-ann"});
  EXPECT_EQ(ids("LEE"), QStringList{"u-ann"});
  EXPECT_EQ(ids("31"), QStringList{"u-bob"});
  EXPECT_EQ(ids("demo"), QStringList{});
  EXPECT_EQ(ids("zed"), QStringList{});
}
