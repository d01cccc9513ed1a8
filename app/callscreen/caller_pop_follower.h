#pragma once
// CallerPopFollower: which calls the CRM caller pop follows, and in which phase each is.
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>

#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tarn::call {
struct PhoneState;
}

namespace tarn::call::ui {

// One call the pop follows: "ring" while it rings here, "answer" once answered here or on
// another of the user's devices.
struct CallerPopCall {
  QString callId;
  QString number;
  QString phase;
  bool answeredElsewhere = false;
  bool operator==(const CallerPopCall&) const = default;
};

// The incoming calls of the line whatever call the screen shows (a second call ringing during
// an active one included), and the calls lately answered on another device: the call layer
// gives each its own caller pop, which opens the CRM page once per call.
QList<CallerPopCall> callerPopCalls(const QList<CallerPopCall>& before, const QList<CallInfo>& calls,
                                    const std::optional<CallInfo>& lastEnded);

class CallerPopFollower : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractListModel* calls READ calls CONSTANT)

 public:
  explicit CallerPopFollower(QObject* parent = nullptr);
  Q_INVOKABLE void start();
  QAbstractListModel* calls() const { return calls_.get(); }

 private:
  std::unique_ptr<platform::KeyedListModel<CallerPopCall>> calls_;
  bool started_ = false;
};

}  // namespace tarn::call::ui
