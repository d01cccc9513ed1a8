// The hub's search, grouping, folding and the detail pane's routes.
#include "tests/settings/hub_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::settings;
using namespace tarn::settings::test;

namespace {

// The sign-in state goes in twice and has to agree: the facts decide which entries exist, the
// layout input decides on the blocks around them, such as the accounts panel and the sign-out row.
HubLayout layoutFor(const QString& query, bool advancedOpen = false, bool signedIn = true) {
  HubFacts f = desktopUser();
  f.signedIn = signedIn;
  return layoutHub(tableViews(f), layoutInput(query, advancedOpen, signedIn));
}

bool lists(const HubLayout& l, const QString& id) {
  return std::any_of(l.rows.begin(), l.rows.end(), [&](const HubRow& r) { return r.entryId == id; });
}
// Asks for the kind of a row, not its group: "advanced" here means the row that folds the group,
// which is missing during a search even when the group's entries are listed.
bool hasRow(const HubLayout& l, const QString& kind) {
  return std::any_of(l.rows.begin(), l.rows.end(), [&](const HubRow& r) { return r.kind == kind; });
}

}  // namespace

TEST(SettingsHubLayout, AQueryMatchesTitleHintWordsAndHeadingTrimmedAndInAnyCase) {
  struct Case {
    const char* query;
    // Samples, not the whole result: other entries may match the same query without failing the
    // case.
    QStringList found;
    QStringList notFound;
  };
  const std::vector<Case> cases = {
      {"  theme ", {"settings-theme"}, {"open-forwarding"}},
      {"THEME", {"settings-theme"}, {}},
      // a word inside another: plain substring
      {"ivert", {"open-forwarding"}, {}},
      // searched: search-only entries count, the sub-pages do not
      {"keypad", {"keypad-tones", "open-call-keys"}, {"open-sounds"}},
      {"app.sessions", {"open-sessions"}, {}},  // titles are keys here: the title matches
      {"ringtone", {}, {"ringtone"}},           // the entry does not exist on the desktop
      {"macos", {"desktop-update"}, {}},
  };
  for (const Case& c : cases) {
    // The advanced group is left closed, yet "keypad" has to find open-call-keys, which belongs to
    // it: a query looks past the fold.
    const HubLayout l = layoutFor(QString::fromUtf8(c.query));
    for (const QString& id : c.found) EXPECT_TRUE(lists(l, id)) << c.query << " " << id.toStdString();
    for (const QString& id : c.notFound) EXPECT_FALSE(lists(l, id)) << c.query << " " << id.toStdString();
  }
}

TEST(SettingsHubLayout, AGroupsHeadingListsTheWholeGroupInAPlainSectionButNoSubPage) {
  const HubLayout l = layoutFor(QStringLiteral("advanced"));
  EXPECT_FALSE(hasRow(l, QStringLiteral("advanced")));  // no folding while searching
  QStringList advanced;
  // The expected ids come from the same table and facts as the layout, search-only ones included,
  // so a new advanced entry is checked without an edit here. One marked hiddenWhileSearching would
  // fail the loop below.
  for (const HubEntryView& v : tableViews(desktopUser()))
    if (v.group == SettingsGroup::advanced) advanced << v.id;
  for (const QString& id : advanced) EXPECT_TRUE(lists(l, id)) << id.toStdString();
  const HubLayout account = layoutFor(QStringLiteral("account"));
  EXPECT_TRUE(lists(account, QStringLiteral("open-sessions")));  // search-only
  // Both pages stand in the account group when there is no query; the heading's match must not
  // bring them back during a search.
  EXPECT_FALSE(lists(account, QStringLiteral("open-help")));
  EXPECT_FALSE(lists(account, QStringLiteral("open-accounts-devices")));
}

TEST(SettingsHubLayout, TheAdvancedGroupFoldsWhileTheQueryIsEmpty) {
  const HubLayout closed = layoutFor({});
  EXPECT_TRUE(hasRow(closed, QStringLiteral("advanced")));
  EXPECT_FALSE(lists(closed, QStringLiteral("open-caller-ids")));
  EXPECT_EQ(closed.rows.back().kind, u"signOutAll");
  // The fold row comes right before the sign-out row because the group is closed; when it is open,
  // its entries stand between the two.
  EXPECT_EQ(closed.rows[closed.rows.size() - 2].kind, u"advanced");
  const HubLayout open = layoutFor({}, true);
  EXPECT_TRUE(lists(open, QStringLiteral("open-caller-ids")));
}

