#pragma once
// The live team-inbox conversations of the signed-in account (statuses open, offered and
// assigned), kept fresh by a poll tick (5 s; only every 6th tick while the "inbox" stream is
// connected), by the stream's markers and events, and by explicit refreshes. A reload replaces
// the list; a quiet refresh merges the first pages in and keeps older pages only while the
// fetched page of their status is full; loadMore fetches older pages of the statuses whose last
// page was full. `generation` drops the result of any load a newer reload superseded.
// Inputs are providers (repository, timers, app lifecycle, the stream's activity) so that tests
// override them. Threading: event loop only; the state is replaced whole.

#include "app/core/http/api_failure.h"
#include "app/core/state/topic_activity.h"
#include "app/inbox/inbox_list_notifier.h"
#include "app/inbox/team/inbox_records.h"
#include "app/platform/async/clock.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/provider.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>

namespace tarn::inbox {

class InboxRepository;

struct InboxState {
  QList<InboxConversation> conversations;
  bool loading = false;
  bool loaded = false;
  std::optional<core::ApiFailure> error;
  QSet<QString> moreStatuses;
  bool loadingMore = false;
  bool live = false;
  int eventCount = 0;
  bool operator==(const InboxState&) const = default;
};

// The first pages of the live statuses, in their order, and the statuses whose page was full.
struct InboxPages {
  QList<InboxConversation> conversations;
  QSet<QString> more;
};

class InboxNotifier final : public InboxListNotifier<InboxState, InboxPages> {
 public:
  InboxNotifier();
  InboxState build(platform::Ref& ref) override;

  void loadMore();
  void upsert(const InboxConversation& conversation);

 private:
  InboxState reloading() const override;
  QCoro::Task<InboxPages> fetchFirst() override;
  void takeFirst(InboxState& s, InboxPages pages) override;
  void mergeFirst(InboxState& s, InboxPages pages) override;
  QCoro::Task<void> runLoadMore(std::uint64_t generation);
  void onActivity(bool live, int eventCount);

  std::shared_ptr<InboxRepository> repository_;
  int seenEvents_ = 0;
};

// The order the statuses are fetched and listed in.
inline const QStringList kLiveStatuses{QStringLiteral("open"), QStringLiteral("offered"), QStringLiteral("assigned")};

// The merge of a quiet refresh (exposed for tests): the fetched list, then the current list's
// older conversations of each status whose fetched page was full.
QList<InboxConversation> mergeRefresh(const QList<InboxConversation>& current, const QList<InboxConversation>& fetched,
                                      const QSet<QString>& fetchedMore);
QSet<QString> mergeMoreStatuses(const QList<InboxConversation>& current, const QSet<QString>& currentMore,
                                const QList<InboxConversation>& fetched, const QSet<QString>& fetchedMore);

extern const platform::Provider<std::shared_ptr<InboxRepository>> inboxRepositoryProvider;
// Whether the list is active: a user session that is not device-only.
extern const platform::Provider<bool> inboxActiveProvider;
// Where the list's timers come from.
extern const platform::Provider<platform::TimerService*> inboxTimersProvider;
// The app's lifecycle as the refresh asks it (paused, hidden and detached skip a refresh).
extern const platform::Provider<std::function<platform::AppLifecycle()>> inboxLifecycleProvider;
// The "inbox" stream's activity (connected, event count) as the list follows it.
extern const platform::Provider<types::TopicActivity> inboxActivityProvider;
extern const platform::NotifierProvider<InboxNotifier> inboxNotifierProvider;

}  // namespace tarn::inbox
