#pragma once
// HubMarkRead: the hub's "mark all as read" (hub.markRead in QML): every unread room that is
// not archived is marked read up to its last message, then the list's head is read again. Its
// end is told through done(key), a text key to toast.
// Threading: event loop only.

#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::chat::hub {

class MessagesHubState;

class HubMarkRead : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  explicit HubMarkRead(MessagesHubState& hub);

  bool busy() const { return busy_; }

  // One run at a time; nothing before the hub started.
  Q_INVOKABLE void run();

 signals:
  void changed();
  void done(const QString& textKey);

 private:
  MessagesHubState& hub_;
  bool busy_ = false;
};

}  // namespace tarn::chat::hub
