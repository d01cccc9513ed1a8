/*
 * Keeps the colleagues' presence from two sources, a snapshot fetched over HTTP and the events of
 * the realtime stream. The feed provider opens the stream during a user session and passes its
 * items to the notifier, which fetches a new snapshot whenever the stream comes up. touched_ holds
 * the people changed by events since it was last cleared; a snapshot leaves them alone, as it may
 * be older than the event. Events about the user's own status or the directory only bump counters
 * that other holders listen to.
 */
#include "app/core/directory/colleague_presence.h"

#include "app/core/accounts/auth_state_provider.h"
#include "app/core/directory/app_repository.h"
#include "app/core/directory/logged_outcome.h"
#include "app/core/realtime/event_hub.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>

#include <array>
#include <exception>
#include <utility>

namespace tarn::contacts {

qsizetype PresenceMap::size() const {
  qsizetype n = 0;
  for (const Part& p : parts_) n += p.size();
  return n;
}

// The answer holds at most one key more than `most`: with 2, collecting stops at 3. A result
// longer than `most` thus tells the caller that the limit was passed and the list may be cut.
QStringList PresenceMap::changed(const PresenceMap& before, const PresenceMap& after, qsizetype most) {
  QStringList out;
  for (size_t i = 0; i < kParts && out.size() <= most; ++i) {
    const Part& was = before.parts_[i];
    const Part& now = after.parts_[i];
    // Parts still sharing their data are equal without looking inside, so the cost follows the
    // parts that were written. Comparing by index relies on a key falling in the same part in both
    // maps.
    if (was.isSharedWith(now)) continue;
    for (auto it = now.cbegin(); it != now.cend() && out.size() <= most; ++it) {
      const auto old = was.constFind(it.key());
      if (old == was.constEnd() || !(*old == it.value())) out.append(it.key());
    }
    // The loop above finds added and altered keys; this one finds the removed, so no key is listed
    // twice.
    for (auto it = was.cbegin(); it != was.cend() && out.size() <= most; ++it)
      if (!now.contains(it.key())) out.append(it.key());
  }
  return out;
}

const platform::NotifierProvider<RefreshCounter> statusRefreshCounter(QStringLiteral("statusRefreshCounter"));
const platform::NotifierProvider<RefreshCounter> directoryRefreshCounter(QStringLiteral("directoryRefreshCounter"));

DirectoryPresenceState DirectoryPresenceNotifier::build(platform::Ref& ref) {
  // A new account (a new repository) starts from an empty map and loads its own snapshot.
  (void)ref.watch(appRepositoryProvider);
  // The marks belong to the earlier map and would hide rows of the new snapshot.
  touched_.clear();
  platform::detach(refresh(), QStringLiteral("[contacts] presence snapshot"));
  return {};
}

void DirectoryPresenceNotifier::onFrame(const QString& frame) {
  if (std::optional<PresenceStreamEvent> event = decodeConfigChanged(frame)) handle(*event);
}

void DirectoryPresenceNotifier::handle(const PresenceStreamEvent& event) {
  if (const auto* changed = std::get_if<PresenceChanged>(&event)) {
    // Marked so that a snapshot already on its way cannot undo this change: if the event says away
    // and the late reply says available, away stays.
    touched_.insert(changed->userId);
    DirectoryPresenceState next = state();
    next.presence.insert(changed->userId, changed->presence);
    setState(std::move(next));
  } else if (std::holds_alternative<MyStatusChanged>(event)) {
    ref().readNotifier(statusRefreshCounter).bump();
  } else if (std::holds_alternative<DirectoryChanged>(event)) {
    ref().readNotifier(directoryRefreshCounter).bump();
  } else if (std::holds_alternative<PresenceStreamDown>(event)) {
    // The map is kept while the stream is down; just the live flag tells that it may be out of
    // date.
    DirectoryPresenceState next = state();
    next.live = false;
    setStateIfChanged(std::move(next));
  } else if (std::holds_alternative<PresenceStreamUp>(event)) {
    // Changes may have been missed while the stream was down, so the old marks must not shield old
    // values from the snapshot. Clearing comes before the fetch, so that events arriving during it
    // are marked anew.
    touched_.clear();
    DirectoryPresenceState next = state();
    next.live = true;
    setStateIfChanged(std::move(next));
    platform::detach(refresh(), QStringLiteral("[contacts] presence snapshot"));
  }
}

QCoro::Task<void> DirectoryPresenceNotifier::refresh() {
  // Ends at a rebuild too, so an old account's reply is dropped.
  const platform::AliveGuard alive = ref().alive();
  const std::shared_ptr<AppRepository> repository = ref().read(appRepositoryProvider);
  QCoro::Task<platform::Outcome<PresenceSnapshot>> fetching =
      loggedOutcome([&repository] { return repository->fetchPresence(); }, "presence snapshot not loaded");
  const platform::Outcome<PresenceSnapshot> fetched = co_await std::move(fetching);
  // The map stays as it was; the next subscription or refresh tries again.
  if (!fetched) co_return;
  const PresenceSnapshot& snapshot = fetched.value();
  if (!alive || !hasState()) co_return;
  DirectoryPresenceState next = state();
  for (const PresenceEntry& row : snapshot.items) {
    const std::optional<PresenceStatus> status = presenceStatusFromWire(row.status);
    // A status this program does not know leaves the person's entry as it was. Rows are merged in,
    // so people absent from the snapshot keep their entries too.
    if (!status || touched_.contains(row.userId)) continue;
    next.presence.insert(row.userId, DirectoryPresence{*status, row.onCall, row.mobile, row.note, row.emoji});
  }
  if (snapshot.truncated)
    qWarning().noquote() << "[contacts] the presence snapshot is truncated; colleagues beyond it show their last"
                         << "known presence";
  next.snapshotTruncated = snapshot.truncated;
  setStateIfChanged(std::move(next));
}

// A reload asked for explicitly lets the snapshot overrule earlier events. This is a plain
// function that hands on the task, so the marks are cleared at the call itself.
QCoro::Task<void> DirectoryPresenceNotifier::refreshPresence() {
  touched_.clear();
  return refresh();
}

const platform::NotifierProvider<DirectoryPresenceNotifier> directoryPresenceProvider(
    QStringLiteral("directoryPresenceProvider"));

}  // namespace tarn::contacts

