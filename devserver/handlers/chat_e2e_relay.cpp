// The end-to-end relay of the stand-in server's chat (devices and inboxes in chat_store.h; the
// rooms themselves: chat.cpp): opaque base64 blobs; devices belong to the user who first put a
// key package under their id. Unknown rooms answer 404 "VELK-CHAT-ROOM-NOT-FOUND".
//
//   PUT    /api/v1/chat/devices/:device/e2e/key-package    {key_package_base64}; 204
//   GET    /api/v1/chat/rooms/:room/e2e/key-packages       {devices: [{device_id, user_id,
//          key_package_base64?}]} of the room's members (members only)
//   POST   /api/v1/chat/rooms/:room/e2e/deliver            {from_device_id, items: [{device_id,
//          kind: welcome|commit, payload_base64}]} into each device's inbox; 204
//   POST   /api/v1/chat/rooms/:room/e2e/enable             If-Match ("*" or the room's "v<version>"
//          tag, else 412; none 428), {from_device_id, welcomes: [{device_id, welcome_base64}]}
//          -> the room with e2e_enabled; already on 409 "VELK-CHAT-E2E-ALREADY-ON"
//   GET    /api/v1/chat/devices/:device/e2e/inbox          {items} (own devices only)
//   POST   /api/v1/chat/devices/:device/e2e/inbox/ack      {ids}; 204
//   A sending device that is not the caller's is refused (403), a receiving device that is not
//   a member's 422 "VELK-CHAT-E2E-MISMATCH".
//
// Control: POST /_control/chat/e2e/remove_device {device} -> {removed}: the device is gone from
// the relay (404 when unknown).
//          POST /_control/chat/rooms/:room/e2e/deliver {from_device_id, items} files the items in
// the devices' inboxes unchecked (a relay passing on what it should have refused) -> {delivered}.
//          POST /_control/chat/e2e/device {device, user, key_package_base64} -> {device}: a
// device of another user published its key package.
#include "devserver/dev_server.h"
#include "devserver/handlers/chat_routes.h"
#include "devserver/handlers/chat_store.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>

#include <optional>

namespace tarn::devserver {

namespace {

bool isMember(const RoomData& room, const QString& user) { return isRoomMember(room, user); }

bool isBase64Text(const QJsonValue& v) {
  if (!v.isString() || v.toString().isEmpty()) return false;
  const auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  return bool(decoded) && !decoded.decoded.isEmpty();
}

Reply noContent() {
  Reply reply;
  reply.status = 204;
  return reply;
}

void toInbox(ChatData& data, const QString& device, const QString& roomId, const QString& from, const QString& kind,
             const QString& payload) {
  data.devices[device].inbox.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("in-%1").arg(data.nextInbox++)},
                                                {QStringLiteral("created_at"), isoNow()},
                                                {QStringLiteral("kind"), kind},
                                                {QStringLiteral("payload_base64"), payload},
                                                {QStringLiteral("room_id"), roomId},
                                                {QStringLiteral("sender_device_id"), from}});
}

Reply putKeyPackage(ChatData& data, const Request& r, const QString& user) {
  const QString id = r.params.value(QStringLiteral("device"));
  const auto known = data.devices.constFind(id);
  if (known != data.devices.constEnd() && known->user != user) return forbidden();
  const QJsonValue kp = r.json().value(QStringLiteral("key_package_base64"));
  if (!isBase64Text(kp)) return badRequest(QStringLiteral("bad key package"));
  Device& d = data.devices[id];
  d.user = user;
  d.keyPackage = kp.toString();
  return noContent();
}

Reply keyPackages(ChatData& data, RoomData& room, const QString& user) {
  if (!isMember(room, user)) return forbidden();
  QJsonArray devices;
  for (auto it = data.devices.constBegin(); it != data.devices.constEnd(); ++it) {
    if (!isMember(room, it->user)) continue;
    QJsonObject entry{{QStringLiteral("device_id"), it.key()}, {QStringLiteral("user_id"), it->user}};
    if (it->keyPackage) entry.insert(QStringLiteral("key_package_base64"), *it->keyPackage);
    devices.append(entry);
  }
  return Reply::json(QJsonObject{{QStringLiteral("devices"), devices}});
}

