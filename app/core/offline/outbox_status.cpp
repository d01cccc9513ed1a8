#include "app/core/offline/outbox_status.h"

#include "app/core/offline/offline_services.h"
#include "app/core/offline/outbox.h"
#include "app/platform/async/detach.h"

namespace tarn::core {

OutboxStatus::OutboxStatus(OfflineServices& offline, QObject* parent) : QObject(parent), offline_(&offline) {
  connect(&offline, &OfflineServices::outboxChanged, this, &OutboxStatus::refresh);
  refresh();
}

void OutboxStatus::refresh() {
  int waiting = 0;
  int failed = 0;
  if (offline_ && offline_->outbox())
    for (const OutboxEntry& e : offline_->outbox()->entries())
      ++(e.state == types::OutboxItemState::failed ? failed : waiting);
  if (waiting == waiting_ && failed == failed_) return;
  waiting_ = waiting;
  failed_ = failed;
  emit changed();
}

std::optional<OutboxLineState> OutboxStatus::statusOf(const QString& messageId) const {
  if (!offline_ || !offline_->outbox()) return std::nullopt;
  const std::optional<OutboxEntry> e = offline_->outbox()->entryByPlaceholder(messageId);
  if (!e) return std::nullopt;
  return OutboxLineState{e->state == types::OutboxItemState::failed};
}

bool OutboxStatus::isFailed(const QString& messageId) const {
  const std::optional<OutboxLineState> s = statusOf(messageId);
  return s && s->failed;
}

void OutboxStatus::retry(const QString& idOrPlaceholder) {
  if (!offline_ || !offline_->outbox()) return;
  platform::detach(offline_->outbox()->retry(idOrPlaceholder), QStringLiteral("[outbox] retry"));
}

void OutboxStatus::retryFailed() {
  if (!offline_ || !offline_->outbox()) return;
  for (const OutboxEntry& e : offline_->outbox()->entries())
    if (e.state == types::OutboxItemState::failed) retry(e.id);
}

}  // namespace tarn::core
