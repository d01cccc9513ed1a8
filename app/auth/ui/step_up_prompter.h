#pragma once
// Where step-up dialogs are shown: one per run, reached from QML as AuthServices.stepUp. A protected
// action calls ensure() from C++ (a task that gives true when the action may go on) or
// ensureStepUp(screen, forced, done) from QML; both run tarn::auth::ensureStepUp with the run's
// state container. The dialog open now is `dialog` (none while none is); the root view's
// StepUpDialogHost shows it and the toasts asked for. A second request while a dialog is open
// cancels the first one.
// Threading: event loop only.

#include "app/auth/step_up.h"
#include "app/auth/ui/step_up_dialog_state.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QJSValue>

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::auth {

class StepUpPrompter : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* dialog READ dialog NOTIFY dialogChanged)
  // Set by the host view while it is there to show dialogs.
  Q_PROPERTY(bool hosted READ hosted WRITE setHosted NOTIFY hostedChanged)

 public:
  explicit StepUpPrompter(QObject* parent = nullptr);
  ~StepUpPrompter() override;

  // The run's container; it must outlive this object or be cleared first.
  void setContainer(platform::ProviderContainer* container) { container_ = container; }

  QObject* dialog() const;
  StepUpDialogState* dialogState() const { return dialog_; }
  bool hosted() const { return hosted_; }
  void setHosted(bool hosted);

  // The screen of a caller whose own screen is shown while `shown` says so.
  StepUpScreen screen(std::function<bool()> shown);
  // False without a container.
  QCoro::Task<bool> ensure(std::function<bool()> shown, bool forced);
  // From QML: `screen` is the calling page (its visibility counts), `done` gets true or false.
  Q_INVOKABLE void ensureStepUp(QObject* screen, bool forced, const QJSValue& done);

 signals:
  void dialogChanged();
  void hostedChanged();
  void toastRequested(const QString& textKey);

 private:
  QCoro::Task<std::optional<int>> ask(StepUpPolicy policy);

  platform::ProviderContainer* container_ = nullptr;
  QPointer<StepUpDialogState> dialog_;
  bool hosted_ = false;
  bool closing_ = false;
};

}  // namespace tarn::auth
