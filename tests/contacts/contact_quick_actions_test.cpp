// The quick actions of a contact row (which entries, in which order) and a contact's star
// against the stand-in server: saved as the whole list over any version ("*"), also one changed
// elsewhere meanwhile, and
// refused by the server (the contact stays as it was and the screen hears of the failure).
#include "app/contacts/contact_quick_actions.h"
#include "app/contacts/public/colleague_actions.h"
#include "app/core/directory/favourites.h"
#include "app/platform/router/router.h"
#include "tests/types/state/signed_in_session.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::contacts;
using test::waitUntil;

namespace {

// Covers the rules behind a contact's row and its star. The first tests call plain functions with
// no session: the voicemail number, the new contact's route and the list of entries. The
// ContactStar tests then drive ContactQuickActions in a signed-in session and check three places
// after each toggle: the signal, the star the object reports and the list the server stored.
TEST(ColleagueVoicemail, TheCodeThenTheExtensionOfOneToSixteenDigits) {
  struct Case {
    QString code, extension;
    // Empty when nothing may be dialled. The extension is trimmed first, so " 204 " passes, and 16
    // digits are still accepted where 17 are not.
    std::optional<QString> dialled;
  };
  const QList<Case> cases{
      {"*7", "204", QStringLiteral("*7*204")},
      {"*88", " 204 ", QStringLiteral("*88*204")},
      {"*88", "1234567890123456", QStringLiteral("*88*1234567890123456")},
      {"*88", "12345678901234567", std::nullopt},
      {"*88", "20a", std::nullopt},
      {"*88", "+204", std::nullopt},
      {"*88", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension.toStdString());
    EXPECT_EQ(leaveVoicemailNumber(c.code, c.extension), c.dialled);
  }
}

// The name is split at its first blank. The "&" and the "+" must be escaped in the route:
// unescaped, "&Co" would begin another parameter and the plus could be read as a blank.
TEST(ColleagueToContacts, TheNewContactsRouteCarriesTheSplitNameAndTheNumberIntact) {
  const auto location = platform::Location::parse(
      newContactRoute(QString::fromUtf8("In\u00e8s de la Moreau&Co"), QStringLiteral("+33 6 12")));
  ASSERT_TRUE(location.has_value());
  EXPECT_EQ(location->path, QStringLiteral("/contacts/personal/new"));
  EXPECT_EQ(location->queryValue("first"), QString::fromUtf8("In\u00e8s"));
  EXPECT_EQ(location->queryValue("last"), QStringLiteral("de la Moreau&Co"));
  EXPECT_EQ(location->queryValue("phone"), QStringLiteral("+33 6 12"));
}

TEST(ContactQuickActionRules, EntriesByBookPhoneAndStar) {
  struct Case {
    const char* name;
    QString book, phone;
    bool starred;
    QStringList keys;
    // Stays empty when the list must have no star entry at all, as for a device contact.
    QString favouriteLabel;
    // Has a default so that just the cases about texting need to name it.
    bool smsLines = false;
  };
  const QList<Case> cases{
      {"a phone: call, open, star, block",
       "personal",
       " 030 1234 ",
       false,
       {"contact-quick-call-c1", "contact-quick-open-c1", "contact-quick-fav-c1", "contact-quick-block-c1"},
       "app.nav.favourite"},
      {"no phone (a mobile does not count): open and star, nothing to block",
       "company",
       "  ",
       false,
       {"contact-quick-open-c1", "contact-quick-fav-c1"},
       "app.nav.favourite"},
      {"starred: the entry unstars",
       "company",
       "201",
       true,
       {"contact-quick-call-c1", "contact-quick-open-c1", "contact-quick-fav-c1", "contact-quick-block-c1"},
       "app.nav.unfavourite"},
      {"a device contact has no star",
       "device",
       "201",
       false,
       {"contact-quick-call-c1", "contact-quick-open-c1", "contact-quick-block-c1"},
       ""},
      {"lines to text from: a text to the phone after the call",
       "company",
       "201",
       false,
       {"contact-quick-call-c1", "contact-quick-message-c1", "contact-quick-open-c1", "contact-quick-fav-c1",
        "contact-quick-block-c1"},
       "app.nav.favourite",
       true},
      {"lines to text from but no phone: no text", "device", " ", false, {"contact-quick-open-c1"}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A phone of blanks counts as none, which takes away the call, the text and the block
    // together.
    const QList<ContactQuickAction> actions = contactQuickActions(c.book, "c1", c.phone, c.starred, c.smsLines);
    QStringList keys;
    QString favouriteLabel;
    for (const ContactQuickAction& a : actions) {
      keys.append(a.key);
      if (a.action == "favourite") favouriteLabel = a.labelKey;
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(favouriteLabel, c.favouriteLabel);
  }
}

class ContactStar : public ::testing::Test {
 protected:
  void SetUp() override {
    session.signIn();
    // The subscription is kept in a member so that the favourites stay listened to for the whole
    // test.
    favourites = c().listen(favouritesProvider, [](const FavouritesState&) {});
    // Toggling writes the whole list, so the test waits until the stored one has been read.
    ASSERT_TRUE(waitUntil([&] { return c().read(favouritesProvider).loaded; }));
    // The object is given its container before it starts.
    quick.setContainer(&c());
    quick.start();
  }
  platform::ProviderContainer& c() { return *session.container; }
  // Reads the server's own state and not the app's copy, so it shows what was really saved. Other
  // kinds of favourites are left out.
  QStringList storedContacts() {
    QStringList out;
    for (const QJsonValue& v : session.server.state().value("favourites.items.u-demo").toArray())
      if (v["kind"].toString() == "contact") out.append(v["id"].toString());
    return out;
  }
  // Declared before the subscription and the actions, which use its container, so it is destroyed
  // after them.
  test::SignedInSession session;
  platform::Subscription favourites;
  ContactQuickActions quick;
};

TEST_F(ContactStar, StarsAndUnstarsOverWhateverVersionTheListHas) {
  // The signal carries a text key, the contact's name and whether the change failed. The spy is
  // set up before the toggle so that no result can be missed.
  QSignalSpy results(&quick, &ContactQuickActions::starResult);
  quick.toggleStar("c-7", "Nadia Park");
  ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
  EXPECT_EQ(results[0][0].toString(), "app.people.starred");
  EXPECT_EQ(results[0][1].toString(), "Nadia Park");
  EXPECT_FALSE(results[0][2].toBool());
  EXPECT_TRUE(quick.isStarred("c-7"));
  EXPECT_EQ(storedContacts(), QStringList{"c-7"});
  // With an empty phone the entries are just open and star, so the star stands at index 1.
  EXPECT_EQ(quick.actionsFor("personal", "c-7", "")[1].toMap()["labelKey"].toString(), "app.nav.unfavourite");

  // Changed on another device since it was read: the whole list is written over it.
  session.server.setState({{"favourites.version.u-demo", 9}});
  // The app still holds the version it read earlier, yet the write must go through.
  quick.toggleStar("c-7", "Nadia Park");
  // The spy keeps the first result, so the second toggle is done when there are two.
  ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
  EXPECT_EQ(results[1][0].toString(), "app.people.unstarred");
  EXPECT_FALSE(quick.isStarred("c-7"));
  EXPECT_TRUE(storedContacts().isEmpty());
}

TEST_F(ContactStar, ARefusedListLeavesTheContactUnstarred) {
  QSignalSpy results(&quick, &ContactQuickActions::starResult);
  session.server.setState({{"favourites.fail_puts", 1}});
  quick.toggleStar("c-8", "Ola Berg");
  ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
  EXPECT_EQ(results[0][0].toString(), "app.people.star_failed");
  EXPECT_EQ(results[0][1].toString(), "Ola Berg");
  EXPECT_TRUE(results[0][2].toBool());
  // Checked after the failure was reported, when a star shown early would have to be gone again.
  EXPECT_FALSE(quick.isStarred("c-8"));
  EXPECT_TRUE(storedContacts().isEmpty());
  // A colleague's star is not touched by the contact's failure.
  EXPECT_TRUE(c().read(favouritesProvider).colleagues.isEmpty());
}

}  // namespace
