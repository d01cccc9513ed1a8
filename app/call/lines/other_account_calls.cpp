/*
 * Keeps a short list, newest first, of calls that ended on accounts other than the active one, and
 * saves it as JSON in the secure store. build() starts empty, listens to the phone and the account
 * list, and posts the first load. Calls may end before that load is done: they go into the state
 * at once, and load() merges them with the stored ones. Changes pass through store(), which writes
 * once loadedOnce_ is set. Work that resumes later checks an alive guard before touching the
 * object.
 */
#include "app/call/lines/other_account_calls.h"

#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>

namespace tarn::call {

namespace {

// Shared by load() and store(); with a new key, lists already saved would no longer be found.
const QString kKey = QStringLiteral("velk.standby_calls");

// An empty result can mean that there are no account services as well as no accounts, so load()
// does not take it as a reason to drop calls.
QSet<QString> savedIds(platform::ProviderContainer& c) {
  QSet<QString> ids;
  if (core::AccountServices* services = c.read(core::accountServicesProvider))
    for (const core::SavedAccount& a : services->accountList().accounts) ids.insert(a.id);
  return ids;
}

}  // namespace

QString encodeOtherAccountCalls(const QList<OtherAccountCall>& calls) {
  QJsonArray out;
  for (const OtherAccountCall& c : calls) {
    QJsonObject o{{QStringLiteral("a"), c.accountId},
                  {QStringLiteral("r"), c.remote},
                  {QStringLiteral("d"), c.direction == CallDirection::incoming ? u"in"_qs : u"out"_qs},
                  {QStringLiteral("m"), c.missed},
                  {QStringLiteral("t"), double(c.time.toMSecsSinceEpoch())}};
    if (c.name) o.insert(QStringLiteral("n"), *c.name);
    out.append(o);
  }
  return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

// Bad input costs as little as possible: text that is no JSON array gives an empty list, and a
// broken entry is skipped while the others are kept.
QList<OtherAccountCall> decodeOtherAccountCalls(const std::optional<QString>& text) {
  QList<OtherAccountCall> out;
  if (!text) return out;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isArray()) return out;
  for (const QJsonValue& v : doc.array()) {
    const QJsonObject o = v.toObject();
    const QJsonValue t = o.value(u"t");
    // Accepts whole milliseconds only: 1700000000000 equals itself after the cast, while 1.5
    // becomes 1 and is refused.
    const bool wholeTime = t.isDouble() && t.toDouble() == double(qint64(t.toDouble()));
    if (!o.value(u"a").isString() || !o.value(u"r").isString() || !wholeTime) continue;
    OtherAccountCall c;
    c.accountId = o.value(u"a").toString();
    c.remote = o.value(u"r").toString();
    if (o.value(u"n").isString()) c.name = o.value(u"n").toString();
    // Anything but "in" reads as a call placed.
    c.direction = o.value(u"d").toString() == u"in" ? CallDirection::incoming : CallDirection::outgoing;
    c.missed = o.value(u"m").toBool(false);
    c.time = QDateTime::fromMSecsSinceEpoch(qint64(t.toDouble()));
    out << c;
  }
  return out;
}

// Missed means incoming, never connected and ended for one of the three reasons below; an
// unanswered call that ended for another reason is listed but not marked missed.
bool isMissedOnOtherLine(const CallInfo& call) {
  if (call.direction != CallDirection::incoming || call.connectedAt) return false;
  return call.endReason == CallEndReason::missed || call.endReason == CallEndReason::cancelled ||
         call.endReason == CallEndReason::remoteHangup;
}

QList<OtherAccountCall> OtherAccountCallList::build(platform::Ref& ref) {
  container_ = &ref.container();
  const platform::AliveGuard alive = this->alive();
  ref.listen(phoneControllerProvider, [this, alive](const PhoneState* previous, const PhoneState& next) {
    if (!alive || !next.lastEndedCall) return;
    // The phone state changes for many reasons while lastEndedCall stays the same; without this
    // check each change would add the call again.
    if (previous && previous->lastEndedCall == next.lastEndedCall) return;
    // Copied because the lambda below runs later, when the reference to next may no longer be
    // valid.
    const CallInfo ended = *next.lastEndedCall;
    // Queued, so the list changes after the phone's notification has finished, not in the middle
    // of it. The object may be gone by then, hence the second alive check.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive, ended] {
          if (!alive || !container_) return;
          core::AccountServices* services = container_->read(core::accountServicesProvider);
          onEndedCall(ended, services ? services->activeAccountId() : std::nullopt,
                      platform::systemClock().now().toUTC());
        },
        Qt::QueuedConnection);
  });
  ref.listen(core::accountListProvider, [this, alive](const core::AccountList*, const core::AccountList& list) {
    QSet<QString> ids;
    for (const core::SavedAccount& a : list.accounts) ids.insert(a.id);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive, ids] {
          if (alive) onAccounts(ids);
        },
        Qt::QueuedConnection);
  });
  // Waits for the event loop, so that build() has returned its empty state before load() reads and
  // replaces it.
  QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
    if (alive) platform::detach(load(), QStringLiteral("other account calls load"));
  });
  return {};
}

