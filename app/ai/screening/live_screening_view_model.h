#pragma once
// The live screening page's state for QML (route "/assistant/live/:id"): one screening of the
// session store by its lower-case id, and its commands through ScreeningSessions::sendCommand.
// One command at a time (its busy label); the outcome is told as a toast key after
// "app.screening.", never for a page that closed while the command was out.
// Threading: event loop only.

#include "app/platform/async/subscription.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

namespace tarn::ai {

class LiveScreeningViewModel : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString sessionId READ sessionId WRITE setSessionId NOTIFY changed)
  // The id is a UUID; any other id shows the not-found state and reads and sends nothing.
  Q_PROPERTY(bool validId READ validId NOTIFY changed)
  Q_PROPERTY(bool known READ known NOTIFY changed)
  Q_PROPERTY(QString who READ who NOTIFY changed)
  // The key after "app.screening." and whether the phase shows progress.
  Q_PROPERTY(QString statusKey READ statusKey NOTIFY changed)
  Q_PROPERTY(bool progress READ progress NOTIFY changed)
  Q_PROPERTY(QString summary READ summary NOTIFY changed)
  Q_PROPERTY(bool gap READ gap NOTIFY changed)
  // [{speaker, text, partial}]
  Q_PROPERTY(QVariantList turns READ turns NOTIFY changed)
  Q_PROPERTY(bool asking READ asking NOTIFY changed)
  Q_PROPERTY(QString question READ question NOTIFY changed)
  Q_PROPERTY(QStringList options READ options NOTIFY changed)
  Q_PROPERTY(bool canDecide READ canDecide NOTIFY changed)
  Q_PROPERTY(bool canSay READ canSay NOTIFY changed)
  Q_PROPERTY(QString busy READ busy NOTIFY changed)
 public:
  explicit LiveScreeningViewModel(QObject* parent = nullptr) : ViewModel(parent) {}
  ~LiveScreeningViewModel() override;
  QString sessionId() const { return id_; }
  void setSessionId(const QString& id);
  bool known() const;
  QString who() const;
  QString statusKey() const;
  bool progress() const;
  QString summary() const;
  bool gap() const;
  QVariantList turns() const;
  bool asking() const;
  QString question() const;
  QStringList options() const;
  bool canDecide() const;
  bool canSay() const;
  QString busy() const { return busy_; }

  bool validId() const;
  Q_INVOKABLE void start();
  Q_INVOKABLE void take();
  Q_INVOKABLE void reject(const QString& how);
  Q_INVOKABLE void answer(const QString& option);
  Q_INVOKABLE void say(const QString& text);

 signals:
  void changed();
  void notice(const QString& key);

 private:
  QCoro::Task<void> send(QString label, QString cmd, QString how, QString questionId, QString answerId, QString text);
  QString id_;
  QString busy_;
  bool started_ = false;
  std::shared_ptr<bool> shown_ = std::make_shared<bool>(true);
  platform::Subscription sub_;
};

}  // namespace tarn::ai
