#pragma once
// The settings of the assistant's do-not-disturb mirror (assistant_dnd_mirror.h): on or off, the
// mode the assistant takes while do-not-disturb lasts, and whether the earlier mode comes back.
// Shown only where the host has the bridge, with a user session, once the assistant and the
// settings are loaded, and when the policy grants the personal assistant. A save the host
// refuses puts the choice back. Threading: event loop only.

#include "app/ai/assistant/assistant_dnd.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QVariantList>

#include <memory>
#include <optional>

namespace tarn::ai {

class AssistantDndSectionState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool available READ available NOTIFY changed)
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  Q_PROPERTY(bool restore READ restore NOTIFY changed)
  // The assistant was never set up (settings version below 1): the mirror cannot act yet.
  Q_PROPERTY(bool needsSetup READ needsSetup NOTIFY changed)
  // The configured mode's text key.
  Q_PROPERTY(QString modeKey READ modeKey NOTIFY changed)
  // The picker's rows: {rowKey, value (the mode's wire name), label, labelKey, marked}.
  Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)

 public:
  explicit AssistantDndSectionState(QObject* parent = nullptr);
  ~AssistantDndSectionState() override;
  Q_INVOKABLE void start();
  Q_INVOKABLE void setEnabled(bool on);
  Q_INVOKABLE void setRestore(bool on);
  Q_INVOKABLE void choose(const QString& modeWire);

  bool available() const;
  bool enabled() const { return config_ && config_->enabled; }
  bool restore() const { return config_ ? config_->restore : true; }
  bool needsSetup() const { return enabled() && state_ && state_->settings.version < 1; }
  QString modeKey() const;
  QVariantList choices() const;

 signals:
  void changed();

 private:
  QCoro::Task<void> load();
  void save(AssistantDndConfig next);
  QCoro::Task<void> store(AssistantDndConfig next, AssistantDndConfig previous, bool forgetMemo);

  std::shared_ptr<DeviceDndBridge> bridge_;
  bool signedIn_ = false;
  std::optional<AssistantDndConfig> config_;
  std::optional<AssistantState> state_;
  platform::Subscription auth_;
  platform::Subscription assistant_;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The text key of a mode: "app.assistant.mode_" and its wire name ("auto" for auto).
QString assistantModeTextKey(AssistantMode mode);

}  // namespace tarn::ai