namespace tarn::contacts {

// Watching the selected flag rather than the whole sign-in state keeps other changes of that state
// from reopening the stream. True means that the stream was opened, not that it is connected; the
// notifier's live flag tells that.
const platform::Provider<bool> presenceFeedProvider(QStringLiteral("presenceFeedProvider"), [](platform::Ref& ref) {
  if (!ref.watch(
          platform::select(auth::authStateProvider, [](const auth::AuthState& s) { return auth::hasUserSession(s); })))
    return false;
  std::shared_ptr<core::EventHub> hub = ref.watch(core::eventHubProvider);
  if (!hub) return false;
  platform::ProviderContainer& container = ref.container();
  const platform::AliveGuard build = ref.alive();
  ref.keep(core::openEventStream<PresenceStreamEvent>(
      *hub, kPresenceStreamTopics, [](const QJsonObject& frame) { return decodeConfigChanged(frame); },
      [&container, build](const core::StreamItem<PresenceStreamEvent>& item) {
        // Items that arrive after this build has ended, for example after a sign-out, are dropped.
        if (!build) return;
        DirectoryPresenceNotifier& presence = container.readNotifier(directoryPresenceProvider);
        if (std::holds_alternative<core::StreamConnected>(item))
          presence.onStreamUp();
        else if (std::holds_alternative<core::StreamDisconnected>(item))
          presence.onStreamDown();
        else
          presence.handle(std::get<PresenceStreamEvent>(item));
      }));
  return true;
});

// A call outranks the chosen status, so someone on do-not-disturb who is on a call shows busy.
// Null, for a person without known presence, shows offline.
QString presenceDot(const DirectoryPresence* presence) {
  if (!presence) return QStringLiteral("offline");
  if (presence->onCall) return QStringLiteral("busy");
  switch (presence->status) {
    case PresenceStatus::available:
      return QStringLiteral("available");
    case PresenceStatus::doNotDisturb:
      return QStringLiteral("dnd");
    case PresenceStatus::away:
    case PresenceStatus::lunch:
    case PresenceStatus::businessTrip:
      return QStringLiteral("away");
    case PresenceStatus::offline:
      break;
  }
  return QStringLiteral("offline");
}

}  // namespace tarn::contacts
