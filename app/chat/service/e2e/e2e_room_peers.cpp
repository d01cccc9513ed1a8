// The end-to-end session's room peers: the other devices' keys, their changes and verification marks.
#include "app/chat/service/e2e/e2e_room_peers.h"
#include "app/chat/service/e2e/e2e_room_groups.h"
#include "app/chat/service/e2e/e2e_session_parts.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>

#include <algorithm>

namespace tarn::chat {

using namespace detail;

// Turns the relay's key package lists into what the session knows of each room's devices: who owns
// them, which keys the other users hold and which of those were verified. The public key is first
// read out of each package, then the listing is compared with the stored keys, and status, safety
// numbers and marks work from that stored map. Keys are kept as base64 text, the form in which
// they are compared and saved. Recording a listing changes memory only and leaves saving to the
// caller, while marking keys as verified saves by itself.
QCoro::Task<QList<PeerDevice>> E2eRoomPeers::peerDevicesOf(QList<KeyPackageEntry> entries) {
  auto self = session_.shared_from_this();
  QList<PeerDevice> out;
  for (const KeyPackageEntry& e : entries) {
    PeerDevice d{e.deviceId, e.userId, std::nullopt, std::nullopt};
    if (e.keyPackageBase64) {
      if (const std::optional<QByteArray> kp = unb64(*e.keyPackageBase64)) {
        QCoro::Task<platform::Outcome<QByteArray>> keyTask =
            platform::outcomeOf([&] { return session_.library_.publicKeyOf(*kp); });
        platform::Outcome<QByteArray> key = co_await std::move(keyTask);
        if (key) {
          d.devicePublicKey = std::move(key).value();
          d.keyPackage = *kp;
        } else {
          platform::noteHandledFailure("chat.e2e", "the device's public key was not read", key.failure());
        }
      }
    }
    // A device whose package is absent or does not read is still listed, with both optionals
    // empty, so its user can be recorded.
    out.append(d);
  }
  co_return out;
}

void E2eRoomPeers::recordPeers(const QString& roomId, const QList<PeerDevice>& devices, std::optional<ChatTime> at) {
  const auto me = std::find_if(devices.begin(), devices.end(),
                               [&](const PeerDevice& d) { return d.deviceId == session_.deviceId_; });
  QHash<QString, QString>& users = deviceUsers_[roomId];
  for (const PeerDevice& d : devices) users.insert(d.deviceId, d.userId);
  // The own entry tells which user is this one; without it, the user's other devices could not be
  // told from peers, so the stored keys stay as they were.
  if (me == devices.end()) return;
  const QString myUser = me->userId;
  QMap<QString, QString> next;
  for (const PeerDevice& d : devices)
    if (d.userId != myUser && d.devicePublicKey) next.insert(d.deviceId, b64(*d.devicePublicKey));
  // A listing with no readable peer key keeps the stored keys and marks instead of wiping them.
  if (next.isEmpty()) return;
  const QMap<QString, QString> stored = peers_.value(roomId);
  // The first keys of a room are taken as they come, since there is nothing to compare them with.
  if (!stored.isEmpty()) {
    QStringList changed;
    for (const PeerDevice& d : devices) {
      if (d.userId == myUser || !d.devicePublicKey || changed.contains(d.userId)) continue;
      // A device not stored before looks up as an empty string, so a new device counts as a change
      // too. With d1 stored for a user and d1 and d2 now listed, d2 differs and the user is noted,
      // once per listing however many devices differ. A device that is gone causes no change.
      if (stored.value(d.deviceId) != next.value(d.deviceId)) changed.append(d.userId);
    }
    if (!changed.isEmpty()) {
      const ChatTime when = at.value_or(ChatTime::fromDateTime(session_.clock_->now()));
      for (const QString& user : changed) changes_[roomId].append(E2eChange{when, user});
      // The marks of the whole room go, also those of users whose keys stayed the same.
      verified_.remove(roomId);
    }
  }
  peers_.insert(roomId, next);
}

E2eRoomStatus E2eRoomPeers::roomStatus(const QString& roomId) const {
  E2eRoomStatus s;
  s.hasGroup = session_.groups().hasGroup(roomId);
  const QList<E2eChange> changes = changes_.value(roomId);
  s.changes = QList<E2eChange>(changes.rbegin(), changes.rend());  // newest first
  const QMap<QString, QString> peers = peers_.value(roomId);
  const auto marks = verified_.constFind(roomId);
  // std::all_of is true for an empty map, so a room without known peers is ruled out first. With
  // peer keys K1 and K2 and a mark for K1 alone, the room is not verified.
  s.verified = !peers.isEmpty() && marks != verified_.constEnd() &&
               std::all_of(peers.begin(), peers.end(), [&](const QString& key) { return marks->contains(key); });
  return s;
}

std::optional<QString> E2eRoomPeers::safetyNumberWith(const QString& roomId, const QString& peerDeviceId) const {
  if (!session_.device_) return std::nullopt;
  const QMap<QString, QString> peers = peers_.value(roomId);
  const auto it = peers.constFind(peerDeviceId);
  if (it == peers.constEnd()) return std::nullopt;
  const std::optional<QByteArray> key = unb64(*it);
  if (!key) return std::nullopt;
  return QString::fromLatin1(safetyNumber(session_.device_->publicKey(), *key));
}

QCoro::Task<void> E2eRoomPeers::markVerified(QString roomId, QStringList comparedKeys) {
  auto self = session_.shared_from_this();
  const QMap<QString, QString> peers = peers_.value(roomId);
  // Starting from the marks already there lets keys be compared in several goes: K1 marked now and
  // K2 later leaves both marked. Compared keys that no current peer holds are ignored.
  QSet<QString> marks = verified_.value(roomId);
  for (const QString& key : peers)
    if (comparedKeys.contains(key)) marks.insert(key);
  if (comparedKeys.isEmpty() || marks.isEmpty())
    verified_.remove(roomId);
  else
    verified_.insert(roomId, marks);
  QCoro::Task<bool> saving = session_.save();
  co_await std::move(saving);
}

QCoro::Task<std::optional<bool>> E2eRoomPeers::signedByUser(QString roomId, QString deviceId, QString userId) {
  std::optional<bool> bound;
  if (const auto known = deviceUsers_.value(roomId).constFind(deviceId); known != deviceUsers_.value(roomId).constEnd())
    bound = *known == userId;
  // A device already known is answered from memory without asking the relay.
  if (!bound) {
    // A device not listed yet (a new one, or a run that has not read the room): read the list.
    QCoro::Task<platform::Outcome<QList<KeyPackageEntry>>> entriesTask =
        platform::outcomeOf([&] { return session_.relay_->keyPackages(roomId); });
    const platform::Outcome<QList<KeyPackageEntry>> entries = co_await std::move(entriesTask);
    if (!entries) qCDebug(lcE2e).noquote() << "room devices not read:" << platform::describeError(entries.failure());
    if (entries) {
      QHash<QString, QString>& users = deviceUsers_[roomId];
      for (const KeyPackageEntry& e : entries.value()) users.insert(e.deviceId, e.userId);
      // A device missing even from the fresh list looks up as an empty string, which does not
      // equal a non-empty user id, so the answer is false and not none.
      bound = users.value(deviceId) == userId;
    }
  }
  co_return bound;
}

void E2eRoomPeers::restoreFrom(const QJsonObject& record) {
  const QJsonObject peers = record.value(QStringLiteral("peers")).toObject();
  for (auto it = peers.begin(); it != peers.end(); ++it) {
    if (!it.value().isObject()) continue;
    QMap<QString, QString> keys;
    const QJsonObject inner = it.value().toObject();
    for (auto k = inner.begin(); k != inner.end(); ++k)
      if (k.value().isString()) keys.insert(k.key(), k.value().toString());
    peers_.insert(it.key(), keys);
  }
  const QJsonObject verified = record.value(QStringLiteral("verified")).toObject();
  for (auto it = verified.begin(); it != verified.end(); ++it) {
    if (!it.value().isArray()) continue;
    QSet<QString> keys;
    for (const QJsonValue& v : it.value().toArray())
      if (v.isString()) keys.insert(v.toString());
    verified_.insert(it.key(), keys);
  }
  const QJsonObject changes = record.value(QStringLiteral("changes")).toObject();
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    if (!it.value().isArray()) continue;
    QList<E2eChange> list;
    for (const QJsonValue& v : it.value().toArray()) {
      const QJsonObject c = v.toObject();
      const std::optional<ChatTime> at = ChatTime::parse(c.value(QStringLiteral("at")).toString());
      // A change without a readable time or a user is dropped alone; the others keep their order,
      // oldest first.
      if (!at || !c.value(QStringLiteral("user")).isString()) continue;
      list.append(E2eChange{*at, c.value(QStringLiteral("user")).toString()});
    }
    changes_.insert(it.key(), list);
  }
}

void E2eRoomPeers::writeTo(QJsonObject& record) const {
  QJsonObject peers, verified, changes;
  for (auto it = peers_.begin(); it != peers_.end(); ++it) {
    QJsonObject keys;
    for (auto k = it->begin(); k != it->end(); ++k) keys.insert(k.key(), k.value());
    peers.insert(it.key(), keys);
  }
  for (auto it = verified_.begin(); it != verified_.end(); ++it) {
    // A QSet has no fixed order, so the keys are sorted to write equal marks as equal JSON.
    QStringList keys(it->begin(), it->end());
    keys.sort();
    verified.insert(it.key(), QJsonArray::fromStringList(keys));
  }
  for (auto it = changes_.begin(); it != changes_.end(); ++it) {
    QJsonArray list;
    for (const E2eChange& c : *it)
      list.append(QJsonObject{{QStringLiteral("at"), c.at.dateTime().toUTC().toString(Qt::ISODateWithMs)},
                              {QStringLiteral("user"), c.user}});
    changes.insert(it.key(), list);
  }
  record.insert(QStringLiteral("peers"), peers);
  record.insert(QStringLiteral("verified"), verified);
  record.insert(QStringLiteral("changes"), changes);
}

}  // namespace tarn::chat
