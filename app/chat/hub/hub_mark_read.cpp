/*
 * Marks the unread, unarchived rooms as read with one server call per room, then brings the local
 * room list in line. The targets are copied before the first wait, so later changes to the hub's
 * lists do not affect a run. Rooms that succeed are kept even when others fail, and done is
 * emitted once at the end with the matching text key.
 */
#include "app/chat/hub/hub_mark_read.h"

#include "app/chat/hub/messages_hub_state.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QPointer>

namespace tarn::chat::hub {

HubMarkRead::HubMarkRead(MessagesHubState& hub) : QObject(&hub), hub_(hub) {}

void HubMarkRead::run() {
  if (!hub_.started() || busy_) return;
  std::shared_ptr<ChatRoomsService> service = hub_.container().read(roomServiceProvider);
  QList<std::pair<QString, qint64>> targets;
  for (const ChatRoom& r : hub_.sourceLists().rooms.rooms)
    if (r.unread > 0 && !r.myArchivedAt) targets.append({r.id, r.lastSeq});
  busy_ = true;
  emit changed();
  platform::ProviderContainer* c = &hub_.container();
  QPointer<HubMarkRead> self(this);
  platform::detach(
      [](std::shared_ptr<ChatRoomsService> service, QList<std::pair<QString, qint64>> targets,
         QPointer<HubMarkRead> self, platform::ProviderContainer* c) -> QCoro::Task<void> {
        std::vector<QCoro::Task<void>> calls;
        calls.reserve(targets.size());
        // QCoro tasks start when created, so the requests run side by side and the loop below
        // merely collects their results.
        for (const auto& [id, seq] : targets) calls.push_back(service->messages().markRead(id, seq));
        bool failed = false;
        QHash<QString, qint64> marked;
        for (std::size_t i = 0; i < calls.size(); ++i) {
          QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
            co_await std::move(calls[i]);
            // Reached only if the call did not fail, so marked holds just the confirmed rooms.
            marked.insert(targets.at(qsizetype(i)).first, targets.at(qsizetype(i)).second);
          });
          const platform::Outcome<void> ran = co_await std::move(attempt);
          if (!ran) {
            platform::noteHandledFailure("chat.hub", "a room was not marked read; the hub says so", ran.failure());
            failed = true;
          }
        }
        // The hub may be gone after the waits; this check must precede any use of the container
        // pointer or the busy flag.
        if (!self) co_return;
        c->readNotifier(chatRoomsProvider).markReadUpTo(marked);
        self->busy_ = false;
        emit self->changed();
        if (failed) {
          emit self->done(QStringLiteral("app.chat_ctl.failed"));
          co_return;
        }
        c->readNotifier(chatRoomsProvider).refreshHead();
        emit self->done(QStringLiteral("app.messages_head.marked_read"));
      }(std::move(service), std::move(targets), self, c),
      QStringLiteral("[chat] mark all read"));
}

}  // namespace tarn::chat::hub