// The sending device must be the caller's; every receiving device one of a member of the room.
std::optional<Reply> checkDevices(ChatData& data, RoomData& room, const QString& user, const QString& from,
                                  const QStringList& targets) {
  const auto sender = data.devices.constFind(from);
  if (sender == data.devices.constEnd() || sender->user != user) return forbidden();
  for (const QString& t : targets) {
    const auto target = data.devices.constFind(t);
    if (target == data.devices.constEnd() || !isMember(room, target->user))
      return Reply::problem(422, QStringLiteral("VELK-CHAT-E2E-MISMATCH"), QStringLiteral("unknown device"));
  }
  return std::nullopt;
}

Reply deliver(ChatData& data, RoomData& room, const Request& r, const QString& user) {
  const QJsonObject body = r.json();
  const QString from = body.value(QStringLiteral("from_device_id")).toString();
  const QJsonArray items = body.value(QStringLiteral("items")).toArray();
  QStringList targets;
  for (const QJsonValue& v : items) {
    const QJsonObject item = v.toObject();
    const QString kind = item.value(QStringLiteral("kind")).toString();
    if ((kind != u"welcome" && kind != u"commit") || !isBase64Text(item.value(QStringLiteral("payload_base64"))))
      return badRequest(QStringLiteral("bad delivery"));
    targets.append(item.value(QStringLiteral("device_id")).toString());
  }
  if (const auto refused = checkDevices(data, room, user, from, targets)) return *refused;
  const QString roomId = room.room.value(QStringLiteral("id")).toString();
  for (const QJsonValue& v : items) {
    const QJsonObject item = v.toObject();
    toInbox(data, item.value(QStringLiteral("device_id")).toString(), roomId, from,
            item.value(QStringLiteral("kind")).toString(), item.value(QStringLiteral("payload_base64")).toString());
  }
  return noContent();
}

Reply enable(ChatData& data, RoomData& room, const Request& r, const QString& user) {
  const QByteArray ifMatch = r.header("if-match");
  const qint64 version = room.room.value(QStringLiteral("version")).toInteger();
  if (ifMatch.isEmpty()) return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"));
  if (ifMatch != "*" && ifMatch != "\"v" + QByteArray::number(version) + '"')
    return Reply::problem(412, QStringLiteral("VELK-PRECONDITION-FAILED"), QStringLiteral("stale version"));
  if (room.room.value(QStringLiteral("e2e_enabled")).toBool())
    return Reply::problem(409, QStringLiteral("VELK-CHAT-E2E-ALREADY-ON"), QStringLiteral("already on"));
  const QJsonObject body = r.json();
  const QString from = body.value(QStringLiteral("from_device_id")).toString();
  const QJsonArray welcomes = body.value(QStringLiteral("welcomes")).toArray();
  QStringList targets;
  for (const QJsonValue& v : welcomes) {
    if (!isBase64Text(v.toObject().value(QStringLiteral("welcome_base64"))))
      return badRequest(QStringLiteral("bad welcome"));
    targets.append(v.toObject().value(QStringLiteral("device_id")).toString());
  }
  if (const auto refused = checkDevices(data, room, user, from, targets)) return *refused;
  const QString roomId = room.room.value(QStringLiteral("id")).toString();
  for (const QJsonValue& v : welcomes)
    toInbox(data, v.toObject().value(QStringLiteral("device_id")).toString(), roomId, from, QStringLiteral("welcome"),
            v.toObject().value(QStringLiteral("welcome_base64")).toString());
  room.room.insert(QStringLiteral("e2e_enabled"), true);
  room.room.insert(QStringLiteral("e2e_enabled_at"), isoNow());
  room.room.insert(QStringLiteral("e2e_enabled_by"), user);
  room.room.insert(QStringLiteral("version"), version + 1);
  return Reply::json(roomFor(room, user));
}

Device* ownDevice(ChatData& data, const Request& r, const QString& user) {
  const auto it = data.devices.find(r.params.value(QStringLiteral("device")));
  return it != data.devices.end() && it->user == user ? &*it : nullptr;
}

