#pragma once
// E2eInbox: what the server holds for this device, read and taken by its end-to-end session
// (E2eSession::inbox()): commits applied in their room's queue, welcomes checked and joined or
// refused, the items acknowledged once the state they led to is saved.
// - A welcome is joined only when its sender is a device of a room member, its group is the
//   room's (when the room has one) and every member of the joined group is a device of the
//   room; otherwise it is refused, logged and listed in refusals(). Items that fail for a
//   passing reason stay in the inbox for the next drain.
// Threading: event loop only; a part of its session, whose running tasks keep the session alive.

#include "app/chat/model/e2e_store.h"
#include "app/platform/async/serial_queue.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

namespace tarn::chat {

class E2eSession;

class E2eInbox {
 public:
  explicit E2eInbox(E2eSession& session) : session_(session) {}
  E2eInbox(const E2eInbox&) = delete;
  E2eInbox& operator=(const E2eInbox&) = delete;

  // Reads and takes what the server holds for this device. Reads run one after another, each
  // asking anew: two at once would take one Welcome twice and refuse the second.
  QCoro::Task<void> drain();

 private:
  QCoro::Task<void> runDrain();
  QCoro::Task<InboxOutcome> processItem(E2eInboxItem item, bool& welcomed);

  E2eSession& session_;
  platform::SerialQueue drains_;
  QSet<QString> rekeyedRooms_;  // told once the drain that applied their items has saved
};

}  // namespace tarn::chat
