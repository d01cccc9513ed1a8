#pragma once
// The on-device AI switch row of the settings hub, for the app's current language: the
// setting, the line under it (the model downloading, switched off on the machine, else the
// hint), and whether the row is offered at all. Threading: event loop only.

#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QString>

namespace tarn::ai {

class OnDeviceAiSettingState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  Q_PROPERTY(QString subtitleKey READ subtitleKey NOTIFY changed)
  Q_PROPERTY(bool offered READ offered NOTIFY changed)
 public:
  explicit OnDeviceAiSettingState(QObject* parent = nullptr) : ViewModel(parent) {}
  bool enabled() const { return enabled_; }
  QString subtitleKey() const { return subtitleKey_; }
  bool offered() const { return offered_; }
  Q_INVOKABLE void start();
  Q_INVOKABLE void setEnabled(bool on);

 signals:
  void changed();

 private:
  bool enabled_ = true;
  bool offered_ = false;
  QString subtitleKey_ = QStringLiteral("app.ondevice_ai.setting_hint");
  bool started_ = false;
};

}  // namespace tarn::ai
