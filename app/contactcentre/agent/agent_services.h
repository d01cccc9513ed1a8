#pragma once
// The thin services the agent screens reach the server through, each a provider over the active
// account's ApiClient (rebuilt when the account changes), and the app-wide notifier that tells
// the agent once per queue that the server paused them for missed calls.
//   AgentService          state, log-in and log-out for all queues or one
//   DispositionService    wrap-up codes and a call's disposition (409 -> pending)
//   PreviewDialService    the lead a preview campaign holds, dial, skip, outcome
//   FollowUpService       the follow-ups (at most 50 pages of 200), done and snooze with If-Match
// Threading: event loop only.

#include "app/contactcentre/agent/agent_api.h"
#include "app/platform/state/provider.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
struct TopicEvent;
}  // namespace tarn::core

namespace tarn::contactcentre {

// No account (signed out): every operation of a service fails with this.
struct NoAccount : std::runtime_error {
  NoAccount() : std::runtime_error("no signed-in account") {}
};

class AgentService {
 public:
  explicit AgentService(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<Fetched<AgentStatus>> status() const;
  QCoro::Task<AgentStatus> setAll(bool loggedIn) const;
  QCoro::Task<AgentStatus> setQueue(QString queueId, bool loggedIn) const;

 private:
  std::shared_ptr<core::ApiClient> api_;
};

class DispositionService {
 public:
  explicit DispositionService(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<QList<Disposition>> codes() const;
  // An HTTP refusal (or no answer) throws DispositionException; a reply that does not read
  // throws as it is.
  QCoro::Task<CallDisposition> setDisposition(QString callId, QString code, std::optional<QString> note) const;

 private:
  std::shared_ptr<core::ApiClient> api_;
};

class PreviewDialService {
 public:
  explicit PreviewDialService(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<Fetched<std::optional<PreviewLead>>> current() const;
  QCoro::Task<std::optional<PreviewLead>> next() const;
  QCoro::Task<void> dial(QString contactId) const;
  QCoro::Task<void> skip(QString contactId, bool cancel) const;
  QCoro::Task<void> disposition(QString contactId, std::optional<QString> code, std::optional<QString> note,
                                QString outcome) const;

 private:
  std::shared_ptr<core::ApiClient> api_;
};

class FollowUpService {
 public:
  static constexpr int kPageSize = 200;
  static constexpr int kMaxPages = 50;
  explicit FollowUpService(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<QList<FollowUp>> listAll() const;
  QCoro::Task<FollowUp> markDone(FollowUp followUp) const;
  QCoro::Task<FollowUp> snoozeUntil(FollowUp followUp, QDateTime until) const;
  // A follow-up notification's action for a call: every overdue follow-up of the call (its id
  // compared without regard to case) is snoozed for one hour, or marked done. True when nothing
  // failed, also when nothing matched.
  QCoro::Task<bool> applyNotificationAction(QString callId, bool snooze, QDateTime now) const;

 private:
  std::shared_ptr<core::ApiClient> api_;
};

// The follow-up notification's action for the notification layer: the account must be signed in
// with a user session (else false); on success the follow-ups screen reads its list again.
QCoro::Task<bool> applyFollowUpNotificationAction(platform::ProviderContainer& container, QString callId, bool snooze);

extern const platform::Provider<std::shared_ptr<AgentService>> agentServiceProvider;
extern const platform::Provider<std::shared_ptr<DispositionService>> dispositionServiceProvider;
extern const platform::Provider<std::shared_ptr<PreviewDialService>> previewDialServiceProvider;
extern const platform::Provider<std::shared_ptr<FollowUpService>> followUpServiceProvider;
// Raised after each change of the follow-ups (a row action, a notification action): the list
// screen reads the list again.
extern const platform::StateProvider<int> followUpListRevision;
// The agent panel's reload period; none turns it off (3 s).
extern const platform::Provider<std::optional<std::chrono::milliseconds>> agentRefreshInterval;

// One announcement of a missed-calls pause (`queueName` empty when the queue is not known).
struct AgentAutoPauseNotice {
  QString queueName;
  int serial = 0;  // a new notice for every announcement, also when the name repeats
  bool operator==(const AgentAutoPauseNotice&) const = default;
};

// Follows "queue.agent_state_changed" of the account's events socket (subscribed at its first
// read, ended when it goes) and publishes a new notice for every missed-calls pause of the user.
class AgentAutoPauseNotifier final : public platform::Notifier<std::optional<AgentAutoPauseNotice>> {
 public:
  std::optional<AgentAutoPauseNotice> build(platform::Ref& ref) override;
  // One realtime event (the socket's handler; tests call it directly).
  QCoro::Task<void> agentStateChanged(core::TopicEvent event);

 private:
  int serial_ = 0;
  std::shared_ptr<core::ApiClient> api_;
};
extern const platform::NotifierProvider<AgentAutoPauseNotifier> autoPauseNotifierProvider;

}  // namespace tarn::contactcentre
