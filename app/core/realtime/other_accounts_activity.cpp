#include "app/core/realtime/other_accounts_activity.h"
#include "app/platform/async/outcome.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/realtime/event_hub.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"
#include "app/platform/ws/websocket.h"

namespace tarn::core {

const platform::NotifierProvider<LineAccountIdsNotifier> lineAccountIdsProvider(
    QStringLiteral("lineAccountIdsProvider"));

const platform::Provider<VoicemailCount> otherAccountVoicemailCountProvider(
    QStringLiteral("otherAccountVoicemailCountProvider"), [](platform::Ref&) {
      return VoicemailCount([](QString) -> QCoro::Task<std::optional<int>> { co_return std::nullopt; });
    });

AccountActivities OtherAccountsActivityNotifier::build(platform::Ref& ref) {
  const platform::AliveGuard alive = this->alive();
  const auto resyncLater = [this, alive](const auto&) {
    if (alive) resync();
  };
  ref.listen(lineAccountIdsProvider, resyncLater);
  ref.listen(accountListProvider, resyncLater);
  ref.listen(activeAccountIdProvider, resyncLater);
  ref.onDispose([this] { followed_.clear(); });
  platform::deferred(alive, [this] { resync(); });
  return {};
}

QStringList OtherAccountsActivityNotifier::followed() const {
  QStringList ids;
  for (const auto& [id, entry] : followed_) ids.append(id);
  return ids;
}

void OtherAccountsActivityNotifier::resync() {
  if (!ref().isAlive()) return;
  platform::ProviderContainer& container = ref().container();
  const std::optional<QString> active = container.read(activeAccountIdProvider);
  const AccountList saved = container.read(accountListProvider);
  const QSet<QString> lines = container.read(lineAccountIdsProvider);
  QSet<QString> wanted;
  for (const QString& id : lines)
    if (saved.find(id) && id != active) wanted.insert(id);

  for (auto it = followed_.begin(); it != followed_.end();) {
    if (wanted.contains(it->first))
      ++it;
    else
      it = followed_.erase(it);
  }
  for (const QString& id : wanted) {
    if (followed_.count(id)) continue;
    Followed entry;
    entry.epoch = ++epochs_;
    entry.hub = container.listen(otherAccountEventHubProvider(id), [](const std::shared_ptr<EventHub>&) {});
    const std::shared_ptr<EventHub> hub = container.read(otherAccountEventHubProvider(id));
    const platform::AliveGuard alive = this->alive();
    const int epoch = entry.epoch;
    entry.stream = openFrameStream<AccountActivitySignal>(
        *hub, QStringList{QStringLiteral("voicemail"), QStringLiteral("inbox"), QStringLiteral("chat")},
        decodeAccountActivityFrame, [this, alive, id, epoch](const StreamItem<AccountActivitySignal>& item) {
          if (!alive) return;
          if (const auto* signal = std::get_if<AccountActivitySignal>(&item))
            fold(id, *signal);
          else if (std::holds_alternative<StreamConnected>(item))
            platform::detach(reconcile(id, epoch), QStringLiteral("other account voicemail count"));
        });
    followed_.emplace(id, std::move(entry));
  }

  AccountActivities kept;
  const AccountActivities& now = state();
  for (auto it = now.begin(); it != now.end(); ++it)
    if (wanted.contains(it.key())) kept.insert(it.key(), it.value());
  if (kept.size() != now.size()) setState(std::move(kept));
}

void OtherAccountsActivityNotifier::fold(const QString& accountId, AccountActivitySignal signal) {
  if (!followed_.count(accountId)) return;
  AccountActivities next = state();
  AccountActivity& entry = next[accountId];
  if (signal == AccountActivitySignal::newVoicemail)
    ++entry.newVoicemails;
  else
    ++entry.newMessages;
  setState(std::move(next));
}

QCoro::Task<void> OtherAccountsActivityNotifier::reconcile(QString accountId, int epoch) {
  const platform::AliveGuard alive = this->alive();
  QCoro::Task<bool> reconciling = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        const VoicemailCount count = ref().read(otherAccountVoicemailCountProvider);
        QCoro::Task<std::optional<int>> counting = count(accountId);
        const std::optional<int> server = co_await std::move(counting);
        if (!alive || !server) co_return;
        const auto it = followed_.find(accountId);
        if (it == followed_.end() || it->second.epoch != epoch) co_return;
        if (*server <= state().value(accountId).newVoicemails) co_return;
        AccountActivities next = state();
        next[accountId].newVoicemails = *server;
        setState(std::move(next));
      },
      "core.realtime", "The counted events stand; the next connection asks again.");
  co_await std::move(reconciling);
}

const platform::NotifierProvider<OtherAccountsActivityNotifier> otherAccountsActivityProvider(
    QStringLiteral("otherAccountsActivityProvider"));

QHash<QString, int> unreadByAccount(const AccountActivities& activities) {
  QHash<QString, int> unread;
  for (auto it = activities.begin(); it != activities.end(); ++it)
    unread.insert(it.key(), it.value().newVoicemails + it.value().newMessages);
  return unread;
}

const platform::Provider<int> otherAccountsUnreadTotalProvider(QStringLiteral("otherAccountsUnreadTotalProvider"),
                                                               [](platform::Ref& ref) {
                                                                 int total = 0;
                                                                 for (int n : unreadByAccount(
                                                                          ref.watch(otherAccountsActivityProvider)))
                                                                   total += n;
                                                                 return total;
                                                               });

}  // namespace tarn::core
