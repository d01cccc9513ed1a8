#pragma once
// The actions on a team-inbox conversation (its screen's `actions`): take it, assign or
// transfer it, archive it, the delivery call with its pin, and a Jira issue for it; the menu
// that offers them as the conversation's status allows. Threading: event loop only.

#include "app/inbox/team/inbox_records.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::inbox {

class InboxConversationScreenState;

class InboxActionsState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a part of InboxConversationScreenState")
  Q_PROPERTY(bool showTake READ showTake NOTIFY changed)
  Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY changed)
  Q_PROPERTY(QString deliveryKey READ deliveryKey NOTIFY changed)
  Q_PROPERTY(QString deliveryPin READ deliveryPin NOTIFY changed)

 public:
  explicit InboxActionsState(InboxConversationScreenState& screen);

  Q_INVOKABLE void take();
  Q_INVOKABLE void archive();
  // After the routing sheet: assign (kind "user") or transfer to (kind, target).
  Q_INVOKABLE void route(bool assign, const QString& kind, const QString& targetId);
  Q_INVOKABLE void callDelivery();
  // A Jira issue for the conversation; the outcome comes as a toast with the issue's key.
  Q_INVOKABLE void createJiraIssue();

  // Whether the account offers Jira issues; true when that changed.
  bool setJiraAvailable(bool available);
  bool showTake() const;
  QVariantList menuEntries() const;
  QString deliveryKey() const;
  QString deliveryPin() const { return deliveryCall_ && deliveryCall_->pin ? *deliveryCall_->pin : QString(); }

 signals:
  void changed();

 private:
  QCoro::Task<void> runAction(std::function<QCoro::Task<InboxConversation>()> call, QString toastKey);
  QCoro::Task<void> runDelivery();

  InboxConversationScreenState& screen_;
  bool jiraAvailable_ = false;
  std::optional<DeliveryCallResult> deliveryCall_;
};

}  // namespace tarn::inbox
