// The hub's entries and the conditions they exist under, over permission sets and host facts:
// which of the table's entries a caller gets, and what the desktop host lists with no query.
#include "tests/settings/hub_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>

using namespace tarn::settings;
using namespace tarn::settings::test;

namespace {

// Keeps the ids whose condition fails, in table order: the complement of what tableViews keeps.
// Only the condition counts, so a search-only entry whose condition holds is not absent.
QStringList absent(const HubFacts& facts) {
  QStringList out;
  for (const HubEntryRow& s : hubEntryTable())
    if (!hubConditionHolds(s.condition, facts)) out << s.id;
  return out;
}

// The absent list is the whole expected set, not a sample: an entry too many or too few fails the
// case.
struct ConditionCase {
  const char* name;
  HubFacts facts;
  QStringList absent;
};

// Takes the facts by value, so a case changes its own copy and the shared base user stays as it
// was for the next case.
HubFacts with(HubFacts f, const std::function<void(HubFacts&)>& change) {
  change(f);
  return f;
}

// Entries that never exist on the desktop host: its mobile bridges are absent.
const QStringList kMobileOnly = {"device-dnd",   "assistant-dnd", "ringtone",         "call-log",
                                 "contact-sync", "watch-setup",   "open-permissions", "open-notifications"};

// Works on a copy, so kMobileOnly is not altered. Duplicates stay in, so an id given in both lists
// would fail the comparison with the table's unique ids.
QStringList plus(QStringList a, const QStringList& b) {
  a += b;
  return a;
}

}  // namespace

TEST(SettingsHubConditions, TheTableHoldsTheFortySevenEntriesWithUniqueKeys) {
  const auto& table = hubEntryTable();
  // A new or removed entry needs this number and the set's size below changed together.
  ASSERT_EQ(table.size(), 47u);
  QSet<QString> ids;
  for (const HubEntryRow& s : table) ids.insert(s.id);
  // The set drops repeated ids, so two rows sharing one id would make it smaller than the table.
  EXPECT_EQ(ids.size(), 47);
  // The four sub-pages are the only entries hidden while searching, and the only ones without words.
  for (const HubEntryRow& s : table) EXPECT_EQ(s.hiddenWhileSearching, s.keywords.isEmpty()) << s.id.toStdString();
}

