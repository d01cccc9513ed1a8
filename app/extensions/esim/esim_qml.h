/*
 * Registers thin subclasses of the two eSIM screen states as QML elements under the base classes'
 * own names, so the header that defines the states needs no QML registration include.
 */
#pragma once
// The eSIM screens' states as QML types.
#include "app/extensions/esim/esim_screens.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::extensions {

class MyEsimListStateQml : public MyEsimListState {
  Q_OBJECT
  QML_NAMED_ELEMENT(MyEsimListState)
 public:
  explicit MyEsimListStateQml(QObject* parent = nullptr) : MyEsimListState(parent) {}
};

class MyEsimDetailStateQml : public MyEsimDetailState {
  Q_OBJECT
  QML_NAMED_ELEMENT(MyEsimDetailState)
 public:
  explicit MyEsimDetailStateQml(QObject* parent = nullptr) : MyEsimDetailState(parent) {}
};

}  // namespace tarn::extensions
