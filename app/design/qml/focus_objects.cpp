#include "focus_objects.h"

#include <QtQuick/QQuickItem>

namespace tarn::design {

TarnFocusQml* TarnFocusQml::create(QQmlEngine*, QJSEngine*) { return new TarnFocusQml; }

bool TarnFocusQml::activates(int key) const {
  return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool TarnFocusQml::step(QQuickItem* from, QQuickItem* group, bool forward) const {
  if (!from || !group) return false;
  // The Tab chain is circular: going on past the group's last stop comes back to its first.
  // The bound keeps a chain that never returns to `from` (an item taken out meanwhile) finite.
  QQuickItem* next = from;
  for (int i = 0; i < 4096; ++i) {
    next = next->nextItemInFocusChain(forward);
    if (!next || next == from) return false;
    if (group->isAncestorOf(next)) {
      next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return false;
}

}  // namespace tarn::design
