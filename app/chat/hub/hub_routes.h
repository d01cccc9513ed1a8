#pragma once
// HubRoutes: where the hub's rows and menu entries lead (hub.routes in QML): the page of a room,
// of an SMS thread or inbox conversation, of a full-screen menu entry, and the new-text sheet a
// feature brings. Threading: event loop only.

#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::chat::hub {

class MessagesHubState;

class HubRoutes : public QObject {
  Q_OBJECT

 public:
  explicit HubRoutes(MessagesHubState& hub);

  // The full-screen page of a menu entry ("blocked", "settings", "archives"); "" for others.
  Q_INVOKABLE static QString menuRoute(const QString& action);
  // The page of the room route ("" while no feature shows rooms).
  Q_INVOKABLE QString roomPage() const;
  // The new-text sheet a feature brings ("" while none does).
  Q_INVOKABLE QString smsSheet() const;
  Q_INVOKABLE QString roomIdAt(int row) const;
  // The route of an SMS thread or inbox conversation row ("/inbox/<id>", "/sms/<id>", the id
  // encoded), "" for other rows; and the page a route pattern shows ("" when none is registered).
  Q_INVOKABLE QString conversationRouteAt(int row) const;
  Q_INVOKABLE QString pageOfRoute(const QString& pattern) const;

 private:
  MessagesHubState& hub_;
};

}  // namespace tarn::chat::hub
