/*
 * Joins the primary line and the extra lines into one call engine. The signals of each line are
 * passed on here, with call snapshots stamped with the line they came from. callLines_ follows the
 * snapshots of the extra lines and lets engineFor() and lineOf() find the holder of a call; a call
 * it lacks is taken to be on the primary. lines_ and lineOrder_ must hold the same account ids,
 * because currentCalls() and networkChanged() follow lineOrder_ into lines_ without a null check.
 */
#include "app/call/engine/multi_line_sip_engine.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/promise.h"

#include <vector>

namespace tarn::call {

namespace {

// Runs every task at once and completes when the last one has (failures are logged, not thrown).
QCoro::Task<void> allOf(std::vector<QCoro::Task<void>> tasks) {
  // Without tasks nothing would resolve the join, and the wait at the end would never finish.
  if (tasks.empty()) co_return;
  struct Join {
    int left = 0;
    platform::Promise<void> done;
  };
  auto join = std::make_shared<Join>();
  // The full count is set before the first task runs, as a task may finish at once. With three
  // tasks of which two do, left goes 3, 2, 1 and only the third resolves done.
  join->left = int(tasks.size());
  for (auto& task : tasks) {
    // The lambda captures nothing: its parameters live in the coroutine frame, while captures
    // would die with the temporary lambda at the end of this statement.
    platform::detach(
        [](QCoro::Task<void> t, std::shared_ptr<Join> j) -> QCoro::Task<void> {
          QCoro::Task<platform::Outcome<void>> running = platform::outcomeOf(std::move(t));
          const platform::Outcome<void> ran = co_await std::move(running);
          if (!ran) qWarning("call lines: %s", qPrintable(platform::describeError(ran.failure())));
          if (--j->left == 0) j->done.resolve();
        }(std::move(task), join),
        QStringLiteral("line task"));
  }
  auto waiting = join->done.task();
  co_await std::move(waiting);
}

}  // namespace

// makeLine() reads media_, pushParams_ and connector_, so primary_ must stay declared after them
// in the class.
MultiLineSipEngine::MultiLineSipEngine(MediaSessionFactory& media, WebRtcSipEngine::PushParamsSource pushParams,
                                       sip::SipConnector connector)
    : media_(media), pushParams_(std::move(pushParams)), connector_(std::move(connector)), primary_(makeLine()) {
  connect(primary_.get(), &WebRtcSipEngine::callUpdated, this,
          [this](const CallInfo& info) { Q_EMIT callUpdated(info.withLine(std::nullopt)); });
  connect(primary_.get(), &WebRtcSipEngine::registrationChanged, this, &MultiLineSipEngine::registrationChanged);
  connect(primary_.get(), &WebRtcSipEngine::handoverReported, this, &MultiLineSipEngine::handoverReported);
}

MultiLineSipEngine::~MultiLineSipEngine() = default;

std::unique_ptr<WebRtcSipEngine> MultiLineSipEngine::makeLine() const {
  return std::make_unique<WebRtcSipEngine>(media_, pushParams_, connector_);
}

QCoro::Task<void> MultiLineSipEngine::addLine(QString accountId, std::unique_ptr<WebRtcSipEngine> line,
                                              SipAccountConfig config) {
  if (lines_.contains(accountId)) throw LineStateError("line " + accountId.toStdString() + " exists");
  if (lines_.size() >= kMaxExtraLines) throw LineStateError("too many lines");
  // This pointer stays in the coroutine frame, so the engine outlives the wait for start() even if
  // removeLine() drops it from the table meanwhile.
  std::shared_ptr<WebRtcSipEngine> kept(std::move(line));
  WebRtcSipEngine* raw = kept.get();
  lines_.insert(accountId, kept);
  lineOrder_ << accountId;
  // Connected before start(), so that reports made while starting are passed on. callLines_
  // changes before the signal goes out: for an ended call lineOf() already gives the primary, and
  // a listener has to take the line from the snapshot.
  connect(raw, &WebRtcSipEngine::callUpdated, this, [this, accountId](const CallInfo& info) {
    if (info.state == CallState::ended)
      callLines_.remove(info.id);
    else
      callLines_.insert(info.id, accountId);
    Q_EMIT callUpdated(info.withLine(accountId));
  });
  connect(raw, &WebRtcSipEngine::registrationChanged, this,
          [this, accountId](const RegistrationStatus& status) { Q_EMIT lineRegistrationChanged(accountId, status); });
  connect(raw, &WebRtcSipEngine::handoverReported, this, &MultiLineSipEngine::handoverReported);
  Q_EMIT linesChanged();
  auto starting = raw->start(std::move(config));
  co_await std::move(starting);
}

QCoro::Task<void> MultiLineSipEngine::removeLine(QString accountId) {
  // Taken out of the table before the stop, so line() no longer offers it for new calls and a
  // second removeLine() for the account returns at once.
  const std::shared_ptr<WebRtcSipEngine> line = lines_.take(accountId);
  if (!line) co_return;
  lineOrder_.removeAll(accountId);
  // Its last snapshots (the hang-ups of the stop) still reach the merged stream.
  auto stopping = line->dispose();
  co_await std::move(stopping);
  line->disconnect(this);
  forgetCallsOf(accountId);
  Q_EMIT linesChanged();
}

void MultiLineSipEngine::forgetCallsOf(const QString& accountId) {
  for (auto it = callLines_.begin(); it != callLines_.end();) {
    if (it.value() == accountId)
      it = callLines_.erase(it);
    else
      ++it;
  }
}

WebRtcSipEngine* MultiLineSipEngine::line(const QString& accountId) const {
  const auto it = lines_.constFind(accountId);
  return it == lines_.constEnd() ? nullptr : it.value().get();
}

QString MultiLineSipEngine::lineOf(const QString& callId) const { return callLines_.value(callId, primaryAccountId_); }

WebRtcSipEngine& MultiLineSipEngine::engineFor(const QString& callId) {
  const auto it = callLines_.constFind(callId);
  // An entry can outlast its line while removeLine() waits for the stop; line() then gives null
  // and the primary is used.
  if (it != callLines_.constEnd())
    if (WebRtcSipEngine* l = line(it.value())) return *l;
  return *primary_;
}

QCoro::Task<QString> MultiLineSipEngine::callOn(QString accountId, QString target, std::optional<QString> callerId,
                                                bool video, bool anonymous, std::optional<QString> accountCode) {
  WebRtcSipEngine* engine = accountId == primaryAccountId_ ? primary_.get() : line(accountId);
  if (!engine) throw SipEngineException(SipEngineErrorKind::notStarted, QStringLiteral("no line for the account"));
  auto calling = engine->call(std::move(target), std::move(callerId), video, anonymous, std::move(accountCode));
  const QString id = co_await std::move(calling);
  // The line may have been removed while the call was being placed, and a removed line must gain
  // no new entry.
  if (engine != primary_.get() && lines_.contains(accountId)) callLines_.insert(id, accountId);
  co_return id;
}

QList<CallInfo> MultiLineSipEngine::currentCalls() const {
  QList<CallInfo> all;
  for (const CallInfo& c : primary_->currentCalls()) all << c.withLine(std::nullopt);
  // lineOrder_ keeps the order in which the lines were added; iterating the QHash would give no
  // fixed order.
  for (const QString& id : lineOrder_)
    for (const CallInfo& c : lines_.value(id)->currentCalls()) all << c.withLine(id);
  return all;
}

QCoro::Task<void> MultiLineSipEngine::reRegister(std::optional<QString> authUser, std::optional<QString> password) {
  std::vector<QCoro::Task<void>> tasks;
  if (primary_->isStarted())
    tasks.push_back(primary_->registration().reRegister(std::move(authUser), std::move(password)));
  for (const QString& id : lineOrder_)
    if (WebRtcSipEngine* l = line(id); l && l->isStarted()) tasks.push_back(l->registration().reRegister());
  // With no started line the caller gets an error. A normal return, however, means only that the
  // attempts are over, since allOf() logs the failure of a line instead of throwing it.
  if (tasks.empty()) throw SipEngineException(SipEngineErrorKind::notStarted);
  auto all = allOf(std::move(tasks));
  co_await std::move(all);
}

QCoro::Task<void> MultiLineSipEngine::networkChanged() {
  std::vector<QCoro::Task<void>> tasks;
  tasks.push_back(primary_->networkChanged());
  for (const QString& id : lineOrder_) tasks.push_back(line(id)->networkChanged());
  auto all = allOf(std::move(tasks));
  co_await std::move(all);
}

void MultiLineSipEngine::setQualityThresholds(const sip::QualityThresholds& thresholds) {
  primary_->setQualityThresholds(thresholds);
  for (const auto& l : std::as_const(lines_)) l->setQualityThresholds(thresholds);
}

QCoro::Task<void> MultiLineSipEngine::stopAll(platform::Millis budget) {
  std::vector<QCoro::Task<void>> tasks;
  tasks.push_back(primary_->stop(budget));
  // removeLine() runs up to its first wait as soon as it is called and edits lineOrder_, so the
  // loop goes over a copy.
  const QStringList ids = lineOrder_;
  for (const QString& id : ids) tasks.push_back(removeLine(id));
  auto all = allOf(std::move(tasks));
  co_await std::move(all);
}

}  // namespace tarn::call
