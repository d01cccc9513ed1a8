#pragma once
// The settings hub's entries: one table of every entry in build order (group, texts, order,
// flags, search words, row and the condition it is listed under), the conditions as codes over
// the facts of the signed-in user and the host (HubFacts), and the registration that puts the
// table into the feature registry in place of the features' own rows.
// Threading: event loop only.

#include "app/registry/feature_registry.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::settings {

using shell::SettingsGroup;
using shell::SettingsRowKind;

// When an entry exists (see hubConditionHolds).
enum class HubCondition {
  always,
  self,      // "self:read"
  books,     // may manage the company phonebook
  esim,      // the user has eSIMs
  google,    // the Google integration is available
  desk,      // the desk assistant is offered
  devDnd,    // the host mirrors the device's do-not-disturb
  assDnd,    // ... and the assistant's, with a personal assistant allowed
  ring,      // the host has a ringtone bridge
  audio,     // audio devices can be chosen
  callLog,   // the host syncs the device call log
  super,     // one of the supervisor scopes
  copilot,   // the copilot is the only console tab
  admin,     // console tabs, and not only the copilot
  desks,     // "devices:write"
  onDevice,  // on-device AI offered
  sync,      // contact sync allowed
  watch,     // a paired watch
  perms,     // permissions to ask for at onboarding
  desktop,   // the desktop host
  updater,   // not an app-store install
  signedIn,
  notificationsPage,  // devDnd or assDnd
};

// What the conditions read. Gathered from the run's providers (hubFacts); tests build them.
struct HubFacts {
  QSet<QString> scopes;  // the caller's permission scopes
  bool signedIn = false;
  bool deviceOnly = false;
  bool desktop = false;
  double shortSide = 0;  // the window's shorter side, logical pixels
  bool books = false;
  bool esims = false;
  bool google = false;
  std::optional<bool> deskAssistOffered;  // none: the desk assistant's view has no value yet
  bool personalAssistantAllowed = false;
  bool deviceDndBridge = false;
  bool assistantDndBridge = false;
  bool ringtoneBridge = false;
  bool audioDevices = true;
  bool callLogBridge = false;
  QStringList consoleTabs;  // the console tabs the caller may open, by name ("copilot", ...)
  bool onDeviceAi = false;
  bool contactSyncAllowed = false;
  bool watchPaired = false;
  bool permissionsToAsk = false;
  std::optional<bool> storeBuild;  // none while the install source is read
};

bool hubConditionHolds(HubCondition condition, const HubFacts& facts);
// Entry 2 (call keys) is search-only exactly when the window is not wide.
bool hubWide(const HubFacts& facts);

struct HubEntryRow {
  QString id;  // the row's control key
  SettingsGroup group;
  QString titleKey;
  QString hintKey;  // "" none
  int order;
  bool searchOnly;
  bool hiddenWhileSearching;
  HubCondition condition;
  SettingsRowKind kind;
  QString route;  // link: the route; page: the sub-page's route
  QString keywords;
  QStringList replaces;  // the features' own registrations of this row
};

// The entries in build order (the index is the tie-break of the sort).
const std::vector<HubEntryRow>& hubEntryTable();
// The table's index of an id, or -1.
int hubEntryIndex(const QString& id);

// The facts of the run's container for a window whose shorter side is `shortSide`.
HubFacts hubFacts(platform::ProviderContainer& c, double shortSide);

// The registry entry of a table row: its condition over the run's facts (and, for a row whose
// owning feature decides, that feature's own condition).
shell::SettingsEntry hubSettingsEntry(const HubEntryRow& row);

}  // namespace tarn::settings
