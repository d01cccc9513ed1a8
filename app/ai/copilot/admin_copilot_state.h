#pragma once
// The administrator's copilot (the console's copilot tab): a conversation kept only while the
// tab is open, whose answers may carry change sets. One busy flag covers asking and the
// change-set actions. Applying and undoing first show every step (method, path, permission)
// in the question and pass the step-up; discarding runs at once. An action's reply replaces
// the change set in every turn that shows it. Replies after the tab closed change nothing.
// Threading: event loop only.

#include "app/ai/copilot/copilot_turns.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

namespace tarn::auth {
class StepUpPrompter;
}

namespace tarn::ai {

class CopilotController;

class AdminCopilotScreenState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractListModel* turns READ turns CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // The key of the last ask's failure ("app.admin_copilot.ai_off", the console's forbidden
  // text, "app.admin_copilot.error"), or "".
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(int inputLimit READ inputLimit CONSTANT)
  // The question before an apply or undo.
  Q_PROPERTY(bool confirming READ confirming NOTIFY changed)
  Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY changed)
  Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY changed)
  Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
  Q_PROPERTY(QVariantMap confirmArgs READ confirmArgs NOTIFY changed)
  Q_PROPERTY(QStringList confirmSteps READ confirmSteps NOTIFY changed)

 public:
  explicit AdminCopilotScreenState(QObject* parent = nullptr);
  ~AdminCopilotScreenState() override;

  QAbstractListModel* turns() { return &turns_; }
  const CopilotTurnsModel& turnList() const { return turns_; }
  bool busy() const { return busy_; }
  QString errorKey() const { return errorKey_; }
  int inputLimit() const;
  bool confirming() const { return confirming_; }
  QString confirmTitle() const { return confirmTitle_; }
  QString confirmMessage() const { return confirmMessage_; }
  QString confirmLabel() const { return confirmLabel_; }
  QVariantMap confirmArgs() const { return confirmArgs_; }
  QStringList confirmSteps() const { return confirmSteps_; }

  // Where the step-up dialog shows (AuthServices.stepUp); `page` is the tab whose visibility counts.
  Q_INVOKABLE void setScreen(QObject* stepUp, QObject* page);
  // Sends the trimmed text; false (nothing sent) when it is blank or the screen is busy.
  Q_INVOKABLE bool ask(const QString& text);
  Q_INVOKABLE void apply(const QString& changeSetId);
  Q_INVOKABLE void discard(const QString& changeSetId);
  Q_INVOKABLE void undo(const QString& changeSetId);
  Q_INVOKABLE void answerConfirm(bool confirmed);

 signals:
  void changed();
  void toast(const QString& key, const QVariantMap& args);
  void confirmAnswered(bool confirmed);
  void scrollToEnd();

 private:
  enum class Action { apply, discard, undo };
  bool shown() const;
  std::optional<ChangeSetView> findChangeSet(const QString& id) const;
  void act(const QString& id, Action action);
  QCoro::Task<void> asking(QString question, QList<CopilotTurn> history);
  QCoro::Task<void> acting(ChangeSetView changeSet, Action action);
  QCoro::Task<bool> confirm(ChangeSetView changeSet, bool applying);
  QCoro::Task<bool> stepUp();

  CopilotTurnsModel turns_;
  bool busy_ = false;
  bool confirming_ = false;
  QString errorKey_;
  QString confirmTitle_, confirmMessage_, confirmLabel_;
  QVariantMap confirmArgs_;
  QStringList confirmSteps_;
  QPointer<auth::StepUpPrompter> stepUp_;
  QPointer<QObject> page_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::ai
