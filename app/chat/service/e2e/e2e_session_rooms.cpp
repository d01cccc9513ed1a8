// The end-to-end session's room groups: members kept in step, the device's inbox, enabling and verifying rooms.
#include "app/chat/service/e2e/e2e_session.h"
#include "app/chat/service/e2e/e2e_session_parts.h"

#include "app/chat/model/chat_error.h"
#include "app/core/http/api_failure.h"

#include <algorithm>

namespace tarn::chat {

using namespace detail;

namespace {

// The room device that a group member stands for: same id, and the same key when one is known.
const PeerDevice* matchOf(const FfiGroupMember& m, const QList<PeerDevice>& devices) {
  const QString id = deviceIdOf(m);
  for (const PeerDevice& d : devices) {
    if (d.deviceId != id) continue;
    // With d1 listed under key K1, a member d1 holding K2 does not match: syncLocked then removes
    // that leaf and, if K1 came with a key package and is no member yet, adds it in the same
    // commit. A device listed without a key matches by id alone.
    if (!d.devicePublicKey || *d.devicePublicKey == m.signature_key) return &d;
  }
  return nullptr;
}

// Errors that pass (the network, the server, a bridge not loaded yet): the item is tried again.
bool isPassing(const std::exception_ptr& e) {
  // runDrain asks this for an item that threw: true marks it failed, to be tried again, and any
  // other error is recorded as a refusal the user can see.
  return platform::errorAs<core::ApiFailure>(e) || platform::errorAs<ChatError>(e) ||
         platform::errorAs<MlsBridgeError>(e);
}

}  // namespace

// --- room groups ---------------------------------------------------------------------------

std::optional<QByteArray> E2eSession::groupOf(const QString& roomId) const {
  const auto it = rooms_.constFind(roomId);
  return it == rooms_.constEnd() ? std::nullopt : std::optional<QByteArray>(*it);
}

platform::SerialQueue& E2eSession::roomQueue(const QString& roomId) {
  // Queues are made on first use and held by pointer, so the returned reference stays good when
  // the map moves its entries. Commits made here and commits received for one room share its
  // queue; other rooms do not wait for them.
  auto& q = roomQueues_[roomId];
  if (!q) q = std::make_unique<platform::SerialQueue>();
  return *q;
}

QCoro::Task<QList<PeerDevice>> E2eSession::peerDevicesOf(QList<KeyPackageEntry> entries) {
  auto self = shared_from_this();
  QList<PeerDevice> out;
  for (const KeyPackageEntry& e : entries) {
    // Each entry gives one device, in the same order. Its key and package start unset and stay so
    // when the package is absent, is not base64 or cannot be read, so one bad entry does not lose
    // the rest.
    PeerDevice d{e.deviceId, e.userId, std::nullopt, std::nullopt};
    if (e.keyPackageBase64) {
      if (const std::optional<QByteArray> kp = unb64(*e.keyPackageBase64)) {
        QCoro::Task<platform::Outcome<QByteArray>> keyTask =
            platform::outcomeOf([&] { return library_.publicKeyOf(*kp); });
        platform::Outcome<QByteArray> key = co_await std::move(keyTask);
        if (key) {
          // Key and package are set together or not at all; syncLocked relies on this when it
          // reads the key of a device that has a package.
          d.devicePublicKey = std::move(key).value();
          d.keyPackage = *kp;
        } else {
          platform::noteHandledFailure("chat.e2e", "the device's public key was not read", key.failure());
        }
      }
    }
    out.append(d);
  }
  co_return out;
}

void E2eSession::recordPeers(const QString& roomId, const QList<PeerDevice>& devices, std::optional<ChatTime> at) {
  const auto me =
      std::find_if(devices.begin(), devices.end(), [&](const PeerDevice& d) { return d.deviceId == deviceId_; });
  // The device-to-user map is filled even when this device is not listed. The rest needs this
  // device's own entry, since it tells which user's devices are not peers.
  QHash<QString, QString>& users = deviceUsers_[roomId];
  for (const PeerDevice& d : devices) users.insert(d.deviceId, d.userId);
  if (me == devices.end()) return;
  const QString myUser = me->userId;
  QMap<QString, QString> next;
  for (const PeerDevice& d : devices)
    if (d.userId != myUser && d.devicePublicKey) next.insert(d.deviceId, b64(*d.devicePublicKey));
  // A listing with no readable peer key leaves the stored keys and marks as they were, so an empty
  // answer does not wipe what later listings are compared with.
  if (next.isEmpty()) return;
  const QMap<QString, QString> stored = peers_.value(roomId);
  // The first keys seen for a room are only the base for comparison and record no change.
  if (!stored.isEmpty()) {
    QStringList changed;
    for (const PeerDevice& d : devices) {
      if (d.userId == myUser || !d.devicePublicKey || changed.contains(d.userId)) continue;
      // A new key and a new device both count, once per user. With d2→K2 stored, a listing of
      // d2→K9 and d3→K3, both of user u, records one change for u. A device that is merely gone
      // records none.
      if (stored.value(d.deviceId) != next.value(d.deviceId)) changed.append(d.userId);
    }
    if (!changed.isEmpty()) {
      const ChatTime when = at.value_or(ChatTime::fromDateTime(clock_->now()));
      for (const QString& user : changed) changes_[roomId].append(E2eChange{when, user});
      // One user's change drops the marks of the whole room, so its keys must be compared again
      // before it shows as verified.
      verified_.remove(roomId);
    }
  }
  peers_.insert(roomId, next);
}

QCoro::Task<E2eRoomStatus> E2eSession::refreshRoom(QString roomId, std::optional<ChatTime> at) {
  auto self = shared_from_this();
  QCoro::Task<MlsDevice> ensuring = ensureDevice();
  co_await std::move(ensuring);
  QCoro::Task<QList<KeyPackageEntry>> listing = relay_->keyPackages(roomId);
  const QList<KeyPackageEntry> entries = co_await std::move(listing);
  QCoro::Task<QList<PeerDevice>> reading = peerDevicesOf(entries);
  const QList<PeerDevice> devices = co_await std::move(reading);
  // recordPeers only appends to the changes and nothing is awaited in between, so a different
  // count means a new record. It is saved before the membership step, which may fail or take long.
  const qsizetype before = changes_.value(roomId).size();
  recordPeers(roomId, devices, at);
  if (changes_.value(roomId).size() != before) {
    QCoro::Task<bool> saving = save();
    co_await std::move(saving);
  }
  if (groupOf(roomId)) {
    // A failed sync is only logged. The caller still gets the room's status, and the next refresh
    // compares the members again.
    QCoro::Task<bool> syncing = stepDone([&] { return syncMembers(roomId, devices); }, "membership sync failed:");
    co_await std::move(syncing);
  }
  co_return roomStatus(roomId);
}

QCoro::Task<void> E2eSession::syncMembers(QString roomId, QList<PeerDevice> devices) {
  auto self = shared_from_this();
  // The step may wait behind others in the room's queue, so it takes its own copies of the id and
  // the devices.
  auto run = [this, roomId, devices]() { return syncLocked(roomId, devices); };
  QCoro::Task<void> queued = roomQueue(roomId).run(std::move(run));
  co_await std::move(queued);
}

QCoro::Task<void> E2eSession::syncLocked(QString roomId, QList<PeerDevice> devices) {
  // Read inside the room's queue: a run that waited sees the epoch the previous run left.
  const std::optional<QByteArray> group = groupOf(roomId);
  if (!group || !device_) co_return;
  QCoro::Task<QList<FfiGroupMember>> listing = device_->members(*group);
  const QList<FfiGroupMember> members = co_await std::move(listing);
  QStringList valid;
  QList<quint32> remove;
  for (const FfiGroupMember& m : members) {
    // Members that match a listed device stay; the leaves of the others are to be removed.
    if (matchOf(m, devices))
      valid.append(deviceIdOf(m));
    else
      remove.append(m.leaf_index);
  }
  std::sort(valid.begin(), valid.end());
  // Each device runs this check, and only the one whose id sorts first among the matching members
  // commits, so members that see the same list do not make rival commits. With a1, b2 and c3 it is
  // a1; once a1 is no longer listed, b2 comes first and removes it. The order is that of strings,
  // so "10" comes before "9".
  if (valid.isEmpty() || valid.first() != deviceId_) co_return;
  QList<const PeerDevice*> add;
  for (const PeerDevice& d : devices) {
    if (d.deviceId == deviceId_ || !d.keyPackage) continue;
    // Membership is decided by key, not by id, so a device that came back with a new key is added
    // although its old leaf is still in the group.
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
  // The commit is only pending here: the group stays at its epoch until the merge below, so it can
  // still be dropped if the relay does not take it.
  QCoro::Task<FfiPendingCommit> committing = device_->changeMembers(*group, remove, packages);
  const FfiPendingCommit pending = co_await std::move(committing);
  QList<E2eDelivery> items;
  for (const QString& id : valid) {
    // A device being added gets the welcome instead of the commit, even when its id also belongs
    // to a remaining member. Removed devices are sent nothing.
    if (id == deviceId_ || added.contains(id)) continue;
    items.append(E2eDelivery{id, QStringLiteral("commit"), b64(pending.commit)});
  }
  if (pending.welcome) {
    for (const PeerDevice* d : add)
      items.append(E2eDelivery{d->deviceId, QStringLiteral("welcome"), b64(*pending.welcome)});
  }
  // There is nothing to deliver when this device is the only one left and others are just removed;
  // the commit is then merged at once.
  if (!items.isEmpty()) {
    QCoro::Task<platform::Outcome<void>> deliveredTask =
        platform::outcomeOf([&] { return relay_->deliver(roomId, deviceId_, items); });
    const platform::Outcome<void> delivered = co_await std::move(deliveredTask);
    if (!delivered) {
      // Merging a commit the others never got would put this device an epoch ahead of them.
      // Clearing it leaves the group as it was, and the error goes on to refreshRoom, so a later
      // refresh can start over.
      QCoro::Task<void> clearing = device_->clearPendingCommit(*group);
      co_await std::move(clearing);
      std::rethrow_exception(delivered.failure());
    }
  }
  QCoro::Task<void> merging = device_->mergePendingCommit(*group);
  co_await std::move(merging);
  QCoro::Task<bool> saving = save();
  co_await std::move(saving);
  // Listeners are told after the merge and the save, when the new epoch is in place.
  roomKeysChanged(roomId);
}

QCoro::Task<InboxOutcome> E2eSession::processItem(E2eInboxItem item, bool& welcomed) {
  const std::optional<QByteArray> payload = item.payload();
  auto refuse = [&](const QString& reason) {
    qCWarning(lcE2e).noquote() << "inbox item" << item.id << "of room" << item.roomId << "from device"
                               << item.senderDeviceId << "refused:" << reason;
    problems_.addRefusal(E2eRefusal{item.id, item.roomId, item.senderDeviceId, reason});
    return InboxOutcome::refused;
  };
  // Kinds other than commit and welcome are skipped before the payload is looked at, so an unknown
  // kind is not refused for its encoding.
  if (!item.isWelcome() && !item.isCommit()) co_return InboxOutcome::skipped;
  if (!payload) co_return refuse(QStringLiteral("payload is not base64"));
  if (item.isCommit()) {
    const std::optional<QByteArray> group = groupOf(item.roomId);
    // A commit for a room without a group here cannot be applied. It is skipped, not refused, so
    // the user sees no problem for it.
    if (!group) co_return InboxOutcome::skipped;
    // Applied in the room's queue, so it never interleaves with a commit of our own.
    auto apply = [this, group = *group, commit = *payload]() -> QCoro::Task<void> {
      QCoro::Task<void> processing = device_->processCommit(group, commit);
      co_await std::move(processing);
    };
    QCoro::Task<void> queued = roomQueue(item.roomId).run(std::move(apply));
    co_await std::move(queued);
    // Only noted here: runDrain tells the listeners after its save, once per room however many
    // commits came.
    rekeyedRooms_.insert(item.roomId);
    co_return InboxOutcome::processed;
  }
  // A welcome: who sent it and which devices the room has decide whether it is joined.
  QCoro::Task<QList<KeyPackageEntry>> listing = relay_->keyPackages(item.roomId);
  const QList<KeyPackageEntry> entries = co_await std::move(listing);
  QCoro::Task<QList<PeerDevice>> reading = peerDevicesOf(entries);
  const QList<PeerDevice> devices = co_await std::move(reading);
  QHash<QString, QString> memberDevices;
  QSet<QString> members;
  for (const PeerDevice& d : devices) {
    memberDevices.insert(d.deviceId, d.userId);
    members.insert(d.userId);
  }
  if (!memberDevices.contains(item.senderDeviceId)) co_return refuse(QStringLiteral("sender is no device of the room"));
  // The group's id and members are known only after joining, so the checks that need them come
  // afterwards and a refusal has to undo the join.
  QCoro::Task<QByteArray> joining = device_->joinGroup(*payload);
  const QByteArray joined = co_await std::move(joining);
  const std::optional<QByteArray> previous = groupOf(item.roomId);
  const bool admissible = welcomeAdmissible(item, memberDevices, members, joined, std::nullopt);
  QCoro::Task<QList<FfiGroupMember>> listingMembers = device_->members(joined);
  const QList<FfiGroupMember> groupMembers = co_await std::move(listingMembers);
  const bool matching = std::all_of(groupMembers.begin(), groupMembers.end(),
                                    [&](const FfiGroupMember& m) { return matchOf(m, devices) != nullptr; });
  if (!admissible || !matching) {
    // If the welcome led to the group the room already uses, forgetting it would take away the
    // working group, so only a different one is dropped.
    if (joined != previous) device_->forgetGroup(joined);
    co_return refuse(admissible ? QStringLiteral("group members are not the room's devices")
                                : QStringLiteral("sender or group is not the room's"));
  }
  // The room moves to the new group. The former one is forgotten only now that the checks have
  // passed, so a refused welcome leaves the room as it was.
  if (previous && *previous != joined) device_->forgetGroup(*previous);
  rooms_.insert(item.roomId, joined);
  rekeyedRooms_.insert(item.roomId);
  // Joining used up a key package, which in MLS is meant for a single use; runDrain publishes a
  // fresh one at its end.
  welcomed = true;
  recordPeers(item.roomId, devices);
  co_return InboxOutcome::processed;
}

QCoro::Task<void> E2eSession::drainInbox() {
  auto self = shared_from_this();
  QCoro::Task<void> queued = drains_.run([this] { return runDrain(); });
  co_await std::move(queued);
}

QCoro::Task<void> E2eSession::runDrain() {
  auto self = shared_from_this();
  if (!device_) co_return;
  QCoro::Task<platform::Outcome<QList<E2eInboxItem>>> readTask =
      platform::outcomeOf([&] { return relay_->inbox(deviceId_); });
  platform::Outcome<QList<E2eInboxItem>> read = co_await std::move(readTask);
  if (!read) {
    qCDebug(lcE2e).noquote() << "inbox not read:" << platform::describeError(read.failure());
    co_return;
  }
  const QList<E2eInboxItem> items = std::move(read).value();
  if (items.isEmpty()) co_return;
  QList<std::pair<QString, InboxOutcome>> outcomes;
  bool welcomed = false;
  // Items are handled one by one in the order the server gave them: a commit that follows its
  // room's welcome finds the group the welcome has just set. An item that throws does not stop
  // those after it.
  for (const E2eInboxItem& item : items) {
    QCoro::Task<platform::Outcome<InboxOutcome>> processedTask =
        platform::outcomeOf([&] { return processItem(item, welcomed); });
    const platform::Outcome<InboxOutcome> processed = co_await std::move(processedTask);
    InboxOutcome outcome = processed ? processed.value() : InboxOutcome::failed;
    if (const std::exception_ptr& error = processed.failure()) {
      if (isPassing(error)) {
        qCDebug(lcE2e).noquote() << "inbox item" << item.id << "kept for a retry:" << errorText(error);
        outcome = InboxOutcome::failed;
      } else {
        qCWarning(lcE2e).noquote() << "inbox item" << item.id << "of room" << item.roomId
                                   << "refused:" << errorText(error);
        problems_.addRefusal(E2eRefusal{item.id, item.roomId, item.senderDeviceId, errorText(error)});
        outcome = InboxOutcome::refused;
      }
    }
    outcomes.append({item.id, outcome});
  }
  // One save covers the whole batch and comes before the acknowledgement. If the app stops in
  // between, the server still holds the items.
  QCoro::Task<bool> saving = save();
  const bool saved = co_await std::move(saving);
  // The set is emptied before the listeners run, so rooms noted from then on belong to the next
  // round. Listeners are told even when the save failed, since the keys are already usable in
  // memory.
  const QSet<QString> rekeyed = std::exchange(rekeyedRooms_, {});
  for (const QString& room : rekeyed) roomKeysChanged(room);
  // What is not on disk yet must come again.
  const QStringList ack = saved ? idsToAcknowledge(outcomes) : QStringList();
  if (!ack.isEmpty()) {
    QCoro::Task<bool> acking = stepDone([&] { return relay_->ackInbox(deviceId_, ack); }, "inbox not acknowledged:");
    co_await std::move(acking);
  }
  if (welcomed) {
    QCoro::Task<bool> publishing = stepDone([this] { return republishKeyPackage(); }, "key package not republished:");
    co_await std::move(publishing);
  }
}

QCoro::Task<ChatRoom> E2eSession::enableRoom(QString roomId, std::optional<QString> ifMatch) {
  auto self = shared_from_this();
  QCoro::Task<MlsDevice> ensuring = ensureDevice();
  co_await std::move(ensuring);
  // One copy serves all the steps below, so they work on the same device across the waits.
  const MlsDevice device = *device_;
  QCoro::Task<QList<KeyPackageEntry>> listing = relay_->keyPackages(roomId);
  const QList<KeyPackageEntry> entries = co_await std::move(listing);
  QCoro::Task<QList<PeerDevice>> reading = peerDevicesOf(entries);
  const QList<PeerDevice> devices = co_await std::move(reading);
  QList<QByteArray> packages;
  QStringList targets;
  for (const PeerDevice& d : devices) {
    // Devices without a readable package cannot be added now; syncLocked can add them once they
    // are listed with one.
    if (d.deviceId == deviceId_ || !d.keyPackage) continue;
    packages.append(*d.keyPackage);
    targets.append(d.deviceId);
  }
  // Thrown before a group is made, so a room with no other device to add leaves nothing behind.
  if (packages.isEmpty()) throw E2eKeyPackageMissing();
  QCoro::Task<QByteArray> creating = device.createGroup();
  const QByteArray group = co_await std::move(creating);
  // One commit adds every device, so they all join from the same Welcome.
  const QList<quint32> none;
  QCoro::Task<FfiPendingCommit> committing = device.changeMembers(group, none, packages);
  const FfiPendingCommit pending = co_await std::move(committing);
  // Merged without a delivery first, unlike in syncLocked: the group is new and has no other
  // member who would need the commit.
  QCoro::Task<void> merging = device.mergePendingCommit(group);
  co_await std::move(merging);
  QList<E2eWelcome> welcomes;
  if (pending.welcome)
    for (const QString& id : targets) welcomes.append(E2eWelcome{id, b64(*pending.welcome)});
  // The group is entered and a save is run before the server is asked to enable the room, so this
  // device can already use the group when others get their welcomes.
  rooms_.insert(roomId, group);
  recordPeers(roomId, devices, ChatTime::fromDateTime(clock_->now().toUTC()));
  QCoro::Task<bool> saving = save();
  co_await std::move(saving);
  QCoro::Task<ChatRoom> enabling = relay_->enable(roomId, deviceId_, ifMatch, welcomes);
  co_return co_await std::move(enabling);
}

E2eRoomStatus E2eSession::roomStatus(const QString& roomId) const {
  E2eRoomStatus s;
  s.hasGroup = rooms_.contains(roomId);
  const QList<E2eChange> changes = changes_.value(roomId);
  s.changes = QList<E2eChange>(changes.rbegin(), changes.rend());  // newest first
  const QMap<QString, QString> peers = peers_.value(roomId);
  const auto marks = verified_.constFind(roomId);
  // Every recorded peer key must be marked: with K1 and K2 recorded, marks of K1 alone are not
  // enough. The check for no peers is needed because all_of is true on an empty range.
  s.verified = !peers.isEmpty() && marks != verified_.constEnd() &&
               std::all_of(peers.begin(), peers.end(), [&](const QString& key) { return marks->contains(key); });
  return s;
}

std::optional<QString> E2eSession::safetyNumberWith(const QString& roomId, const QString& peerDeviceId) const {
  if (!device_) return std::nullopt;
  // The number comes from the key recorded for the peer, the same one markVerified marks, not from
  // a new listing. There is none without a device, for a peer not recorded or for a key that does
  // not decode.
  const QMap<QString, QString> peers = peers_.value(roomId);
  const auto it = peers.constFind(peerDeviceId);
  if (it == peers.constEnd()) return std::nullopt;
  const std::optional<QByteArray> key = unb64(*it);
  if (!key) return std::nullopt;
  return QString::fromLatin1(safetyNumber(device_->publicKey(), *key));
}

QCoro::Task<void> E2eSession::markVerified(QString roomId, QStringList comparedKeys) {
  auto self = shared_from_this();
  const QMap<QString, QString> peers = peers_.value(roomId);
  QSet<QString> marks = verified_.value(roomId);
  // Only keys still recorded for the room are marked, so a key that changed between the comparison
  // and this call is not. Earlier marks stay: with K1 marked and K2 compared now, both are kept.
  for (const QString& key : peers)
    if (comparedKeys.contains(key)) marks.insert(key);
  // An empty list is how a caller takes the verification back: it removes all the room's marks.
  if (comparedKeys.isEmpty() || marks.isEmpty())
    verified_.remove(roomId);
  else
    verified_.insert(roomId, marks);
  QCoro::Task<bool> saving = save();
  co_await std::move(saving);
}

}  // namespace tarn::chat
