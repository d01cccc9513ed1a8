#pragma once
// The hub's table as the layout sees it for a set of facts: each entry whose condition holds,
// titled by its text key (so that tests read keys, not one catalogue's words).
#include "app/settings/hub/hub_entries.h"
#include "app/settings/hub/settings_hub.h"

#include <QtCore/QStringList>

#include <vector>

namespace tarn::settings::test {

inline std::vector<HubEntryView> tableViews(const HubFacts& facts) {
  std::vector<HubEntryView> out;
  const auto& table = hubEntryTable();
  for (size_t i = 0; i < table.size(); ++i) {
    const HubEntryRow& s = table[i];
    if (!hubConditionHolds(s.condition, facts)) continue;
    HubEntryView v;
    v.id = s.id;
    v.group = s.group;
    v.title = s.titleKey;
    v.hint = s.hintKey;
    v.subtitle = s.hintKey;
    v.keywords = s.keywords;
    v.order = s.order;
    v.index = int(i);
    v.searchOnly = s.id == u"open-call-keys" ? !hubWide(facts) : s.searchOnly;
    v.hiddenWhileSearching = s.hiddenWhileSearching;
    v.kind = s.kind;
    v.route = s.route;
    out.push_back(v);
  }
  return out;
}

// The signed-in user of the stand-in server on the desktop host.
inline HubFacts desktopUser() {
  HubFacts f;
  f.signedIn = true;
  f.desktop = true;
  f.shortSide = 800;
  f.scopes = {QStringLiteral("self:read")};
  f.deskAssistOffered = true;
  f.storeBuild = false;
  return f;
}

inline HubLayoutInput layoutInput(const QString& query = {}, bool advancedOpen = false, bool signedIn = true) {
  HubLayoutInput in;
  in.query = query;
  in.advancedOpen = advancedOpen;
  in.signedIn = signedIn;
  in.headings = {QStringLiteral("Calls"), QStringLiteral("Phone"), QStringLiteral("Work"), QStringLiteral("Account"),
                 QStringLiteral("Advanced")};
  in.accountsText = QStringLiteral(
      "accounts add account sign out of all accounts remove make default accounts account manage add account sign out "
      "logout log out sign in qr code remove default");
  in.profileText = QStringLiteral("profile change photo profile photo picture avatar image my profile");
  return in;
}

// "group: id id …" per group, in display order: what the layout lists.
inline QStringList listed(const HubLayout& layout) {
  QStringList out;
  for (const HubRow& r : layout.rows) {
    if (r.kind == u"heading" || r.kind == u"advanced")
      out << r.group + u':';
    else if (r.kind == u"entry")
      out.last() += u' ' + r.entryId;
    else
      out << r.kind;
  }
  return out;
}

}  // namespace tarn::settings::test
