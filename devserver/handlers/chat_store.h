#pragma once
// The stand-in server's chat rooms in memory, shared by the handlers that serve them (chat.cpp
// owns and loads them; other chat handlers reach them through chatStoreOf).
#include "devserver/dev_server.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <optional>

namespace tarn::devserver {

struct RoomData {
  QJsonObject room;
  QJsonArray members;
  QList<QJsonObject> messages;  // by seq, oldest first
  QMap<QString, QString> byClientId;
};

struct Device {
  QString user;
  std::optional<QString> keyPackage;
  QList<QJsonObject> inbox;
};

struct ChatData {
  QMap<QString, Device> devices;
  int nextInbox = 1;
  QList<RoomData> rooms;
  QHash<QString, QByteArray> attachments;
  int nextAttachment = 1;
  RoomData* find(const QString& id) {
    for (RoomData& r : rooms)
      if (r.room.value(QStringLiteral("id")).toString() == id) return &r;
    return nullptr;
  }
};

// A message of `sender` in the room's generated history.
QJsonObject makeMessage(const QString& roomId, qint64 seq, const QString& sender, const QString& body,
                        const QString& at);
// The rooms of this server (loaded from its fixture on first use); none before the chat
// handlers are installed.
ChatData* chatStoreOf(const DevServer& server);

}  // namespace tarn::devserver
