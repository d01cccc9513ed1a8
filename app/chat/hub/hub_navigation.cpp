/*
 * Keeps the hub's places in a local copy of HubMemory and writes it back to the provider on each
 * change, together with the hub's filter, query and archived block.
 */
#include "app/chat/hub/hub_navigation.h"

#include "app/chat/model/pending_jump.h"

namespace tarn::chat::hub {

HubNavigation::HubNavigation(MessagesHubState& hub) : QObject(&hub), hub_(hub) {}

const HubMemory& HubNavigation::restore() {
  // Replaces the whole local copy, so places set before this call are lost.
  memory_ = hub_.container().read(hubMemoryProvider);
  emit changed();
  return memory_;
}

void HubNavigation::remember() {
  // Until the hub has started, changes stay in the local copy and the stored memory is not
  // overwritten.
  if (!hub_.started()) return;
  memory_.filter = hub_.filterChoice();
  memory_.query = hub_.query();
  memory_.archivedOpen = hub_.archivedOpen();
  hub_.container().readNotifier(hubMemoryProvider).setStateIfChanged(memory_);
}

void HubNavigation::setSheet(const QString& sheet) {
  if (sheet == memory_.sheet) return;
  memory_.sheet = sheet;
  remember();
  emit changed();
}

void HubNavigation::openRoomSheet(const QString& sheet, const QString& roomId) {
  // Stored without an equality check, so reopening the same sheet still emits changed.
  memory_.sheet = sheet;
  memory_.sheetRoomId = roomId;
  remember();
  emit changed();
}

void HubNavigation::setOpenRoom(const QString& roomId, const QString& title) {
  if (roomId == memory_.openRoomId && title == memory_.openRoomTitle) return;
  memory_.openRoomId = roomId;
  memory_.openRoomTitle = title;
  remember();
  emit changed();
}

void HubNavigation::recordJump(const QString& messageId, const QString& roomId, double seq) {
  if (messageId.isEmpty() || roomId.isEmpty()) return;
  hub_.container().readNotifier(pendingJumpProvider).setState(PendingJump{messageId, roomId, qint64(seq)});
}

}  // namespace tarn::chat::hub
