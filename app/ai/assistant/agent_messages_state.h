#pragma once
// The agent messages page's state for QML (AgentMessagesScreen.qml, route
// "/settings/agent-messages"): the messages AI agents took for the user as rows in the server's
// order, the loading and failure states, and marking an unread message read. Signed in as a
// phone device alone, the page asks for nothing and says the list cannot be loaded.
// Threading: event loop only.

#include "app/core/history/agent_messages.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/async_value.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractItemModel>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace tarn::ai {

using recents::AgentMessage;
using recents::AgentMessageRowView;

struct AgentMessageRow {
  QString id;
  AgentMessageRowView view;
  bool operator==(const AgentMessageRow&) const = default;
};

class AgentMessagesState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  // The load failed (or cannot be made: a device-only sign-in, which offers no retry).
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)

 public:
  explicit AgentMessagesState(QObject* parent = nullptr);
  ~AgentMessagesState() override;

  QAbstractItemModel* rows() const;
  int count() const;
  bool loading() const { return !deviceOnly_ && state_.isLoading() && !state_.hasValue(); }
  bool failed() const { return deviceOnly_ || (state_.hasError() && !state_.isLoading()); }
  bool canRetry() const { return !deviceOnly_ && failed(); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // Only an unread message reacts: it is marked read, then the list and the count are read again.
  Q_INVOKABLE void markRead(const QString& id);

 signals:
  void changed();
  // The toast to show: the text key.
  void notice(const QString& key);

 private:
  void follow(bool deviceOnly);
  void rebuild();

  std::unique_ptr<platform::KeyedListModel<AgentMessageRow, QString>> rows_;
  platform::AsyncValue<QList<AgentMessage>> state_ = platform::AsyncValue<QList<AgentMessage>>::loading();
  bool started_ = false;
  bool deviceOnly_ = false;
  bool listWatched_ = false;
};

}  // namespace tarn::ai
