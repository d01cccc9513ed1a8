#include "focus_objects.h"

#include <QtQuick/QQuickItem>

namespace tarn::design {

TarnFocusQml* TarnFocusQml::create(QQmlEngine*, QJSEngine*) { return new TarnFocusQml; }

bool TarnFocusQml::activates(int key) const {
  return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool TarnFocusQml::step(QQuickItem* from, QQuickItem* group, bool forward) const {
  if (!from || !group) return false;
  const auto inside = [&](QQuickItem* i) { return i && i != from && group->isAncestorOf(i); };
  QQuickItem* next = from->nextItemInFocusChain(forward);
  if (!inside(next)) {
    // At the group's end: round to its other end, walking back along the group's own stops
    // (they are next to each other in the chain, as in the item tree). The bound keeps a
    // chain changed meanwhile from holding the walk.
    next = from;
    for (int i = 0; i < 4096; ++i) {
      QQuickItem* back = next->nextItemInFocusChain(!forward);
      if (!inside(back)) break;
      next = back;
    }
    if (next == from) return false;
  }
  next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

TarnItemsQml* TarnItemsQml::create(QQmlEngine*, QJSEngine*) { return new TarnItemsQml; }

namespace {
// The next object up: an item's parent item, a popup's item it opened over, else the owner.
QObject* upFrom(QObject* o) {
  if (auto* item = qobject_cast<QQuickItem*>(o)) return item->parentItem();
  if (auto* over = o->property("parent").value<QQuickItem*>()) return over;
  return o->parent();
}
}  // namespace

QObject* TarnItemsQml::nearestWith(QObject* from, const QString& flag) const {
  const QByteArray name = flag.toUtf8();
  for (QObject* o = from; o; o = upFrom(o))
    if (o->property(name.constData()).toBool()) return o;
  return nullptr;
}

bool TarnItemsQml::showToast(QObject* from, const QString& message, const QVariantMap& options) const {
  for (QObject* o = from; o; o = upFrom(o)) {
    const QMetaObject* m = o->metaObject();
    if (m->indexOfMethod("showToast(QVariant,QVariant)") < 0) continue;
    QVariant shown;
    return QMetaObject::invokeMethod(o, "showToast", Q_RETURN_ARG(QVariant, shown), Q_ARG(QVariant, message),
                                     Q_ARG(QVariant, options));
  }
  return false;
}

}  // namespace tarn::design
