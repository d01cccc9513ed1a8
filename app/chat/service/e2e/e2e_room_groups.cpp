// The end-to-end session's room groups: enabling a room, its members kept in step, the group map kept.
#include "app/chat/service/e2e/e2e_room_groups.h"
#include "app/chat/service/e2e/e2e_session_parts.h"

#include "app/platform/async/serial_queue.h"

#include <algorithm>

namespace tarn::chat {

using namespace detail;

// Creates a room's MLS group and later adds or removes members so that it matches the devices the
// relay lists. Enabling adds the keyed devices in one commit, keeps the group under its room and
// hands the Welcomes to the relay. A refresh gives the listing to the session's peers part first
// and then queues a membership sync, in which one chosen device commits. Device, relay, clock and
// saving are the session's, shared with its other parts.
E2eRoomGroups::E2eRoomGroups(E2eSession& session) : session_(session) {}

E2eRoomGroups::~E2eRoomGroups() = default;

std::optional<QByteArray> E2eRoomGroups::groupOf(const QString& roomId) const {
  const auto it = rooms_.constFind(roomId);
  return it == rooms_.constEnd() ? std::nullopt : std::optional<QByteArray>(*it);
}

platform::SerialQueue& E2eRoomGroups::roomQueue(const QString& roomId) {
  auto& q = roomQueues_[roomId];
  if (!q) q = std::make_unique<platform::SerialQueue>();
  return *q;
}

QCoro::Task<E2eRoomStatus> E2eRoomGroups::refreshRoom(QString roomId, std::optional<ChatTime> at) {
  auto self = session_.shared_from_this();
  E2eRoomPeers& peers = session_.peers();
  QCoro::Task<MlsDevice> ensuring = session_.ensureDevice();
  co_await std::move(ensuring);
  QCoro::Task<QList<KeyPackageEntry>> listing = session_.relay_->keyPackages(roomId);
  const QList<KeyPackageEntry> entries = co_await std::move(listing);
  QCoro::Task<QList<PeerDevice>> reading = peers.peerDevicesOf(entries);
  const QList<PeerDevice> devices = co_await std::move(reading);
  // recordPeers returns nothing, so the change count before and after tells whether it noted a key
  // change; this step saves just in that case.
  const qsizetype before = peers.changeCount(roomId);
  peers.recordPeers(roomId, devices, at);
  if (peers.changeCount(roomId) != before) {
    QCoro::Task<bool> saving = session_.save();
    co_await std::move(saving);
  }
  if (groupOf(roomId)) {
    QCoro::Task<bool> syncing = stepDone([&] { return syncMembers(roomId, devices); }, "membership sync failed:");
    co_await std::move(syncing);
  }
  co_return peers.roomStatus(roomId);
}

QCoro::Task<void> E2eRoomGroups::syncMembers(QString roomId, QList<PeerDevice> devices) {
  auto self = session_.shared_from_this();
  // Room and devices are captured by value because the run may wait behind earlier ones; self
  // above keeps this object alive meanwhile.
  auto run = [this, roomId, devices]() { return syncLocked(roomId, devices); };
  QCoro::Task<void> queued = roomQueue(roomId).run(std::move(run));
  co_await std::move(queued);
}

QCoro::Task<void> E2eRoomGroups::syncLocked(QString roomId, QList<PeerDevice> devices) {
  // Read inside the room's queue: a run that waited sees the epoch the previous run left.
  const std::optional<QByteArray> group = groupOf(roomId);
  std::optional<MlsDevice>& device = session_.device_;
  const QString& deviceId = session_.deviceId_;
  if (!group || !device) co_return;
  QCoro::Task<QList<FfiGroupMember>> listing = device->members(*group);
  const QList<FfiGroupMember> members = co_await std::move(listing);
  QStringList valid;
  QList<quint32> remove;
  for (const FfiGroupMember& m : members) {
    if (matchOf(m, devices))
      valid.append(deviceIdOf(m));
    else
      remove.append(m.leaf_index);
  }
  std::sort(valid.begin(), valid.end());
  // The valid member with the lowest device id commits, so devices that see the same list do not
  // all commit at once. With valid members a1, b2 and c3, a1 goes on while b2 and c3 return. A
  // device that is not valid itself returns as well.
  if (valid.isEmpty() || valid.first() != deviceId) co_return;
  QList<const PeerDevice*> add;
  for (const PeerDevice& d : devices) {
    if (d.deviceId == deviceId || !d.keyPackage) continue;
    // Membership is judged by signature key, not device id, so a listed device with a new key is
    // added. The dereference holds because devicePublicKey is set whenever keyPackage is.
    const bool member = std::any_of(members.begin(), members.end(),
                                    [&](const FfiGroupMember& m) { return m.signature_key == *d.devicePublicKey; });
    if (!member) add.append(&d);
  }
  if (remove.isEmpty() && add.isEmpty()) co_return;
  QList<QByteArray> packages;
  QSet<QString> added;
  for (const PeerDevice* d : add) {
    packages.append(*d->keyPackage);
    added.insert(d->deviceId);
  }
  QCoro::Task<FfiPendingCommit> committing = device->changeMembers(*group, remove, packages);
  const FfiPendingCommit pending = co_await std::move(committing);
  QList<E2eDelivery> items;
  for (const QString& id : valid) {
    // A device being added gets the Welcome below and not the commit.
    if (id == deviceId || added.contains(id)) continue;
    items.append(E2eDelivery{id, QStringLiteral("commit"), b64(pending.commit)});
  }
  if (pending.welcome) {
    for (const PeerDevice* d : add)
      items.append(E2eDelivery{d->deviceId, QStringLiteral("welcome"), b64(*pending.welcome)});
  }
  // With valid holding just this device, one leaf to remove and none to add, items is empty and
  // the commit is merged without any delivery.
  if (!items.isEmpty()) {
    QCoro::Task<platform::Outcome<void>> deliveredTask =
        platform::outcomeOf([&] { return session_.relay_->deliver(roomId, deviceId, items); });
    const platform::Outcome<void> delivered = co_await std::move(deliveredTask);
    // A failed delivery drops the pending commit, so the group stays at its present epoch, and the
    // error goes on to the caller.
    if (!delivered) {
      QCoro::Task<void> clearing = device->clearPendingCommit(*group);
      co_await std::move(clearing);
      std::rethrow_exception(delivered.failure());
    }
  }
  // Merging waits for the delivery, since it moves this device to the new epoch; the save runs
  // before the listeners hear of the new keys.
  QCoro::Task<void> merging = device->mergePendingCommit(*group);
  co_await std::move(merging);
  QCoro::Task<bool> saving = session_.save();
  co_await std::move(saving);
  session_.roomKeysChanged(roomId);
}

QCoro::Task<ChatRoom> E2eRoomGroups::enableRoom(QString roomId, std::optional<QString> ifMatch) {
  auto self = session_.shared_from_this();
  const QString& deviceId = session_.deviceId_;
  QCoro::Task<MlsDevice> ensuring = session_.ensureDevice();
  co_await std::move(ensuring);
  const MlsDevice device = *session_.device_;
  QCoro::Task<QList<KeyPackageEntry>> listing = session_.relay_->keyPackages(roomId);
  const QList<KeyPackageEntry> entries = co_await std::move(listing);
  QCoro::Task<QList<PeerDevice>> reading = session_.peers().peerDevicesOf(entries);
  const QList<PeerDevice> devices = co_await std::move(reading);
  QList<QByteArray> packages;
  QStringList targets;
  for (const PeerDevice& d : devices) {
    if (d.deviceId == deviceId || !d.keyPackage) continue;
    packages.append(*d.keyPackage);
    targets.append(d.deviceId);
  }
  // Checked before createGroup, so a room without another keyed device leaves no group behind.
  if (packages.isEmpty()) throw E2eKeyPackageMissing();
  QCoro::Task<QByteArray> creating = device.createGroup();
  const QByteArray group = co_await std::move(creating);
  // One commit adds every device, so they all join from the same Welcome.
  const QList<quint32> none;
  QCoro::Task<FfiPendingCommit> committing = device.changeMembers(group, none, packages);
  const FfiPendingCommit pending = co_await std::move(committing);
  // This device is still the only member, so no one else has to receive the commit before it is
  // merged.
  QCoro::Task<void> merging = device.mergePendingCommit(group);
  co_await std::move(merging);
  QList<E2eWelcome> welcomes;
  if (pending.welcome)
    for (const QString& id : targets) welcomes.append(E2eWelcome{id, b64(*pending.welcome)});
  // The group is in the map and the save has run before the relay is asked to enable the room; an
  // error from that request leaves the group kept here.
  rooms_.insert(roomId, group);
  session_.peers().recordPeers(roomId, devices, ChatTime::fromDateTime(session_.clock_->now().toUTC()));
  QCoro::Task<bool> saving = session_.save();
  co_await std::move(saving);
  QCoro::Task<ChatRoom> enabling = session_.relay_->enable(roomId, deviceId, ifMatch, welcomes);
  co_return co_await std::move(enabling);
}

void E2eRoomGroups::restoreFrom(const QJsonObject& record) {
  const QJsonObject rooms = record.value(QStringLiteral("rooms")).toObject();
  for (auto it = rooms.begin(); it != rooms.end(); ++it) {
    // Entries that are not strings or do not decode are skipped singly; a record without rooms
    // inserts nothing.
    if (!it.value().isString()) continue;
    if (const auto group = unb64(it.value().toString())) rooms_.insert(it.key(), *group);
  }
}

void E2eRoomGroups::writeTo(QJsonObject& record) const {
  QJsonObject rooms;
  for (auto it = rooms_.begin(); it != rooms_.end(); ++it) rooms.insert(it.key(), b64(it.value()));
  record.insert(QStringLiteral("rooms"), rooms);
}

}  // namespace tarn::chat
