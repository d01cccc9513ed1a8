#pragma once
// TarnFocus: keyboard helpers of the shared controls. The arrow keys of tab bars, rails, chip
// rows, menus and lists move the focus among the Tab stops of their own group only.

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

}  // namespace tarn::design
