#pragma once
// What the call screen's captions panel shows of on-device AI for one call: the in-call
// assistant (made on first use for the shown call, disposed when the call changes or the
// panel goes) and the summary of the captions so far, both offered only while the device can
// summarise in the app's language. The summary's result and failures come out as signals for
// the view's dialog and toasts; nothing comes out after the panel went.
// Threading: event loop only.

#include "app/ai/ondevice/in_call_assistant.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tarn::ai {

class InCallAssistantPanelState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString callId READ callId WRITE setCallId NOTIFY changed)
  Q_PROPERTY(QString youLabel MEMBER you_ NOTIFY changed)
  Q_PROPERTY(QString themLabel MEMBER them_ NOTIFY changed)
  Q_PROPERTY(bool offered READ offered NOTIFY changed)
  Q_PROPERTY(bool on READ on NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QStringList notes READ notes NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool summarising READ summarising NOTIFY changed)
 public:
  explicit InCallAssistantPanelState(QObject* parent = nullptr);
  ~InCallAssistantPanelState() override;

  QString callId() const { return callId_; }
  void setCallId(const QString& id);
  bool offered() const { return offered_; }
  bool on() const { return assistant_ && assistant_->state().on; }
  bool busy() const { return assistant_ && assistant_->state().busy; }
  QStringList notes() const { return assistant_ ? assistant_->state().suggestions : QStringList(); }
  QString errorKey() const { return assistant_ ? assistant_->state().errorKey : QString(); }
  bool summarising() const { return summarising_; }
  // The captions to use in place of the call's own (tests).
  void setCaptions(call::captions::LiveCaptions* captions);

  Q_INVOKABLE void start();
  Q_INVOKABLE void toggle();
  Q_INVOKABLE void summarise();

 signals:
  void changed();
  void toast(const QString& key);
  void result(const QString& text, const QString& titleKey);

 private:
  call::captions::LiveCaptions* captions();
  QCoro::Task<void> summarising(QString text);
  void drop();

  QString callId_;
  QString you_, them_;
  bool offered_ = false;
  bool summarising_ = false;
  bool started_ = false;
  QPointer<call::captions::LiveCaptions> captions_;
  std::unique_ptr<InCallAssistant> assistant_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::ai
