// The end-to-end session's inbox: commits applied, welcomes joined or refused, items acknowledged.
#include "app/chat/service/e2e/e2e_inbox.h"
#include "app/chat/service/e2e/e2e_room_groups.h"
#include "app/chat/service/e2e/e2e_room_peers.h"
#include "app/chat/service/e2e/e2e_session_parts.h"

#include "app/chat/model/chat_error.h"
#include "app/core/http/api_failure.h"

#include <algorithm>

namespace tarn::chat {

using namespace detail;

namespace {

// Errors that pass (the network, the server, a bridge not loaded yet): the item is tried again.
bool isPassing(const std::exception_ptr& e) {
  // An error of another type is final: runDrain() then refuses the item instead of keeping it.
  return platform::errorAs<core::ApiFailure>(e) || platform::errorAs<ChatError>(e) ||
         platform::errorAs<MlsBridgeError>(e);
}

}  // namespace

// Decides one item. Refusals found here are returned as an outcome, while errors are thrown for
// runDrain() to sort. The welcomed flag belongs to the whole drain, so it is set to true on a join
// and never reset here.
QCoro::Task<InboxOutcome> E2eInbox::processItem(E2eInboxItem item, bool& welcomed) {
  E2eRoomGroups& groups = session_.groups();
  std::optional<MlsDevice>& device = session_.device_;
  const std::optional<QByteArray> payload = item.payload();
  auto refuse = [&](const QString& reason) {
    qCWarning(lcE2e).noquote() << "inbox item" << item.id << "of room" << item.roomId << "from device"
                               << item.senderDeviceId << "refused:" << reason;
    session_.problems_.addRefusal(E2eRefusal{item.id, item.roomId, item.senderDeviceId, reason});
    return InboxOutcome::refused;
  };
  // The kind is tested before the payload, so an item of another kind is skipped even if its
  // payload cannot be read.
  if (!item.isWelcome() && !item.isCommit()) co_return InboxOutcome::skipped;
  if (!payload) co_return refuse(QStringLiteral("payload is not base64"));
  if (item.isCommit()) {
    const std::optional<QByteArray> group = groups.groupOf(item.roomId);
    // Without a group for the room there is nothing to apply the commit to.
    if (!group) co_return InboxOutcome::skipped;
    // Applied in the room's queue, so it never interleaves with a commit of our own.
    auto apply = [this, group = *group, commit = *payload]() -> QCoro::Task<void> {
      QCoro::Task<void> processing = session_.device_->processCommit(group, commit);
      co_await std::move(processing);
    };
    QCoro::Task<void> queued = groups.roomQueue(item.roomId).run(std::move(apply));
    co_await std::move(queued);
    // Reached only when the commit was applied; a failure leaves through the await above and the
    // room is not noted.
    rekeyedRooms_.insert(item.roomId);
    co_return InboxOutcome::processed;
  }
  // A welcome: who sent it and which devices the room has decide whether it is joined.
  QCoro::Task<QList<KeyPackageEntry>> listing = session_.relay_->keyPackages(item.roomId);
  const QList<KeyPackageEntry> entries = co_await std::move(listing);
  // Both lookups come before the join, so a network failure in them leaves no half-accepted group
  // behind.
  QCoro::Task<QList<PeerDevice>> reading = session_.peers().peerDevicesOf(entries);
  const QList<PeerDevice> devices = co_await std::move(reading);
  QHash<QString, QString> memberDevices;
  QSet<QString> members;
  for (const PeerDevice& d : devices) {
    memberDevices.insert(d.deviceId, d.userId);
    members.insert(d.userId);
  }
  // Checked ahead of joinGroup(), so this refusal has nothing to undo.
  if (!memberDevices.contains(item.senderDeviceId)) co_return refuse(QStringLiteral("sender is no device of the room"));
  QCoro::Task<QByteArray> joining = device->joinGroup(*payload);
  const QByteArray joined = co_await std::move(joining);
  // The group's id and members are known only after joining, so the remaining checks follow the
  // join and a refusal has to take it back. The earlier group is read now because both clean-ups
  // below compare with it.
  const std::optional<QByteArray> previous = groups.groupOf(item.roomId);
  const bool admissible = welcomeAdmissible(item, memberDevices, members, joined, std::nullopt);
  QCoro::Task<QList<FfiGroupMember>> listingMembers = device->members(joined);
  const QList<FfiGroupMember> groupMembers = co_await std::move(listingMembers);
  // The test runs one way. With room devices A, B and C, a group of A and B matches, but a group
  // of A and D does not, since D is no device of the room.
  const bool matching = std::all_of(groupMembers.begin(), groupMembers.end(),
                                    [&](const FfiGroupMember& m) { return matchOf(m, devices) != nullptr; });
  if (!admissible || !matching) {
    // A welcome may lead to the group the room already uses; forgetting that one would lose the
    // working group, so only a different one is dropped.
    if (joined != previous) device->forgetGroup(joined);
    co_return refuse(admissible ? QStringLiteral("group members are not the room's devices")
                                : QStringLiteral("sender or group is not the room's"));
  }
  // The old group goes only after the new one has passed: with g1 before and g2 joined, g1 is
  // forgotten and the room points to g2. If both are the same, nothing is forgotten.
  if (previous && *previous != joined) device->forgetGroup(*previous);
  groups.setGroup(item.roomId, joined);
  rekeyedRooms_.insert(item.roomId);
  welcomed = true;
  session_.peers().recordPeers(item.roomId, devices);
  co_return InboxOutcome::processed;
}

QCoro::Task<void> E2eInbox::drain() {
  auto self = session_.shared_from_this();
  QCoro::Task<void> queued = drains_.run([this] { return runDrain(); });
  co_await std::move(queued);
}

QCoro::Task<void> E2eInbox::runDrain() {
  auto self = session_.shared_from_this();
  const QString& deviceId = session_.deviceId_;
  // Without a device the inbox is not even read, and its items wait on the server.
  if (!session_.device_) co_return;
  QCoro::Task<platform::Outcome<QList<E2eInboxItem>>> readTask =
      platform::outcomeOf([&] { return session_.relay_->inbox(deviceId); });
  platform::Outcome<QList<E2eInboxItem>> read = co_await std::move(readTask);
  if (!read) {
    qCDebug(lcE2e).noquote() << "inbox not read:" << platform::describeError(read.failure());
    co_return;
  }
  const QList<E2eInboxItem> items = std::move(read).value();
  if (items.isEmpty()) co_return;
  QList<std::pair<QString, InboxOutcome>> outcomes;
  bool welcomed = false;
  // Items are taken one after another in the order given, so a welcome's group is in place for a
  // commit of the same room that follows it. The other way round, the commit is skipped.
  for (const E2eInboxItem& item : items) {
    QCoro::Task<platform::Outcome<InboxOutcome>> processedTask =
        platform::outcomeOf([&] { return processItem(item, welcomed); });
    const platform::Outcome<InboxOutcome> processed = co_await std::move(processedTask);
    InboxOutcome outcome = processed ? processed.value() : InboxOutcome::failed;
    // outcomeOf() turns a throw into a value, so one bad item does not end the loop for the rest.
    if (const std::exception_ptr& error = processed.failure()) {
      if (isPassing(error)) {
        qCDebug(lcE2e).noquote() << "inbox item" << item.id << "kept for a retry:" << errorText(error);
        outcome = InboxOutcome::failed;
      } else {
        qCWarning(lcE2e).noquote() << "inbox item" << item.id << "of room" << item.roomId
                                   << "refused:" << errorText(error);
        // Refusals returned by processItem() are already listed there; this adds the thrown ones,
        // so neither kind is listed twice.
        session_.problems_.addRefusal(E2eRefusal{item.id, item.roomId, item.senderDeviceId, errorText(error)});
        outcome = InboxOutcome::refused;
      }
    }
    outcomes.append({item.id, outcome});
  }
  QCoro::Task<bool> saving = session_.save();
  const bool saved = co_await std::move(saving);
  // Told after the save attempt whatever its result, because the groups in memory have changed
  // either way. The set is emptied first, so rooms noted from here on belong to a later round.
  const QSet<QString> rekeyed = std::exchange(rekeyedRooms_, {});
  for (const QString& room : rekeyed) session_.roomKeysChanged(room);
  // What is not on disk yet must come again.
  const QStringList ack = saved ? idsToAcknowledge(outcomes) : QStringList();
  // After a failed save the list is empty and nothing is acknowledged, so the next drain reads the
  // same items again.
  if (!ack.isEmpty()) {
    QCoro::Task<bool> acking =
        stepDone([&] { return session_.relay_->ackInbox(deviceId, ack); }, "inbox not acknowledged:");
    co_await std::move(acking);
  }
  // In MLS a key package is meant for a single use, and a joined welcome has used one, so a new
  // one is published. One publication covers all the welcomes of this drain.
  if (welcomed) {
    QCoro::Task<bool> publishing =
        stepDone([this] { return session_.republishKeyPackage(); }, "key package not republished:");
    co_await std::move(publishing);
  }
}

}  // namespace tarn::chat