const ModuleRegistry::Add kChatE2eRelay([](DevServer& server) {
  DevServer* s = &server;
  auto userOf = [](const Request& r) { return r.user; };
  auto rooms = [s]() -> ChatData& { return chatStore(*s); };
  const QString base = QStringLiteral("/api/v1/chat/rooms");
  const QString devices = QStringLiteral("/api/v1/chat/devices/:device/e2e");
  server.addHandler(QStringLiteral("PUT"), devices + QStringLiteral("/key-package"),
                    [rooms, userOf](const Request& r) { return putKeyPackage(rooms(), r, userOf(r)); });
  server.addHandler(QStringLiteral("GET"), devices + QStringLiteral("/inbox"), [rooms, userOf](const Request& r) {
    Device* d = ownDevice(rooms(), r, userOf(r));
    if (!d) return forbidden();
    QJsonArray items;
    for (const QJsonObject& item : d->inbox) items.append(item);
    return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
  });
  server.addHandler(QStringLiteral("POST"), devices + QStringLiteral("/inbox/ack"), [rooms, userOf](const Request& r) {
    Device* d = ownDevice(rooms(), r, userOf(r));
    if (!d) return forbidden();
    QSet<QString> ids;
    for (const QJsonValue& v : r.json().value(QStringLiteral("ids")).toArray()) ids.insert(v.toString());
    d->inbox.removeIf(
        [&](const QJsonObject& item) { return ids.contains(item.value(QStringLiteral("id")).toString()); });
    return noContent();
  });
  server.addHandler(QStringLiteral("GET"), base + QStringLiteral("/:room/e2e/key-packages"),
                    inRoom(s, [](Call& c) { return keyPackages(c.data, c.room, c.user); }));
  server.addHandler(QStringLiteral("POST"), base + QStringLiteral("/:room/e2e/deliver"),
                    inRoom(s, [](Call& c) { return deliver(c.data, c.room, c.request, c.user); }));
  server.addHandler(QStringLiteral("POST"), base + QStringLiteral("/:room/e2e/enable"),
                    inRoom(s, [](Call& c) { return enable(c.data, c.room, c.request, c.user); }));
  // Deliveries the relay itself would refuse (a sender outside the room), as a hostile or broken
  // server would pass them on: {from_device_id, items: [{device_id, kind, payload_base64}]}.
  server.addControlHandler(
      QStringLiteral("POST"), QStringLiteral("/_control/chat/rooms/:room/e2e/deliver"), anyRoom(s, [](Call& c) {
        const QJsonObject body = c.request.json();
        const QString from = body.value(QStringLiteral("from_device_id")).toString();
        const QString roomId = c.room.room.value(QStringLiteral("id")).toString();
        const QJsonArray items = body.value(QStringLiteral("items")).toArray();
        for (const QJsonValue& v : items)
          toInbox(c.data, v[QStringLiteral("device_id")].toString(), roomId, from, v[QStringLiteral("kind")].toString(),
                  v[QStringLiteral("payload_base64")].toString());
        return Reply::json(QJsonObject{{QStringLiteral("delivered"), items.size()}});
      }));
  // A device that is gone (signed out, wiped): no longer listed in any room, its inbox dropped.
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/chat/e2e/remove_device"),
                           [rooms](const Request& r) {
                             const QString device = r.json().value(QStringLiteral("device")).toString();
                             if (rooms().devices.remove(device) == 0)
                               return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"));
                             return Reply::json(QJsonObject{{QStringLiteral("removed"), device}});
                           });
  // Another member's device with its key package, as that member's app would publish it.
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/chat/e2e/device"),
                           [rooms](const Request& r) {
                             const QJsonObject body = r.json();
                             const QString device = body.value(QStringLiteral("device")).toString();
                             const QString user = body.value(QStringLiteral("user")).toString();
                             const QJsonValue kp = body.value(QStringLiteral("key_package_base64"));
                             if (device.isEmpty() || user.isEmpty() || !isBase64Text(kp))
                               return badRequest(QStringLiteral("device, user and key_package_base64 needed"));
                             Device& d = rooms().devices[device];
                             d.user = user;
                             d.keyPackage = kp.toString();
                             return Reply::json(QJsonObject{{QStringLiteral("device"), device}});
                           });
});

}  // namespace
}  // namespace tarn::devserver
