#pragma once
// The assistant page's state for QML (route "/assistant"): whether the assistant is on, its
// look, the five modes with the ones the company allows, and the pause; every change goes
// through the assistant's state holder, and a refused one is told as a text key.
// Threading: event loop only.

#include "app/platform/async/subscription.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::ai {

class AssistantSettingsViewModel : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // "loading", "none" (no assistant on this server or account), "failed", "ready".
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  // The AssistantLook member's name: "on", "off", "paused", "overBudget", "unavailable".
  Q_PROPERTY(QString look READ look NOTIFY changed)
  Q_PROPERTY(QString mode READ mode NOTIFY changed)
  // [{wire, key, allowed}] in the order of the modes.
  Q_PROPERTY(QVariantList modes READ modes NOTIFY changed)
  Q_PROPERTY(bool locked READ locked NOTIFY changed)
  Q_PROPERTY(bool paused READ paused NOTIFY changed)
  // The pause's end as local time of day ("" while not paused).
  Q_PROPERTY(QString pausedUntil READ pausedUntil NOTIFY changed)
  Q_PROPERTY(int today READ today NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
 public:
  explicit AssistantSettingsViewModel(QObject* parent = nullptr) : ViewModel(parent) {}
  QString phase() const { return phase_; }
  bool enabled() const;
  QString look() const;
  QString mode() const;
  QVariantList modes() const;
  bool locked() const;
  bool paused() const;
  QString pausedUntil() const;
  int today() const;
  bool busy() const { return busy_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void setEnabled(bool on);
  Q_INVOKABLE void setMode(const QString& wire);
  // "one_hour" or "until_tomorrow".
  Q_INVOKABLE void pause(const QString& span);
  Q_INVOKABLE void resume();

 signals:
  void changed();
  // A refused change: the text key to show ("app.assistant.error_…").
  void notice(const QString& key);

 private:
  template <class F>
  void run(F change);
  QCoro::Task<void> runTask(QCoro::Task<std::optional<QString>> change);

  QString phase_ = QStringLiteral("loading");
  bool started_ = false;
  bool busy_ = false;
  platform::Subscription sub_;
};

}  // namespace tarn::ai
