#include "app/notify/badges/calls_badge.h"

#include "app/call/public/voicemail_moves.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/history/dial_helpers.h"
#include "app/core/history/history_api.h"
#include "app/core/history/recents_providers.h"
#include "app/platform/async/handled_failure.h"

#include <QtCore/QObject>

#include <memory>

namespace tarn::notify {

int unseenMissedCalls(const QList<recents::CallRecord>& serverMissed, const std::optional<QDateTime>& serverMark,
                      const QList<recents::LocalCallRecord>& device, const std::optional<QDateTime>& deviceMark,
                      const QString& accountId) {
  QList<recents::LocalCallRecord> newer;
  for (const recents::LocalCallRecord& r : recents::filterLocalCalls(device, accountId))
    if (!deviceMark || r.end > *deviceMark) newer.append(r);
  return recents::unseenMissedCount(recents::mergeLocalCalls(serverMissed, newer, false, true), serverMark);
}

int ownNewVoicemails(const QList<voicemail::VoicemailBox>& boxes, const QString& userId) {
  int count = 0;
  for (const voicemail::VoicemailBox& b : boxes)
    if (!b.shared && b.ownerUserId == userId) count += b.newMessages.value_or(0);
  return count;
}

namespace {

QCoro::Task<int> countCallsBadge(std::shared_ptr<recents::CallHistoryRepository> repo,
                                 std::shared_ptr<core::ApiClient> api, std::shared_ptr<recents::LocalCallLog> log,
                                 QString accountId) {
  std::optional<QString> user;
  std::optional<int> missed;
  try {
    QCoro::Task<QString> reading = repo->currentUserId();
    user = co_await std::move(reading);
    QCoro::Task<recents::CallRecordPage> fetching = repo->fetchCallPage(*user, std::nullopt, true);
    const recents::CallRecordPage page = co_await std::move(fetching);
    std::optional<QDateTime> mark;
    try {
      QCoro::Task<std::optional<QDateTime>> seen = api->group<recents::DashboardApi>().getCallsSeen();
      mark = co_await std::move(seen);
    } catch (const std::exception&) {
      platform::noteHandledFailure("notify.badges", "no seen mark: every missed call of the page counts");
      mark = std::nullopt;  // no mark: every missed call of the page counts
    }
    missed = unseenMissedCalls(page.items, mark, log->records(), log->missedSeenAt(), accountId);
  } catch (const std::exception&) {
    platform::noteHandledFailure("notify.badges", "no missed calls counted");
    missed = std::nullopt;
  }
  if (!missed) missed = call::countLocalMissedSinceSeen(log->records(), log->missedSeenAt(), accountId);
  int voicemail = 0;
  if (user) {
    try {
      QCoro::Task<QList<voicemail::VoicemailBox>> listing = api->group<voicemail::VoicemailApi>().listMailboxes();
      const QList<voicemail::VoicemailBox> boxes = co_await std::move(listing);
      voicemail = ownNewVoicemails(boxes, *user);
    } catch (const std::exception&) {
      platform::noteHandledFailure("notify.badges", "no voicemail counted");
      voicemail = 0;
    }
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
      ref.onDispose([followed] { QObject::disconnect(followed); });
      return countCallsBadge(std::move(repo), std::move(api), std::move(log), account);
    },
    platform::Retention::autoDispose);

}  // namespace tarn::notify