QCoro::Task<void> OtherAccountCallList::load() {
  const platform::AliveGuard alive = this->alive();
  // Resolves the promise on each way out of the coroutine, the early return included, so whoever
  // awaits loaded() is not left waiting. It holds its own Promise rather than a reference into the
  // list.
  struct Resolve {
    platform::Promise<void> done;
    ~Resolve() { done.resolve(); }
  } resolve{loadDone_};
  QCoro::Task<std::optional<QString>> reading = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<QString>> {
        core::AccountServices* services = container_->read(core::accountServicesProvider);
        if (!services) co_return std::nullopt;
        QCoro::Task<std::optional<QString>> read = services->secureStore().read(kKey);
        co_return co_await std::move(read);
      },
      std::optional<QString>(), "call.lines", "the other accounts' calls were not read; none are shown");
  const std::optional<QString> text = co_await std::move(reading);
  // The list may have been destroyed during the wait, so no member may be touched before this
  // check.
  if (!alive) co_return;
  // Must be set before the store() below, which otherwise skips the write.
  loadedOnce_ = true;
  const QSet<QString> saved = savedIds(*container_);
  const bool endedMeanwhile = !state().isEmpty();
  QList<OtherAccountCall> next = state();  // calls that ended meanwhile come first
  for (const OtherAccountCall& c : decodeOtherAccountCalls(text))
    if (saved.isEmpty() || saved.contains(c.accountId)) next << c;
  next = next.mid(0, kMaxOtherAccountCalls);
  // A write is needed when calls arrived during the load. With X ended meanwhile and A, B stored,
  // the list X, A, B is shown and saved; without X, A, B is shown and nothing is written.
  if (endedMeanwhile)
    store(next);
  else
    setState(next);
}

QCoro::Task<void> OtherAccountCallList::loaded() const {
  // Waits on a local copy of the promise, not on the member. It completes after a failed read too,
  // so completion does not mean that stored calls were found.
  const platform::Promise<void> done = loadDone_;
  auto waiting = done.task();
  co_await std::move(waiting);
}

void OtherAccountCallList::onEndedCall(const CallInfo& call, const std::optional<QString>& activeAccountId,
                                       const QDateTime& now) {
  // lineId is compared with account ids. A call without one is skipped; with no active account,
  // any call that has one is recorded.
  if (!call.lineId || call.lineId == activeAccountId) return;
  QList<OtherAccountCall> next = state();
  next.prepend(OtherAccountCall{*call.lineId, call.remoteNumber, call.remoteName, call.direction,
                                isMissedOnOtherLine(call), now});
  // The newest call is in front, so the cut drops the oldest.
  store(next.mid(0, kMaxOtherAccountCalls));
}

// Unlike in load(), an empty set here removes every call. The list is stored only if something was
// dropped, which spares a write on other account changes.
void OtherAccountCallList::onAccounts(const QSet<QString>& saved) {
  if (state().isEmpty()) return;
  QList<OtherAccountCall> next;
  for (const OtherAccountCall& c : state())
    if (saved.contains(c.accountId)) next << c;
  if (next != state()) store(next);
}

void OtherAccountCallList::store(QList<OtherAccountCall> calls) {
  // The state comes first, so the list is shown even when the write is skipped or fails.
  setState(calls);
  // Before the load the stored list is not known yet: the load writes the merged one.
  if (!container_ || !loadedOnce_) return;
  core::AccountServices* services = container_->read(core::accountServicesProvider);
  if (!services) return;
  // The write runs detached and captures the store and the finished text, not this object, so it
  // needs nothing from the list. A failure is noted and the state stays as it is.
  platform::detach(platform::stepOrNote([s = &services->secureStore(),
                                         text = encodeOtherAccountCalls(calls)] { return s->write(kKey, text); },
                                        "call.lines", "the other accounts' calls were not stored"),
                   QStringLiteral("other account calls store"));
}

const platform::NotifierProvider<OtherAccountCallList> otherAccountCallsProvider(QStringLiteral("otherAccountCalls"));

}  // namespace tarn::call
