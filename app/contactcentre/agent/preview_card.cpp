/*
 * Holds one preview lead and runs the agent's actions on it. start reads the current lead once
 * through load. The actions hand a coroutine to runAction, which refuses a second one while busy,
 * clears the old notice and error, and lets running await it and record the result. The lead
 * changes only inside the action after the service has answered, so a failed call leaves it in
 * place.
 */
#include "app/contactcentre/agent/preview_card.h"

#include "app/contactcentre/agent/agent_services.h"
#include "app/contactcentre/shared/scoped_texts.h"
#include "app/core/numbers/number_format.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::contactcentre {

PreviewDialCardState::PreviewDialCardState(QObject* parent)
    : platform::ViewModel(parent),
      lines_(std::make_unique<platform::KeyedListModel<LeadDataLine>>(
          [](const LeadDataLine& l) { return l.key; },
          std::vector<platform::ListRole<LeadDataLine>>{platform::listRole("lineKey", &LeadDataLine::key),
                                                        platform::listRole("lineValue", &LeadDataLine::value)})) {}

PreviewDialCardState::~PreviewDialCardState() { lifetime_.end(); }

QString PreviewDialCardState::number() const { return lead_ ? recents::formatPhoneNumber(lead_->number) : QString(); }

QString PreviewDialCardState::name() const {
  if (!lead_) return {};
  // A missing name and an empty one both fall back to the formatted number.
  return lead_->name && !lead_->name->isEmpty() ? *lead_->name : number();
}

QVariantMap PreviewDialCardState::campaignArgs() const {
  if (!lead_) return {};
  return {{QStringLiteral("name"), lead_->campaignName}, {QStringLiteral("n"), lead_->attempts}};
}

// The one place that replaces the lead, so the data lines always match it; without a lead they are
// emptied. It does not signal, and the caller's path emits changed afterwards.
void PreviewDialCardState::setLead(std::optional<PreviewLead> lead) {
  lead_ = std::move(lead);
  lines_->setItems(lead_ ? leadDataEntries(lead_->data) : QList<LeadDataLine>{});
}

void PreviewDialCardState::start() {
  if (started_) return;
  started_ = true;
  platform::detach(load(), QStringLiteral("[agent] preview lead"));
}

QCoro::Task<void> PreviewDialCardState::load() {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<PreviewDialService> service = container().read(previewDialServiceProvider);
  // Two levels of none: the outer one means the read failed, the inner one that the service
  // answered without a lead.
  std::optional<Fetched<std::optional<PreviewLead>>> got;
  auto attempt = platform::valueOrNothing([&] { return service->current(); }, "agent", "preview lead not read");
  got = co_await std::move(attempt);
  if (!alive) co_return;
  loaded_ = true;
  if (got) {
    offline_ = got->offline;
    setLead(got->value);
  } else {
    failed_ = true;
  }
  emit changed();
}

void PreviewDialCardState::runAction(QString successKey, Action action) {
  if (busy_) return;
  busy_ = true;
  notice_.clear();
  failed_ = false;
  emit changed();
  platform::detach(running(std::move(successKey), std::move(action)), QStringLiteral("[agent] preview action"));
}

// The action is a parameter by value, so it lives in this coroutine's frame. The actions are
// coroutine lambdas whose captures must outlast their own waits, and this frame keeps them until
// the action ends.
QCoro::Task<void> PreviewDialCardState::running(QString successKey, Action action) {
  const platform::AliveGuard alive = lifetime_.guard();
  auto attempt = platform::stepOrNote([&] { return action(); }, "agent", "preview action failed");
  const bool ok = co_await std::move(attempt);
  if (!alive) co_return;
  busy_ = false;
  if (ok) {
    // An empty key leaves the notice alone, so one set by the action itself survives, as next
    // needs.
    if (!successKey.isEmpty()) notice_ = successKey;
  } else {
    failed_ = true;
  }
  emit changed();
}

void PreviewDialCardState::next() {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<PreviewDialService> service = container().read(previewDialServiceProvider);
  // The guard and the service are captured by value, because the card may be gone when the answer
  // arrives.
  runAction({}, [this, alive, service]() -> QCoro::Task<void> {
    std::optional<PreviewLead> lead = co_await service->next();
    if (!alive) co_return;
    offline_ = false;
    setLead(std::move(lead));
    if (!lead_) notice_ = agentKey(QStringLiteral("preview_nothing_due"));
  });
}

void PreviewDialCardState::dial() {
  if (!lead_) return;
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<PreviewDialService> service = container().read(previewDialServiceProvider);
  const QString id = lead_->contactId;
  runAction(agentKey(QStringLiteral("preview_dialing")), [this, alive, service, id]() -> QCoro::Task<void> {
    co_await service->dial(id);
    // load is not held back by busy_ and may replace the lead during the call; only the lead that
    // was dialled may change its state.
    if (!alive || !lead_ || lead_->contactId != id) co_return;
    PreviewLead called = *lead_;
    // Any state but "preview" makes deciding() false, which brings up the outcome form.
    called.state = QStringLiteral("preview_call");
    setLead(called);
  });
}

void PreviewDialCardState::skipOrRemove(bool cancel) {
  if (!lead_) return;
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<PreviewDialService> service = container().read(previewDialServiceProvider);
  const QString id = lead_->contactId;
  runAction(agentKey(cancel ? QStringLiteral("preview_removed") : QStringLiteral("preview_skipped")),
            [this, alive, service, id, cancel]() -> QCoro::Task<void> {
              co_await service->skip(id, cancel);
              if (!alive) co_return;
              setLead(std::nullopt);
            });
}

void PreviewDialCardState::setOutcome(const QString& outcome) {
  if (busy_ || !previewOutcomes().contains(outcome) || outcome == outcome_) return;
  outcome_ = outcome;
  emit changed();
}

void PreviewDialCardState::save(const QString& code, const QString& note) {
  if (!lead_) return;
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<PreviewDialService> service = container().read(previewDialServiceProvider);
  const QString id = lead_->contactId;
  // Cut first, then trimmed: 130 characters starting with two spaces keep the first 128 and end as
  // at most 126.
  const std::optional<QString> c = trimmedOrNone(code.left(128));
  const std::optional<QString> n = trimmedOrNone(note.left(1000));
  // Copied now, so the value sent is the one chosen when save was called.
  const QString outcome = outcome_;
  runAction(agentKey(QStringLiteral("preview_saved")),
            [this, alive, service, id, c, n, outcome]() -> QCoro::Task<void> {
              co_await service->disposition(id, c, n, outcome);
              if (!alive) co_return;
              setLead(std::nullopt);
              // Back to the initial outcome, so the next lead does not inherit this choice.
              outcome_ = QStringLiteral("human");
              emit saved();
            });
}

}  // namespace tarn::contactcentre
