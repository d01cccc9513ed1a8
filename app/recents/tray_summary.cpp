/*
 * Gathers the tray's summary from several server reads and turns a summary into menu items. load()
 * lets one loop run at a time and has it call loadOnce(), which collects results in a local copy
 * and publishes them with a single setState(). When the account changes, build() starts over with
 * an empty summary and a new generation, which makes older loads stale. traySummaryMenu() works
 * only from its arguments, and the item keys it writes are the ones TrayFeed::choose() takes apart
 * again.
 */
#include "app/recents/tray_summary.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/history/history_api.h"
#include "app/core/history/recents_providers.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/voicemail/public/voicemail.h"

namespace tarn::recents {

TrayRecents TrayRecentsNotifier::build(platform::Ref& ref) {
  // Both are watched only for their effect: a change of either runs build() again.
  ref.watch(core::accountEpochProvider);
  ref.watch(callHistoryRepositoryProvider);
  // Another account (or none): a load still running is the previous account's and ends unseen.
  ++generation_;
  // A load of an earlier generation no longer resets this flag, so it is reset here. Left true, it
  // would make the new account's first load() just set again_ and return, with no loop left to act
  // on it.
  running_ = false;
  again_ = false;
  return {};
}

// Requests made during a run are merged: three calls while one load is under way set the same flag
// and lead to one further pass, not three.
QCoro::Task<void> TrayRecentsNotifier::load() {
  if (running_) {
    again_ = true;
    co_return;
  }
  running_ = true;
  const auto guard = alive();
  const quint64 generation = generation_;
  // The guard is tested first because generation_ may not be read once the notifier is gone.
  const auto current = [&] { return guard && generation == generation_; };
  do {
    // Cleared before the read, so that a request arriving while it runs is still seen by the loop
    // condition.
    again_ = false;
    QCoro::Task<void> loading = loadOnce();
    co_await std::move(loading);
  } while (current() && again_);
  // A stale load must leave the flag alone, as it may by now belong to a load of the new
  // generation.
  if (current()) running_ = false;
}

QCoro::Task<void> TrayRecentsNotifier::loadOnce() {
  const auto guard = alive();
  // Ends when the account epoch rebuilds the summary: what this load read is then not shown.
  const platform::AliveGuard build = ref().alive();
  // Starting from the present state is what lets a failed step keep its old value: each step
  // overwrites its own field only after its read has succeeded.
  TrayRecents next = state();
  platform::ProviderContainer* c = &ref().container();
  const std::shared_ptr<CallHistoryRepository> repo = c->read(callHistoryRepositoryProvider);
  const std::shared_ptr<core::ApiClient> api = c->read(core::apiClientProvider);
  QCoro::Task<std::optional<QString>> asking = platform::valueOrNothing(
      [&] { return repo->currentUserId(); }, "recents", "no user: the tray's recents stay as they were");
  const std::optional<QString> me = co_await std::move(asking);
  if (!me) co_return;  // no user: nothing changes
  const QString user = *me;
  if (!guard || !build) co_return;
  // Each count the tray goes on without keeps what it showed.
  QCoro::Task<bool> recent = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<CallRecordPage> fetching = repo->fetchCallPage(user);
        next.recentCalls = trayRecentCalls((co_await std::move(fetching)).items);
      },
      "recents", "the tray shows no recent calls");
  co_await std::move(recent);
  QCoro::Task<std::optional<QDateTime>> seenMark =
      platform::valueOr([&] { return api->group<DashboardApi>().getCallsSeen(); }, std::optional<QDateTime>(),
                        "recents", "no seen mark: every missed call on the page counts");
  const std::optional<QDateTime> seen = co_await std::move(seenMark);
  QCoro::Task<bool> missed = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<CallRecordPage> fetching = repo->fetchCallPage(user, std::nullopt, true);
        // Only the fetched page is counted, so unseen missed calls beyond it are not in the
        // number.
        next.missedCount = unseenMissedCount((co_await std::move(fetching)).items, seen);
      },
      "recents", "no missed calls counted");
  co_await std::move(missed);
  QCoro::Task<bool> voicemails = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<QList<voicemail::VoicemailBox>> listing = api->group<voicemail::VoicemailApi>().listMailboxes();
        const QList<voicemail::VoicemailBox> boxes = co_await std::move(listing);
        int count = 0;
        // Shared boxes and other users' boxes are skipped, and a box that reports no number adds
        // 0. Own boxes with 2 and no number, next to a shared one with 5, give 2.
        for (const voicemail::VoicemailBox& b : boxes)
          if (!b.shared && b.ownerUserId == user) count += b.newMessages.value_or(0);
        next.voicemailCount = count;
      },
      "recents", "no voicemail counted");
  co_await std::move(voicemails);
  // The container is read again below: gone with the notifier meanwhile, nothing is read.
  if (!guard || !build) co_return;
  QCoro::Task<bool> favourites = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        QCoro::Task<QList<FavouriteEntry>> loading = loadFavouriteSummary(*c);
        next.favourites = co_await std::move(loading);
      },
      "desktop", "tray favourites not read");
  co_await std::move(favourites);
  // Checked once more after the last wait: a stale write here would put the previous account's
  // calls into the new account's summary.
  if (guard && build) setState(std::move(next));
}

