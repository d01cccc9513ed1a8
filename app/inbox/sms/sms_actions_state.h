#pragma once
// The actions on an SMS thread's peer (its screen's `actions`): a call to the number, and one
// tap that adds a block rule for it (calls and texts), then the toast.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

namespace tarn::inbox {

class SmsConversationScreenState;

class SmsActionsState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a part of SmsConversationScreenState")
  Q_PROPERTY(bool blocking READ blocking NOTIFY changed)

 public:
  explicit SmsActionsState(SmsConversationScreenState& screen);

  Q_INVOKABLE void call();
  Q_INVOKABLE void block();

  bool blocking() const { return blocking_; }

 signals:
  void changed();

 private:
  QCoro::Task<void> runBlock(QString number);

  SmsConversationScreenState& screen_;
  bool blocking_ = false;
};

}  // namespace tarn::inbox
