#pragma once
// The rows features bring to the settings hub, a part of FeatureRegistry
// (registry.settingsRows()): one per id, a registration that replaces others, and the ones it
// replaced. Threading: filled before the event loop starts; read on the event loop.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

namespace tarn::platform {
class ProviderContainer;
}  // namespace tarn::platform

namespace tarn::shell {

// The headings of the settings hub, in display order.
enum class SettingsGroup { calls, phone, work, account, advanced };

// How a settings row opens: a page by its route, a sub-page by its route (the hub opens it as a
// page of its own, or in the detail pane under "me/<id>"), or a control shown in place (`control`).
enum class SettingsRowKind { link, page, control };

struct SettingsEntry {
  QString id;
  QString titleKey;
  QString route;
  int order = 0;
  // Asked each time the settings are listed; none: always listed.
  std::function<bool(platform::ProviderContainer&)> shownWhen = {};
  // The text key of the line under the title (a current value), asked the same way; none: no line.
  std::function<QString(platform::ProviderContainer&)> subtitleKey = {};
  SettingsGroup group = SettingsGroup::advanced;
  // The line under the title that the search matches ("" none) and the search words (lower case).
  QString hintKey = {};
  QString keywords = {};
  // Listed only while searching (reachable from a sub-page); asked each build when searchOnlyWhen is set.
  bool searchOnly = false;
  std::function<bool(platform::ProviderContainer&)> searchOnlyWhen = {};
  // Not listed while searching (a sub-page whose contents are entries of their own).
  bool hiddenWhileSearching = false;
  SettingsRowKind kind = SettingsRowKind::link;
  // kind control: the QML component (full URL) shown in place.
  QString control = {};
  // Ids of other registrations this one takes the place of (its own id included), whatever the
  // order the registrations run in; the replaced ones stay readable through replaced().
  QStringList replaces = {};
};

class SettingsRows {
 public:
  // A later registration of the same id replaces the earlier one.
  void add(SettingsEntry entry);
  // By order, then id.
  std::vector<SettingsEntry> list() const;
  // A registration another one replaced (its condition is then the owning feature's word), or null.
  const SettingsEntry* replaced(const QString& id) const;

 private:
  std::vector<SettingsEntry> rows_;
  std::vector<SettingsEntry> replaced_;
};

}  // namespace tarn::shell