const platform::NotifierProvider<TrayRecentsNotifier> trayRecentsProvider(QStringLiteral("trayRecentsProvider"));

namespace {
// The item format stores "disabled", so the enabled flag is inverted on the way in.
QVariantMap trayItem(const QString& key, const QString& label, bool enabled = true) {
  return {{QStringLiteral("type"), QStringLiteral("normal")},
          {QStringLiteral("key"), key},
          {QStringLiteral("label"), label},
          {QStringLiteral("disabled"), !enabled}};
}

// Being offline outranks the presence value, and a favourite without a presence gets the same
// white mark.
QString presenceLamp(const FavouriteEntry& f) {
  if (f.offline) return QStringLiteral("\u26AA");
  switch (f.presence) {
    case types::TrayPresence::available:
      return QStringLiteral("\U0001F7E2");
    case types::TrayPresence::away:
      return QStringLiteral("\U0001F7E1");
    case types::TrayPresence::dnd:
      return QStringLiteral("\U0001F534");
    case types::TrayPresence::none:
      break;
  }
  return QStringLiteral("\u26AA");
}
}  // namespace

QVariantList traySummaryMenu(const TrayRecents& summary, const TrayText& text) {
  QVariantList recents;
  // mid() caps the list at kTrayRecentCalls and returns a shorter list whole.
  for (const TrayRecentCall& call : summary.recentCalls.mid(0, kTrayRecentCalls)) {
    // Only "out" gets the outgoing arrow. Every other kind counts as incoming, and "missed" also
    // has its label wrapped in the translated text.
    const QString label = call.kind == u"out"
                              ? QStringLiteral("\u2197 ") + call.label
                              : QStringLiteral("\u2199 ") +
                                    (call.kind == u"missed" ? text(QStringLiteral("app.desktop.tray.recent_missed"),
                                                                   {{QStringLiteral("name"), call.label}})
                                                            : call.label);
    // A call without a number stays visible but disabled, since its key would end at the colon
    // with nothing to dial.
    recents.append(trayItem(QStringLiteral("recent.call:") + call.number, label, !call.number.isEmpty()));
  }
  // Tested before "recent.all" is added, which would make the list non-empty. An empty list gets a
  // disabled notice, a filled one a separator ahead of "Show all".
  if (recents.isEmpty())
    recents.append(
        trayItem(QStringLiteral("recent.empty"), text(QStringLiteral("app.desktop.tray.recent_empty"), {}), false));
  else
    recents.append(
        QVariantMap{{QStringLiteral("type"), QStringLiteral("separator")}, {QStringLiteral("disabled"), true}});
  recents.append(trayItem(QStringLiteral("recent.all"), text(QStringLiteral("app.desktop.tray.recent_all"), {})));
  QVariantMap menu = trayItem(QStringLiteral("recent.menu"), text(QStringLiteral("app.desktop.tray.recent"), {}));
  // insert() replaces the "normal" type that trayItem() set; the key and label stay.
  menu.insert(QStringLiteral("type"), QStringLiteral("submenu"));
  menu.insert(QStringLiteral("items"), recents);
  QVariantList out{menu};
  if (!summary.favourites.isEmpty()) {
    QVariantList favourites;
    for (const FavouriteEntry& f : summary.favourites.mid(0, kTrayFavourites))
      favourites.append(trayItem(QStringLiteral("fav.call:") + f.number, presenceLamp(f) + u' ' + f.name));
    QVariantMap fav = trayItem(QStringLiteral("fav.menu"), text(QStringLiteral("app.desktop.tray.favorites"), {}));
    fav.insert(QStringLiteral("type"), QStringLiteral("submenu"));
    fav.insert(QStringLiteral("items"), favourites);
    out.append(fav);
  }
  // Zero counters are left out altogether. With 3 missed calls, no voicemail and no favourites,
  // the result is two entries: "recent.menu" and "count.missed".
  if (summary.missedCount > 0)
    out.append(trayItem(QStringLiteral("count.missed"), text(QStringLiteral("app.desktop.tray.count_missed"),
                                                             {{QStringLiteral("count"), summary.missedCount}})));
  if (summary.voicemailCount > 0)
    out.append(trayItem(QStringLiteral("count.voicemail"), text(QStringLiteral("app.desktop.tray.count_voicemail"),
                                                                {{QStringLiteral("count"), summary.voicemailCount}})));
  return out;
}

}  // namespace tarn::recents
