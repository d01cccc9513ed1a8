#pragma once
// CallControls: the shown call's control buttons (screen.controls in QML): a row per button
// (key "call-mute", "call-keypad", "call-audio" with two outputs or more, and for an active or
// held call "call-hold", "call-add", "call-more"), none while the call rings; press() is what a
// button or its key does.
// Threading: event loop only.

#include "app/callscreen/call_ui_row.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace tarn::call::ui {

class CallScreenState;

class CallControls : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)

 public:
  explicit CallControls(CallScreenState& screen);
  ~CallControls() override;

  QObject* rowsObject() const { return rows_.get(); }

  // A button of the shown call, by its key ("call-hangup" and "call-video" too).
  Q_INVOKABLE void press(const QString& controlKey);

  // The shown call or the audio outputs changed.
  void rebuild();

 private:
  CallScreenState& screen_;
  std::unique_ptr<platform::KeyedListModel<CallUiRow>> rows_;
};

}  // namespace tarn::call::ui
