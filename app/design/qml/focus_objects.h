#pragma once
// TarnFocus: keyboard helpers of the shared controls. The arrow keys of tab bars, rails, chip
// rows, menus and lists move the focus among the Tab stops of their own group only.
// TarnItems: walks of the item tree, so that QML writes no loops over parents.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtQuick/QQuickItem>

class QQmlEngine;
class QJSEngine;

namespace tarn::design {

class TarnFocusQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TarnFocus)
  QML_SINGLETON

 public:
  static TarnFocusQml* create(QQmlEngine*, QJSEngine*);

  // Whether the key presses a focused control: Space, Return or Enter.
  Q_INVOKABLE bool activates(int key) const;
  // Gives the focus to the next (or previous) Tab stop inside `group`, wrapping round at its
  // ends; false when `group` holds no other Tab stop.
  Q_INVOKABLE bool step(QQuickItem* from, QQuickItem* group, bool forward) const;
};

class TarnItemsQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(TarnItems)
  QML_SINGLETON

 public:
  static TarnItemsQml* create(QQmlEngine*, QJSEngine*);

  // The nearest of `from` and its parents whose property `flag` is true (a popup's parent is
  // the item it opened over); null when none is.
  Q_INVOKABLE QObject* nearestWith(QObject* from, const QString& flag) const;
  // Shows a toast on the nearest of `from` and its parents that shows toasts (the root overlay
  // host); false when none is above `from`.
  Q_INVOKABLE bool showToast(QObject* from, const QString& message, const QVariantMap& options = {}) const;
};

}  // namespace tarn::design
