/*
 * Builds the list of blocked people from two sources that may arrive in either order: the ids from
 * the chat service and the names from the colleague directory. start sets up both, once; each
 * arrival stores its part and calls rebuild, which joins them into rows. An unblock ends in
 * rebuild too, dropping the id only after the service's call has succeeded. The tasks check the
 * shared alive flag after waiting, before they touch the page.
 */
#include "app/chat/hub/blocked_users_state.h"

#include "app/chat/model/chat_error.h"
#include "app/chat/public/chat_block_calls.h"
#include "app/chat/public/chat_guards.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonArray>

namespace tarn::chat::hub {

// Keeps the order of the ids and the first of any repeats, as the id is the row's key. With ids 7,
// 9, 7 and a name "Lee" for 7 alone, the rows are (7, Lee) and (9, 9).
QList<BlockedRow> blockedRows(const QStringList& ids, const QHash<QString, QString>& names) {
  QList<BlockedRow> rows;
  for (const QString& id : ids) {
    if (std::any_of(rows.cbegin(), rows.cend(), [&](const BlockedRow& r) { return r.userId == id; })) continue;
    const QString name = names.value(id);
    rows.append({id, name.isEmpty() ? id : name});
  }
  return rows;
}

BlockedPeoplePage::BlockedPeoplePage(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<BlockedRow>>(
          [](const BlockedRow& r) { return r.userId; },
          std::vector<platform::ListRole<BlockedRow>>{platform::listRole("userId", &BlockedRow::userId),
                                                      platform::listRole("name", &BlockedRow::name)})) {}

BlockedPeoplePage::~BlockedPeoplePage() {
  *alive_ = false;
  releaseSubscriptions();
}

void BlockedPeoplePage::start() {
  if (started_) return;
  started_ = true;
  watch(contacts::colleagueDirectoryProvider, [this](const contacts::ColleagueDirectoryState& s) {
    QHash<QString, QString> names;
    for (const contacts::DirectoryEntry& e : s.entries) names.insert(e.userId, e.name);
    // Directory changes that leave the names as they were cause no rebuild.
    if (names == names_) return;
    names_ = std::move(names);
    rebuild();
  });
  platform::detach(load(), QStringLiteral("[chat] blocked users"));
}

QCoro::Task<void> BlockedPeoplePage::load() {
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<ChatRoomsService> rooms = container().read(roomServiceProvider);
  QCoro::Task<QStringList> loading = rooms->blocks().blockedUserIds();
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QStringList ids = co_await std::move(loading);
    if (!*alive) co_return;
    // Set only on success: after a failed read ids_ has no value, so loaded() is false while
    // failed() is true.
    ids_ = std::move(ids);
    failed_ = false;
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.hub", "the blocked people were not read; the page shows the failure",
                                 ran.failure());
    if (!*alive) co_return;
    failed_ = true;
  }
  if (!*alive) co_return;
  rebuild();
}

void BlockedPeoplePage::unblock(const QString& userId) {
  if (!ids_ || !ids_->contains(userId)) return;
  platform::detach(runUnblock(userId), QStringLiteral("[chat] unblock"));
}

QCoro::Task<void> BlockedPeoplePage::runUnblock(QString userId) {
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<ChatRoomsService> rooms = container().read(roomServiceProvider);
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<void> unblocking = rooms->blocks().unblockUser(userId);
    co_await std::move(unblocking);
    if (!*alive) co_return;
    problem_ = false;
    // removeAll, because ids_ keeps any repeats that the rows show only once.
    if (ids_) ids_->removeAll(userId);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.hub", "the person was not unblocked; the page shows the failure", ran.failure());
    if (!*alive) co_return;
    problem_ = true;
  }
  if (!*alive) co_return;
  rebuild();
}

// Before the ids are read this gives an empty list, even if names are known. changed goes out in
// every case, since the flags may have changed though the rows did not.
void BlockedPeoplePage::rebuild() {
  try {
    rows_->setItems(ids_ ? blockedRows(*ids_, names_) : QList<BlockedRow>());
  } catch (const platform::ListModelError&) {
    // Cannot happen with the rows made unique above; the rows stay.
  }
  emit changed();
}

}  // namespace tarn::chat::hub
