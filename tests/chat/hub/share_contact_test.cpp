// A colleague or an address-book entry as a contact card: the card's fields, the people offered
// for a query, and the key that keeps one card's client id.
#include "app/chat/hub/share_contact.h"
#include "app/chat/hub/colleagues_except_me.h"
#include "app/core/directory/colleague_directory.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using namespace tarn::chat::hub;

namespace {

// Fills in four fields of a directory entry and leaves the rest at their defaults. Without a
// mobile the field is nullopt, which the card cases below keep apart from a mobile that is present
// but empty.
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

// Runs each entry through colleagueContactCard and checks every field of the card, then checks the
// key that contactCardKey builds from such a card.
TEST(ShareContact, ACardCarriesTheColleaguesNameExtensionMobileAndId) {
  struct Case {
    const char* what;
    contacts::DirectoryEntry from;
    // The values expected on the card. An empty string in the entry must turn into an absent
    // field, not an empty one: mobile QString() and extension "" both become nullopt.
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
  // The key joins the word contact, the user id, the phone and the name with bars. The card's
  // extension, 201, is not part of it.
  EXPECT_EQ(contactCardKey(card), QStringLiteral("contact|u-ann|+41 79|Ann Lee"));
  card.userId.reset();
  card.phone.reset();
  // Absent fields keep their place between the bars, so a card with only a name still has a key of
  // four parts.
  EXPECT_EQ(contactCardKey(card), QStringLiteral("contact|||Ann Lee"));
}

// Removes the user with colleaguesExcept first and searches what is left with shareableColleagues,
// the two steps in the order the expectations rely on.
TEST(ShareContact, TheSignedInUserIsNotOfferedAndTheQueryMatchesNameOrExtension) {
  const QList<contacts::DirectoryEntry> all{colleague("u-demo", "Demo User", "200"),
                                            colleague("u-ann", "Ann Lee", "201"), colleague("u-bob", "Bob Roe", "312")};
  contacts::ColleagueDirectoryState directory;
  directory.loading = false;
  directory.entries = all;
  const QList<contacts::DirectoryEntry> offered = colleaguesExcept(directory, QStringLiteral("u-demo")).people;
  const auto ids = [&](const QString& query) {
    QStringList out;
    for (const contacts::DirectoryEntry& e : shareableColleagues(offered, query)) out.append(e.userId);
    return out;
  };
  // An empty query and one of blanks both list everybody offered, in the order of the directory.
  EXPECT_EQ(ids(""), (QStringList{"u-ann", "u-bob"}));
  EXPECT_EQ(ids("   "), (QStringList{"u-ann", "u-bob"}));
  // The blanks around the query are dropped before matching; the next check shows that case does
  // not matter either.
  EXPECT_EQ(ids(" ann "), QStringList{"u-ann"});
  EXPECT_EQ(ids("LEE"), QStringList{"u-ann"});
  // Part of an extension is enough: 31 is the start of Bob's 312, and no other extension here
  // contains it.
  EXPECT_EQ(ids("31"), QStringList{"u-bob"});
  // Demo User would match this query, but that entry was taken out before the search.
  EXPECT_EQ(ids("demo"), QStringList{});
  EXPECT_EQ(ids("zed"), QStringList{});
}

// Checks the card made from a single address-book entry first, then which entries of a small book
// are offered for a query.
TEST(ShareContact, AnAddressBookEntrysCardPrefersTheMobileAndIsNamedByWhatItHas) {
  const auto entry = [](QString name, QString phone, QString mobile, QString email) {
    contacts::BookContact c;
    c.book = contacts::ContactBook::device;
    // An entry with an empty name gets the id x, so that its id is never empty.
    c.id = name.isEmpty() ? QStringLiteral("x") : name;
    c.displayName = name;
    c.phone = phone;
    c.mobile = mobile;
    c.email = email;
    return c;
  };
  struct Case {
    const char* what;
    contacts::BookContact from;
    // The values expected on the card. A name of nullopt means that no card is expected at all, as
    // for an entry with neither phone nor e-mail.
    std::optional<QString> name, phone, email;
  };
  // Values are trimmed and blank ones count as missing. Greta's " +46 70 " becomes "+46 70" and
  // wins over the phone "+46 1", while Ivo's blank mobile falls back to the phone. A missing name
  // is replaced by the phone, and without a phone by the e-mail.
  const Case cases[] = {
      {"the mobile first", entry(" Greta ", "+46 1", " +46 70 ", ""), "Greta", "+46 70", std::nullopt},
      {"the phone when the mobile is blank", entry("Ivo", " +41 44 ", "  ", " ivo@x.example "), "Ivo", "+41 44",
       "ivo@x.example"},
      {"no name: the phone", entry("", "+41 44", "", ""), "+41 44", "+41 44", std::nullopt},
      {"only an e-mail", entry(" ", "", "", "nora@example.org"), "nora@example.org", std::nullopt, "nora@example.org"},
      {"neither phone nor e-mail", entry("Nobody", " ", "", " "), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<ChatCardContact> card = deviceContactCard(c.from);
    // Stops the test when a card is there against expectation or missing, so c.name is
    // dereferenced below only when it holds a value.
    ASSERT_EQ(card.has_value(), c.name.has_value());
    if (!card) continue;
    EXPECT_EQ(card->name, *c.name);
    EXPECT_EQ(card->phone, c.phone);
    EXPECT_EQ(card->email, c.email);
    // An address-book entry is not a colleague, so its card has neither a user id nor an
    // extension.
    EXPECT_FALSE(card->userId.has_value());
    EXPECT_FALSE(card->extension.has_value());
  }
  // Nobody has no phone and no e-mail, so no card could be made from that entry. It is left out of
  // the full list and is not found by its own name either.
  const QList<contacts::BookContact> book{entry("Greta", "+46 70", "", ""), entry("Ivo", "+41 44", "+41 79", ""),
                                          entry("Nobody", "", "", "")};
  const auto names = [&](const QString& query) {
    QStringList out;
    for (const contacts::BookContact& c : shareableDeviceContacts(book, query)) out.append(c.displayName);
    return out;
  };
  EXPECT_EQ(names(" "), (QStringList{"Greta", "Ivo"}));
  EXPECT_EQ(names("GRE"), QStringList{"Greta"});
  // The mobile is searched too: Ivo's phone is "+41 44", so only his mobile can match here.
  EXPECT_EQ(names("+41 79"), QStringList{"Ivo"});
  EXPECT_EQ(names("nobody"), QStringList{});
}

// Whether a picker has its list: a list that came counts even while a reload runs, and only a
// load that failed with nothing to show is a failure.
TEST(ColleaguesExceptMe, LoadedAndFailedFollowTheDirectory) {
  struct Case {
    const char* what;
    bool loading;
    bool hasEntries;
    const char* error;
    // Expected to be true when no load is running or when there are entries. A first load that
    // failed is therefore loaded and failed at once, since it is over.
    bool loaded;
    // Expected to be true only when there is an error and no entries; an error over an existing
    // list leaves it false.
    bool failed;
  };
  const Case cases[] = {
      {"first load running", true, false, "", false, false},
      {"reload running over a list", true, true, "", true, false},
      {"loaded empty", false, false, "", true, false},
      {"first load failed", false, false, "offline", true, true},
      {"reload failed over a list", false, true, "offline", true, false},
  };
  for (const Case& c : cases) {
    contacts::ColleagueDirectoryState directory;
    directory.loading = c.loading;
    directory.error = QString::fromLatin1(c.error);
    if (c.hasEntries) directory.entries = {colleague("u-ann", "Ann Lee", "201")};
    const ColleaguesExceptMe got = colleaguesExcept(directory, QStringLiteral("u-demo"));
    EXPECT_EQ(got.loaded, c.loaded) << c.what;
    EXPECT_EQ(got.failed, c.failed) << c.what;
    // The one entry is not the signed-in user, so it must survive the filter in each state that
    // has entries, also during a reload or after a failed one.
    EXPECT_EQ(got.people.size(), c.hasEntries ? 1 : 0) << c.what;
  }
  // Only the signed-in user is left out, and a user not yet known leaves out nobody.
  contacts::ColleagueDirectoryState directory;
  directory.loading = false;
  directory.entries = {colleague("u-demo", "Demo User", "200"), colleague("u-ann", "Ann Lee", "201")};
  EXPECT_EQ(colleaguesExcept(directory, QStringLiteral("u-demo")).people.size(), 1);
  EXPECT_EQ(colleaguesExcept(directory, QString()).people.size(), 2);
}
