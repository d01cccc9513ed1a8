#pragma once
// The open SMS threads of the signed-in account, 50 a page, newest first. A reload replaces the
// list; loadMore appends the next (older) page; a refresh merges a fresh first page in: on the
// poll tick (5 s; only every 12th tick while the "sms" stream is connected), on every SMS event
// of the stream, after a send, and when the refresh counter moves. A refresh whose page is the
// whole list (no next cursor) replaces it, so threads closed elsewhere leave. `generation` drops
// the result of a load that a newer reload superseded. Inputs are providers so that tests
// override them. Threading: event loop only; the state is replaced whole.

#include "app/core/http/api_failure.h"
#include "app/core/state/topic_activity.h"
#include "app/inbox/inbox_list_notifier.h"
#include "app/inbox/sms/sms_records.h"
#include "app/platform/async/clock.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/provider.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tarn::inbox {

class SmsRepository;

struct SmsListState {
  QList<SmsConversation> items;
  std::optional<QString> nextCursor;
  bool loading = false;
  bool loaded = false;
  std::optional<core::ApiFailure> error;
  bool operator==(const SmsListState&) const = default;
};

// The SMS share of the unread badges.
qint64 smsUnreadTotal(const SmsListState& state);

class SmsConversationsNotifier final : public InboxListNotifier<SmsListState, SmsConversationPage> {
 public:
  SmsConversationsNotifier();
  SmsListState build(platform::Ref& ref) override;

  void loadMore();
  // In place of every item with its id (order kept; a thread not listed is not added).
  void replaceConversation(const SmsConversation& conversation);

 private:
  SmsListState reloading() const override;
  QCoro::Task<SmsConversationPage> fetchFirst() override;
  void takeFirst(SmsListState& s, SmsConversationPage page) override;
  void mergeFirst(SmsListState& s, SmsConversationPage page) override;

  std::shared_ptr<SmsRepository> repository_;
};

// The merge of a refresh (exposed for tests).
struct SmsMerge {
  QList<SmsConversation> items;
  std::optional<QString> nextCursor;
};
SmsMerge mergeSmsRefresh(const QList<SmsConversation>& old, const std::optional<QString>& oldCursor,
                         const QList<SmsConversation>& fetched, const std::optional<QString>& fetchedCursor);

// Where the list's timers come from.
extern const platform::Provider<platform::TimerService*> smsTimersProvider;
// The app's lifecycle as the refresh asks it (paused, hidden and detached skip a refresh).
extern const platform::Provider<std::function<platform::AppLifecycle()>> smsLifecycleProvider;
// The "sms" stream's activity (connected, change count).
extern const platform::Provider<types::SmsActivity> smsActivityProvider;
extern const platform::NotifierProvider<SmsConversationsNotifier> smsConversationsProvider;

}  // namespace tarn::inbox
