#pragma once
// UnparkSheetState: the park sheet opened without a call (from the dial pad) as a QML object:
// the orbits that hold a parked call, each with its pick-up code from the account's park plan
// (every orbit while the orbits in use are not known). Choosing one puts the calls in progress
// on hold and dials the orbit's code. open() reads the orbits in use again.
// Threading: event loop only.

#include "app/platform/state/view_model.h"

#include <QtCore/QVariantList>

#include <QtQml/qqmlregistration.h>

namespace tarn::call::ui {

class UnparkSheetState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // {key, textKey, code, orbit} per orbit button, in orbit order.
  Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
  // The orbits in use are known and none holds a call.
  Q_PROPERTY(bool empty READ empty NOTIFY changed)

 public:
  explicit UnparkSheetState(QObject* parent = nullptr);
  ~UnparkSheetState() override;

  QVariantList choices() const { return choices_; }
  bool empty() const { return empty_; }

  Q_INVOKABLE void open();
  Q_INVOKABLE void choose(int orbit);

 signals:
  void changed();

 private:
  void rebuild();
  bool watching_ = false;
  QVariantList choices_;
  bool empty_ = false;
};

}  // namespace tarn::call::ui
