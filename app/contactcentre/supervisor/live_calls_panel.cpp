#include "app/contactcentre/supervisor/live_calls_panel.h"

#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/contactcentre/supervisor/supervisor_console.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace tarn::contactcentre {

LiveCallRow liveCallRow(const LiveCall& call, const QDateTime& now) {
  LiveCallRow r;
  r.callId = call.callId;
  r.title = call.title();
  r.age = formatCallAge(call.ageMs(now));
  r.emergency = call.emergency;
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
              platform::listRole("participants", &LiveCallRow::participants)})) {
  timer_.setSingleShot(false);
  connect(&timer_, &QTimer::timeout, this, &LiveCallsPanelState::tick);
}

LiveCallsPanelState::~LiveCallsPanelState() { lifetime_.end(); }

void LiveCallsPanelState::start() {
  if (started_) return;
  started_ = true;
  watch(auth::authStateProvider, [this](const auth::AuthState& a) {
    const bool only = auth::isProvisionedOnly(a);
    if (only == provisionedOnly_) return;
    provisionedOnly_ = only;
    emit changed();
  });
  tick();
  const std::optional<std::chrono::milliseconds> every = container().read(panelRefreshInterval);
  if (every) {
    timer_.setInterval(int(std::clamp<qint64>(every->count(), 20, 3'600'000)));
    timer_.start();
  }
}

void LiveCallsPanelState::retry() {
  failed_ = false;
  emit changed();
  reloadAfterCommand();
}

void LiveCallsPanelState::reloadAfterCommand() {
  if (loading_)
    again_ = true;
  else
    tick();
}

void LiveCallsPanelState::tick() {
  if (loading_ || provisionedOnly_) return;  // one load at a time
  loading_ = true;
  platform::detach(load(), QStringLiteral("[supervisor] live calls"));
}

QCoro::Task<void> LiveCallsPanelState::load() {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<CallControlService> service = container().read(callControlServiceProvider);
  ++loads_;
  std::optional<QList<LiveCall>> got;
  try {
    QCoro::Task<QList<LiveCall>> reading = service->listCalls();
    got = co_await std::move(reading);
  } catch (const std::exception& e) {
    qInfo().noquote() << "[supervisor] live calls not read:" << e.what();
  }
  if (!alive) co_return;
  loading_ = false;
  if (again_) {
    again_ = false;
    tick();
  }
  if (!got) {
    if (!data_ && !failed_) {
      failed_ = true;
      emit changed();
    }
    co_return;
  }
  failed_ = false;
  data_ = std::move(*got);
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

const LiveCall* LiveCallsPanelState::callOf(const QString& callId) const {
  if (data_)
    for (const LiveCall& c : *data_)
      if (c.callId == callId) return &c;
  return nullptr;
}

void LiveCallsPanelState::hangUp(const QString& callId) {
  const LiveCall* call = callOf(callId);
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
  for (const LiveParticipant& p : call->participants)
    if (p.participantId == participantId) who = participantId;
  busyCall_ = callId;
  message_.clear();
  emit changed();
  platform::detach(run(callId, std::pair{who, to}), QStringLiteral("[supervisor] transfer"));
}

QCoro::Task<void> LiveCallsPanelState::run(QString callId, std::optional<std::pair<QString, QString>> transfer) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<CallControlService> service = container().read(callControlServiceProvider);
  bool ok = false;
  try {
    if (transfer) {
      QCoro::Task<void> sending = service->transfer(callId, transfer->second, transfer->first);
      co_await std::move(sending);
    } else {
      QCoro::Task<void> sending = service->drop(callId);
      co_await std::move(sending);
    }
    ok = true;
  } catch (const std::exception& e) {
    qInfo().noquote() << "[supervisor] call command failed:" << e.what();
  }
  if (!alive) co_return;
  messageIsError_ = !ok;
  message_ = supervisorText(!ok        ? QStringLiteral("live_failed")
                            : transfer ? QStringLiteral("live_transferred")
                                       : QStringLiteral("live_hung_up"));
  busyCall_.clear();
  emit changed();
  reloadAfterCommand();
}

}  // namespace tarn::contactcentre
