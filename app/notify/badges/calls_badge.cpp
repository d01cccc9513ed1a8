/*
 * Computes the number for the calls tab: unseen missed calls plus new messages in the user's own
 * voicemail boxes. The provider gathers the services and passes them to countCallsBadge(), which
 * tries the server first and falls back on the device log for missed calls. The counting rules sit
 * in two plain functions that do no reading of their own. A change in the local call log
 * invalidates the provider, which starts the count afresh.
 */
#include "app/notify/badges/calls_badge.h"

#include "app/call/public/voicemail_moves.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/history/dial_helpers.h"
#include "app/core/history/history_api.h"
#include "app/core/history/recents_providers.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QObject>

#include <memory>

namespace tarn::notify {

int unseenMissedCalls(const QList<recents::CallRecord>& serverMissed, const std::optional<QDateTime>& serverMark,
                      const QList<recents::LocalCallRecord>& device, const std::optional<QDateTime>& deviceMark,
                      const QString& accountId) {
  QList<recents::LocalCallRecord> newer;
  // Only calls that ended strictly after the device mark stay. With the mark at 10:00, calls
  // ending at 9:50 and 10:00 drop out and one ending at 10:05 is kept. Without a mark all are
  // kept.
  for (const recents::LocalCallRecord& r : recents::filterLocalCalls(device, accountId))
    if (!deviceMark || r.end > *deviceMark) newer.append(r);
  // Device calls that passed their own mark are merged in first, and the server mark is then
  // applied to the merged list.
  return recents::unseenMissedCount(recents::mergeLocalCalls(serverMissed, newer, false, true), serverMark);
}

int ownNewVoicemails(const QList<voicemail::VoicemailBox>& boxes, const QString& userId) {
  int count = 0;
  // Shared boxes and those of other owners are skipped, and a missing count adds 0: own boxes with
  // 2 and no count, plus a shared one with 5, give 2.
  for (const voicemail::VoicemailBox& b : boxes)
    if (!b.shared && b.ownerUserId == userId) count += b.newMessages.value_or(0);
  return count;
}

namespace {

// The shared pointers and the id are taken by value, because the coroutine can outlive the
// provider callback that started it.
QCoro::Task<int> countCallsBadge(std::shared_ptr<recents::CallHistoryRepository> repo,
                                 std::shared_ptr<core::ApiClient> api, std::shared_ptr<recents::LocalCallLog> log,
                                 QString accountId) {
  // Held outside the step, so voicemail can still be counted when the id was read but the call
  // page failed.
  std::optional<QString> user;
  QCoro::Task<std::optional<int>> counting = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<int>> {
        QCoro::Task<QString> reading = repo->currentUserId();
        user = co_await std::move(reading);
        QCoro::Task<recents::CallRecordPage> fetching = repo->fetchCallPage(*user, std::nullopt, true);
        const recents::CallRecordPage page = co_await std::move(fetching);
        // No mark: every missed call of the page counts.
        QCoro::Task<std::optional<QDateTime>> seen = platform::valueOr(
            [&] { return api->group<recents::DashboardApi>().getCallsSeen(); }, std::optional<QDateTime>(),
            "notify.badges", "no seen mark: every missed call of the page counts");
        // This read has its own fallback, so losing the mark does not discard the page already
        // fetched.
        const std::optional<QDateTime> mark = co_await std::move(seen);
        co_return unseenMissedCalls(page.items, mark, log->records(), log->missedSeenAt(), accountId);
      },
      std::optional<int>(), "notify.badges", "no missed calls counted");
  std::optional<int> missed = co_await std::move(counting);
  // An empty optional means the server count failed. A server answer of 0 is a result and is kept.
  if (!missed) missed = call::countLocalMissedSinceSeen(log->records(), log->missedSeenAt(), accountId);
  int voicemail = 0;
  if (user) {
    QCoro::Task<int> boxes = platform::valueOr(
        [&]() -> QCoro::Task<int> {
          QCoro::Task<QList<voicemail::VoicemailBox>> listing = api->group<voicemail::VoicemailApi>().listMailboxes();
          co_return ownNewVoicemails(co_await std::move(listing), *user);
        },
        0, "notify.badges", "no voicemail counted");
    // A failed listing adds 0 and leaves the missed calls standing: 3 missed stay 3, while 2 new
    // messages would make 5.
    voicemail = co_await std::move(boxes);
  }
  co_return *missed + voicemail;
}

}  // namespace

const platform::FutureProvider<int> callsTabBadgeProvider(
    QStringLiteral("callsTabBadgeProvider"),
    [](platform::Ref& ref) -> QCoro::Task<int> {
      ref.watch(core::accountEpochProvider);
      ref.watch(recents::recentsRefreshCounterProvider);
      ref.watch(recents::voicemailMovesProvider);
      std::shared_ptr<recents::CallHistoryRepository> repo = ref.watch(recents::callHistoryRepositoryProvider);
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      std::shared_ptr<recents::LocalCallLog> log = ref.watch(recents::localCallLogProvider);
      const QString account = ref.read(core::activeAccountIdProvider).value_or(QString());
      // A call ending or the device's mark moving counts again.
      platform::ProviderContainer* container = &ref.container();
      const QMetaObject::Connection followed = QObject::connect(
          log.get(), &recents::LocalCallLog::changed, [container] { container->invalidate(callsTabBadgeProvider); });
      // Without this, each recount would leave one more connection on the log, holding a bare
      // container pointer.
      ref.onDispose([followed] { QObject::disconnect(followed); });
      return countCallsBadge(std::move(repo), std::move(api), std::move(log), account);
    },
    platform::Retention::autoDispose);

}  // namespace tarn::notify
