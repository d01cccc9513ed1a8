#pragma once
// The flow-notifications page's state for QML (FlowNotificationsScreen.qml, route
// "/settings/flow-notifications"): the cards in the server's order, the loading and failure
// states, marking a plain notice read, and answering an open approval. An approval is answered
// once: its buttons are busy from the tap until the answer is back. Every change is a request
// followed by a reload of the list and of the badge. Signed in as a phone device alone, the page
// asks for nothing and says the list cannot be loaded. Threading: event loop only.

#include "app/notify/flow/flow_notifications.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/async_value.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractItemModel>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <memory>

namespace tarn::notify {

struct FlowCardRow {
  QString id;
  QString title;
  QString meta;
  QString message;
  bool unread = false;
  bool open = false;          // an approval waiting for an answer
  bool allowComment = false;  // only while open
  QString closes;             // the closing-time line while open
  QVariantList buttons;       // {id, label, primary} while open
  QString stateLine;          // an approval no longer open
  bool tappable = false;      // an unread notice without an approval
  bool busy = false;
  bool operator==(const FlowCardRow&) const = default;
};

class FlowNotificationsState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)

 public:
  explicit FlowNotificationsState(QObject* parent = nullptr);
  ~FlowNotificationsState() override;

  QAbstractItemModel* rows() const;
  int count() const;
  bool loading() const { return !deviceOnly_ && state_.isLoading() && !state_.hasValue(); }
  bool failed() const { return deviceOnly_ || (state_.hasError() && !state_.isLoading()); }
  bool canRetry() const { return !deviceOnly_ && failed(); }

  Q_INVOKABLE void start();
  // Retry after a failure and pull-to-refresh: the list is asked for again.
  Q_INVOKABLE void reload();
  // Only an unread notice without an approval reacts.
  Q_INVOKABLE void markRead(const QString& id);
  // Only an open approval that is not busy reacts; the comment is sent trimmed (none when empty).
  Q_INVOKABLE void answer(const QString& id, const QString& buttonId, const QString& comment);

 signals:
  void changed();
  // The toast to show: the text key.
  void notice(const QString& key);

 private:
  void follow(bool deviceOnly);
  void rebuild();
  const FlowNotification* find(const QString& id) const;
  // The card shown from the server's reply until the reloaded list comes.
  void replaceCard(const FlowNotification& n);
  void afterChange();

  std::unique_ptr<platform::KeyedListModel<FlowCardRow, QString>> rows_;
  platform::AsyncValue<QList<FlowNotification>> state_ = platform::AsyncValue<QList<FlowNotification>>::loading();
  QSet<QString> busy_;
  bool started_ = false;
  bool deviceOnly_ = false;
  bool listWatched_ = false;
};

}  // namespace tarn::notify
