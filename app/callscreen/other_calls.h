#pragma once
// OtherCalls: the calls beside the shown one (screen.otherCalls in QML): a row per call waiting
// to be answered (key "waiting-<id>", kind "waiting"), then one per other call on the line (key
// "other-call-<id>", kind "other", with how long it has been held); value = the call's id.
// act() is what a row's buttons do.
// Threading: event loop only.

#include "app/callscreen/call_screen_providers.h"
#include "app/callscreen/call_ui_row.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace tarn::call::ui {

class CallScreenState;

class OtherCalls : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)

 public:
  explicit OtherCalls(CallScreenState& screen);
  ~OtherCalls() override;

  QObject* rowsObject() const { return rows_.get(); }

  // A row's button: "switch", "decline", "hold-answer", "end-answer".
  Q_INVOKABLE void act(const QString& callId, const QString& action);

  // The calls changed, or a second passed (the hold times advance).
  void rebuild();
  void setHeldSince(const HeldSince& heldSince);

 private:
  CallScreenState& screen_;
  std::unique_ptr<platform::KeyedListModel<CallUiRow>> rows_;
  HeldSince heldSince_;
};

}  // namespace tarn::call::ui
