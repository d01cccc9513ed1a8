#pragma once
// The keypad tab's layout rule, seen by QML as the singleton `KeypadLayout`.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>

namespace tarn::recents {

class KeypadLayout : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // The recents go beside the keypad from this available width on.
  static constexpr qreal kSplitWidth = 680;
  Q_INVOKABLE static bool splits(qreal availableWidth) { return availableWidth >= kSplitWidth; }
};

}  // namespace tarn::recents
