/*
 * Shows the live calls and runs hang-up and transfer on them. load replaces the held list and
 * builds the rows from it; hangUp and transfer look the call up in that same list, mark it busy
 * and start run, which sends the command, sets the message and asks for a reload. busyCall_ is the
 * lock between commands: it is set before run starts and cleared when the command has ended,
 * whatever its result.
 */
#include "app/contactcentre/supervisor/live_calls_panel.h"

#include "app/platform/async/outcome.h"

#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/contactcentre/supervisor/supervisor_console.h"
#include "app/core/history/call_age.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>

namespace tarn::contactcentre {

LiveCallRow liveCallRow(const LiveCall& call, const QDateTime& now) {
  LiveCallRow r;
  r.callId = call.callId;
  r.title = call.title();
  r.age = core::formatCallAge(call.ageMs(now));
  r.emergency = call.emergency;
  // Says only that there is a participant to move; the bar on emergency calls is checked by hangUp
  // and transfer themselves.
  r.canTransfer = !call.participants.isEmpty();
  for (const LiveParticipant& p : call.participants)
    r.participants.append(
        QVariantMap{{QStringLiteral("participantId"), p.participantId}, {QStringLiteral("label"), p.label()}});
  return r;
}

LiveCallsPanelState::LiveCallsPanelState(QObject* parent)
    : platform::ViewModel(parent),
      calls_(std::make_unique<platform::KeyedListModel<LiveCallRow>>(
          [](const LiveCallRow& r) { return r.callId; },
          std::vector<platform::ListRole<LiveCallRow>>{
              platform::listRole("callId", &LiveCallRow::callId), platform::listRole("title", &LiveCallRow::title),
              platform::listRole("age", &LiveCallRow::age), platform::listRole("emergency", &LiveCallRow::emergency),
              platform::listRole("canTransfer", &LiveCallRow::canTransfer),
              platform::listRole("participants", &LiveCallRow::participants)})),
      loader_(*this, QStringLiteral("[supervisor] live calls"),
              {[this] { return load(); }, [this] { return data_.has_value(); }, [this] { emit changed(); }}) {}

LiveCallsPanelState::~LiveCallsPanelState() { lifetime_.end(); }

void LiveCallsPanelState::start() {
  if (!loader_.started()) loader_.start(container().read(panelRefreshInterval));
}

void LiveCallsPanelState::retry() { loader_.retry(); }

QCoro::Task<void> LiveCallsPanelState::load() {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<CallControlService> service = container().read(callControlServiceProvider);
  auto attempt = platform::valueOrNothing([&] { return service->listCalls(); }, "supervisor", "live calls not read");
  std::optional<QList<LiveCall>> got = co_await std::move(attempt);
  // The guard comes first, since loader_ may no longer exist after the wait. A failed read returns
  // here and keeps the former list.
  if (!alive || !loader_.finish(got.has_value())) co_return;
  data_ = std::move(*got);
  // One instant for all rows, so their ages compare. An age stands still until the next load.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QList<LiveCallRow> rows;
  for (const LiveCall& c : *data_) rows.append(liveCallRow(c, now));
  try {
    calls_->setItems(rows);
  } catch (const platform::ListModelError& e) {
    qInfo().noquote() << "[supervisor] live calls not shown:" << e.what();
  }
  emit changed();
}

// The pointer leads into data_ and is valid only until the next load replaces the list, so callers
// must not keep it across a wait. Null when nothing is loaded or the call has left the list.
const LiveCall* LiveCallsPanelState::callOf(const QString& callId) const {
  if (data_)
    for (const LiveCall& c : *data_)
      if (c.callId == callId) return &c;
  return nullptr;
}

void LiveCallsPanelState::hangUp(const QString& callId) {
  const LiveCall* call = callOf(callId);
  // Checked again here because a reload may have removed the call since the screen drew it.
  if (!busyCall_.isEmpty() || !call || call->emergency) return;
  busyCall_ = callId;
  message_.clear();
  emit changed();
  platform::detach(run(callId, std::nullopt), QStringLiteral("[supervisor] hang up"));
}

void LiveCallsPanelState::transfer(const QString& callId, const QString& participantId, const QString& destination) {
  const LiveCall* call = callOf(callId);
  const QString to = destination.trimmed();
  if (!busyCall_.isEmpty() || !call || call->emergency || call->participants.isEmpty() || to.isEmpty()) return;
  // The first participant unless another one was chosen.
  QString who = call->participants.first().participantId;
  // With participants A and B, choosing B moves B; an empty id, or one no longer in the call,
  // falls back to A.
  for (const LiveParticipant& p : call->participants)
    if (p.participantId == participantId) who = participantId;
  busyCall_ = callId;
  message_.clear();
  emit changed();
  platform::detach(run(callId, std::pair{who, to}), QStringLiteral("[supervisor] transfer"));
}

// The parameters are taken by value because the coroutine outlives the references its callers were
// given. No transfer means hang up; otherwise the pair holds the participant first and the
// destination second, the reverse of the order the service takes.
QCoro::Task<void> LiveCallsPanelState::run(QString callId, std::optional<std::pair<QString, QString>> transfer) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<CallControlService> service = container().read(callControlServiceProvider);
  auto attempt = platform::stepOrNote(
      [&] { return transfer ? service->transfer(callId, transfer->second, transfer->first) : service->drop(callId); },
      "supervisor", "call command failed");
  const bool ok = co_await std::move(attempt);
  if (!alive) co_return;
  messageIsError_ = !ok;
  message_ = supervisorText(!ok        ? QStringLiteral("live_failed")
                            : transfer ? QStringLiteral("live_transferred")
                                       : QStringLiteral("live_hung_up"));
  // Cleared before changed is emitted, so the screen gets the result and the freed commands in one
  // update.
  busyCall_.clear();
  emit changed();
  loader_.reload();
}

}  // namespace tarn::contactcentre