TEST(SettingsHubLayout, ProfileAndAccountsBlocksFollowTheirOwnTexts) {
  // Only the profile's words: the profile card over the empty view.
  const HubLayout profile = layoutFor(QStringLiteral("avatar"));
  // The profile card is a flag of the layout and not a row, so it can be shown while the rows hold
  // nothing but the empty view.
  EXPECT_TRUE(profile.profileShown);
  EXPECT_FALSE(profile.accountsShown);
  EXPECT_TRUE(hasRow(profile, QStringLiteral("empty")));
  // Only the accounts' words: the accounts panel in the account group's place and the sign-out
  // control, no empty view.
  const HubLayout accounts = layoutFor(QStringLiteral("logout"));
  EXPECT_TRUE(accounts.accountsShown);
  EXPECT_FALSE(hasRow(accounts, QStringLiteral("empty")));
  // The accounts panel comes without a heading row, so listed gives its bare kind. The panel
  // counts as a result, which keeps the empty view away and the sign-out row in place.
  EXPECT_EQ(listed(accounts), (QStringList{"accounts", "signOutAll"}));
  // Nothing at all.
  const HubLayout none = layoutFor(QStringLiteral("zzz"));
  EXPECT_FALSE(none.profileShown);
  // With no match at all even the sign-out row goes, though the user is signed in.
  EXPECT_EQ(listed(none), QStringList{"empty"});
}

TEST(SettingsHubLayout, SignedOutThereIsNoProfileNoAccountsAndNoSignOut) {
  const HubLayout l = layoutFor({}, false, false);
  EXPECT_FALSE(l.profileShown);
  EXPECT_FALSE(l.accountsShown);
  EXPECT_FALSE(hasRow(l, QStringLiteral("signOutAll")));
  EXPECT_FALSE(lists(l, QStringLiteral("open-accounts-devices")));
  // "account" is among the accounts panel's own words, so a signed-in user would get the panel for
  // this query; being signed out has to win over the match.
  const HubLayout searched = layoutFor(QStringLiteral("account"), false, false);
  EXPECT_FALSE(hasRow(searched, QStringLiteral("accounts")));
}

TEST(SettingsHubLayout, EqualOrdersKeepTheTablesOrder) {
  HubFacts f = desktopUser();
  // Without this scope open-desk-phones does not exist for the user and there would be no tie to
  // look at.
  f.scopes += QStringLiteral("devices:write");
  const HubLayout l = layoutHub(tableViews(f), layoutInput());
  QStringList work;
  for (const HubRow& r : l.rows)
    if (r.group == u"work" && r.kind == u"entry") work << r.entryId;
  // desk phones and executive both have order 4: the table lists desk phones first
  EXPECT_LT(work.indexOf(QStringLiteral("open-desk-phones")), work.indexOf(QStringLiteral("open-executives")));
  // indexOf gives -1 for an id that is not listed, and -1 would pass the less-than check above;
  // this makes sure the entry really is there.
  EXPECT_GE(work.indexOf(QStringLiteral("open-desk-phones")), 0);
}

TEST(SettingsHubLayout, DetailPaneRoutesAndBadgeTints) {
  struct Case {
    const char* route;
    bool detail;
  };
  // True means that a wide hub shows the page in its own pane and stays at /settings; false means
  // the route goes through the router. The admin route is matched with its query part.
  for (const Case& c : std::vector<Case>{{"/settings/forwarding", true},
                                         {"/settings/blocklist", true},
                                         {"/admin?tab=deskPhones", true},
                                         {"/supervisor", true},
                                         {"/settings/executive", false},
                                         {"/settings/meetings", false},
                                         {"/onboarding/permissions", false},
                                         {"/settings/appearance", false}})
    EXPECT_EQ(settingsOpensInDetail(QString::fromUtf8(c.route)), c.detail) << c.route;
  // The tint is looked up by the entry's id, not by its route or group.
  EXPECT_EQ(settingsBadgeTint(QStringLiteral("open-forwarding")), u"blue");
  EXPECT_EQ(settingsBadgeTint(QStringLiteral("open-sounds")), u"teal");
  EXPECT_EQ(settingsBadgeTint(QStringLiteral("open-executives")), u"brown");
  EXPECT_EQ(settingsBadgeTint(QStringLiteral("open-admin")), u"grey");
}
