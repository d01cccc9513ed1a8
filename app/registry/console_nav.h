#pragma once
// The navigation of a console frame (the admin console, the supervisor console): groups of
// items, flattened into the rows the frame's QML shows (a group's heading, then its items).
// consoleNavRows keeps only items whose label holds the menu query (case-insensitive) and leaves
// out a group with no item left. ConsoleNavModel is the keyed model the frame binds to; its
// roles: rowKey, kind ("group" or "item"), itemId, icon, label, controlKey, count, countText,
// selected. Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

namespace tarn::shell {

struct ConsoleNavItem {
  QString id;          // what the selection callback is given (a tab's name)
  QString icon;        // a design icon name
  QString label;       // shown text
  QString controlKey;  // e.g. "admin-tab-users"
  int count = 0;
  QString countText;  // "" for none
  bool operator==(const ConsoleNavItem&) const = default;
};

struct ConsoleNavGroup {
  QString key;  // e.g. "admin-nav-group-people"
  QString title;
  QString icon;
  QList<ConsoleNavItem> items;
  bool operator==(const ConsoleNavGroup&) const = default;
};

// The identity block at the top of the navigation.
struct ConsoleHeader {
  QString title;
  QString subtitle;  // "" for none (then no avatar)
  QString roleLabel;
  QString userId;  // "" when the app does not hold it yet
  bool operator==(const ConsoleHeader&) const = default;
};

struct ConsoleNavRow {
  QString rowKey;  // the group key, or the group key + "/" + the item id
  QString kind;    // "group" or "item"
  QString itemId;
  QString icon;
  QString label;
  QString controlKey;
  int count = 0;
  QString countText;
  bool selected = false;
  bool operator==(const ConsoleNavRow&) const = default;
};

QList<ConsoleNavRow> consoleNavRows(const QList<ConsoleNavGroup>& groups, const QString& selectedId,
                                    const QString& query);

using ConsoleNavModel = platform::KeyedListModel<ConsoleNavRow>;
std::unique_ptr<ConsoleNavModel> makeConsoleNavModel();

}  // namespace tarn::shell
