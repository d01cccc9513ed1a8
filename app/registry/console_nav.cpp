/*
 * Turns grouped navigation items into one flat, filtered row list, and builds the model that tells
 * those rows apart by rowKey.
 */
#include "app/registry/console_nav.h"

namespace tarn::shell {

QList<ConsoleNavRow> consoleNavRows(const QList<ConsoleNavGroup>& groups, const QString& selectedId,
                                    const QString& query) {
  // A query of blanks only counts as empty and keeps every item.
  const QString q = query.trimmed();
  QList<ConsoleNavRow> rows;
  for (const ConsoleNavGroup& g : groups) {
    QList<ConsoleNavRow> items;
    for (const ConsoleNavItem& i : g.items) {
      if (!q.isEmpty() && !i.label.contains(q, Qt::CaseInsensitive)) continue;
      // The group key in front keeps rowKey distinct when two groups hold an item of the same id.
      items.append({g.key + u'/' + i.id, QStringLiteral("item"), i.id, i.icon, i.label, i.controlKey, i.count,
                    i.countText, i.id == selectedId});
    }
    // The heading waits until the items are filtered, since only then is it known whether the
    // group has a row to head. A group given without items gets no heading either, even with no
    // query.
    if (items.isEmpty()) continue;
    rows.append({g.key, QStringLiteral("group"), {}, g.icon, g.title, g.key, 0, {}, false});
    rows.append(items);
  }
  return rows;
}

std::unique_ptr<ConsoleNavModel> makeConsoleNavModel() {
  using platform::listRole;
  return std::make_unique<ConsoleNavModel>(
      [](const ConsoleNavRow& r) { return r.rowKey; },
      std::vector<platform::ListRole<ConsoleNavRow>>{
          listRole("rowKey", &ConsoleNavRow::rowKey), listRole("kind", &ConsoleNavRow::kind),
          listRole("itemId", &ConsoleNavRow::itemId), listRole("icon", &ConsoleNavRow::icon),
          listRole("label", &ConsoleNavRow::label), listRole("controlKey", &ConsoleNavRow::controlKey),
          listRole("count", &ConsoleNavRow::count), listRole("countText", &ConsoleNavRow::countText),
          listRole("selected", &ConsoleNavRow::selected)});
}

}  // namespace tarn::shell