TEST(SettingsHubConditions, EachCallerAndHostGetsTheEntriesItsFactsAllow) {
  // The base of nearly every difference below: this user lacks the eight mobile entries and eight
  // more, so 31 of the 47 exist. A new entry that the plain user does not get has to be added to
  // each case that does not allow it.
  const HubFacts user = desktopUser();
  const std::vector<ConditionCase> cases = {
      {"desktop user", user,
       plus(kMobileOnly, {"open-phonebook-tools", "open-my-esims", "open-google-account", "open-supervisor",
                          "open-copilot", "open-admin", "open-desk-phones", "on-device-ai"})},
      {"without self:read", with(user, [](HubFacts& f) { f.scopes.clear(); }),
       plus(kMobileOnly, {"open-agent-messages", "open-follow-ups", "open-flow-notifications", "open-phonebook-tools",
                          "open-my-esims", "open-google-account", "open-supervisor", "open-copilot", "open-admin",
                          "open-desk-phones", "on-device-ai"})},
      {"supervisor by one scope, desk phones by devices:write",
       with(user,
            [](HubFacts& f) {
              // Added to self:read, not put in its place; without that scope the messages,
              // follow-ups and flow notifications entries would be absent too, as in the case
              // before.
              f.scopes += {QStringLiteral("trunks:read"), QStringLiteral("devices:write")};
            }),
       plus(kMobileOnly, {"open-phonebook-tools", "open-my-esims", "open-google-account", "open-copilot", "open-admin",
                          "on-device-ai"})},
      {"only the copilot tab", with(user, [](HubFacts& f) { f.consoleTabs = {QStringLiteral("copilot")}; }),
       plus(kMobileOnly, {"open-phonebook-tools", "open-my-esims", "open-google-account", "open-supervisor",
                          "open-admin", "open-desk-phones", "on-device-ai"})},
      {"two console tabs",
       with(user,
            [](HubFacts& f) {
              // With a second tab beside copilot, open-admin exists and open-copilot goes; with
              // copilot alone it is the other way round.
              f.consoleTabs = {QStringLiteral("copilot"), QStringLiteral("users")};
            }),
       plus(kMobileOnly, {"open-phonebook-tools", "open-my-esims", "open-google-account", "open-supervisor",
                          "open-copilot", "open-desk-phones", "on-device-ai"})},
      {"books, eSIMs, Google and on-device AI",
       with(user, [](HubFacts& f) { f.books = f.esims = f.google = f.onDeviceAi = true; }),
       plus(kMobileOnly, {"open-supervisor", "open-copilot", "open-admin", "open-desk-phones"})},
      {"the desk assistant not loaded yet", with(user, [](HubFacts& f) { f.deskAssistOffered.reset(); }),
       plus(kMobileOnly, {"open-phonebook-tools", "open-my-esims", "open-google-account", "open-supervisor",
                          "open-copilot", "open-admin", "open-desk-phones", "on-device-ai", "open-assistant"})},
      {"an app-store install", with(user, [](HubFacts& f) { f.storeBuild = true; }),
       plus(kMobileOnly, {"open-phonebook-tools", "open-my-esims", "open-google-account", "open-supervisor",
                          "open-copilot", "open-admin", "open-desk-phones", "on-device-ai", "desktop-update"})},
      {"a mobile host with every bridge",
       with(user,
            [](HubFacts& f) {
              // Leaving the desktop takes away start-at-login and open-desktop-options, while the
              // bridges set here bring in all of kMobileOnly, which is why this case does not
              // start from that list.
              f.desktop = false;
              f.deviceDndBridge = f.assistantDndBridge = f.personalAssistantAllowed = f.ringtoneBridge = true;
              f.callLogBridge = f.contactSyncAllowed = f.watchPaired = f.permissionsToAsk = true;
            }),
       {"open-phonebook-tools", "open-my-esims", "open-google-account", "open-supervisor", "open-copilot", "open-admin",
        "open-desk-phones", "on-device-ai", "start-at-login", "open-desktop-options"}},
      {"contact sync needs a full sign-in",
       with(user,
            [](HubFacts& f) {
              // Contact sync is allowed here, yet contact-sync is still expected absent through
              // kMobileOnly: deviceOnly alone has to hold it back.
              f.desktop = false;
              f.contactSyncAllowed = true;
              f.deviceOnly = true;
            }),
       plus(kMobileOnly,
            {"open-phonebook-tools", "open-my-esims", "open-google-account", "open-supervisor", "open-copilot",
             "open-admin", "open-desk-phones", "on-device-ai", "start-at-login", "open-desktop-options"})},
      {"signed out", with(user, [](HubFacts& f) { f.signedIn = false; }),
       plus(kMobileOnly, {"open-phonebook-tools", "open-my-esims", "open-google-account", "open-supervisor",
                          "open-copilot", "open-admin", "open-desk-phones", "on-device-ai", "open-accounts-devices"})},
  };
  for (const ConditionCase& c : cases) {
    QStringList got = absent(c.facts), want = c.absent;
    // The table's order and the handwritten order differ, so both sides are sorted and only the
    // membership is compared.
    got.sort();
    want.sort();
    EXPECT_EQ(got, want) << c.name;
  }
}

// The limit is inclusive off the desktop: a short side of 599 is narrow, 600 is wide. tableViews
// turns this into the search-only mark of open-call-keys, so at 599 that entry is found only by
// searching and at 600 it is listed.
TEST(SettingsHubConditions, CallKeysAreSearchOnlyOnANarrowNonDesktopWindow) {
  HubFacts f = desktopUser();
  EXPECT_TRUE(hubWide(f));
  f.desktop = false;
  f.shortSide = 599;
  EXPECT_FALSE(hubWide(f));
  f.shortSide = 600;
  EXPECT_TRUE(hubWide(f));
}

TEST(SettingsHubConditions, TheDesktopHostListsItsEntriesGroupByGroupWithNoQuery) {
  HubFacts f = desktopUser();
  // These facts bring in five entries the plain desktop user lacks: open-supervisor,
  // open-desk-phones, open-phonebook-tools, open-admin and on-device-ai.
  f.scopes += {QStringLiteral("queues:monitor"), QStringLiteral("devices:write")};
  f.books = true;
  f.consoleTabs = {QStringLiteral("users"), QStringLiteral("copilot")};
  f.onDeviceAi = true;
  // Advanced is opened so that its entries appear as rows. With no query, search-only entries such
  // as keypad-tones stay out, while open-call-keys is listed because the desktop counts as wide.
  const HubLayout layout = layoutHub(tableViews(f), layoutInput({}, true));
  EXPECT_EQ(
      listed(layout),
      (QStringList{
          "calls: open-forwarding open-assistant open-starred open-blocklist",
          "phone: open-readiness open-sounds settings-theme",
          "work: open-agent open-supervisor open-admin open-desk-phones open-executives open-meetings "
          "open-ptt open-phonebook-tools open-flow-notifications",
          "account: open-accounts-devices open-help",
          "advanced: open-call-keys on-device-ai open-caller-ids crash-reports start-at-login open-desktop-options",
          "signOutAll"}));
}
