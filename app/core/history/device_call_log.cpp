/*
 * Keeps the device's own log of ended calls and the set of calls hidden from the lists, both held
 * in memory and written to a text store. Free functions compute new lists from old ones;
 * LocalCallLog and HiddenCalls hold the current value, signal changes and start the writes. Both
 * may change before their stored text has been read, so loading merges the stored data with what
 * is already there. For display, mergeLocalCalls converts device records to CallRecord and adds
 * those that the server's list lacks.
 */
#include "app/core/history/device_call_log.h"

#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonValue>
#include <QtCore/QPointer>

#include <algorithm>
#include <cmath>

namespace tarn::recents {

namespace {
// Inclusive limit, before and after the epoch, for times read from the store. It lies below 2^53,
// so every whole millisecond within it is exact as a double.
constexpr double kMaxEpochMs = 8'640'000'000'000'000.0;

// Accepts a JSON number without a fraction: 1000 and 1000.0 pass, while 1000.5 and the text "1000"
// give none.
std::optional<qint64> wholeMs(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
  return static_cast<qint64>(d);
}

bool inRange(qint64 ms) { return std::abs(static_cast<double>(ms)) <= kMaxEpochMs; }

qint64 floorMs(const QDateTime& t) { return t.toMSecsSinceEpoch(); }

QString digitsOf(const QString& text) {
  QString d;
  for (const QChar c : text)
    if (c >= u'0' && c <= u'9') d.append(c);
  return d;
}
}  // namespace

// The short keys are the stored format and must match those in fromJson. Absent optional values
// are left out, not written as null.
QJsonObject LocalCallRecord::toJson() const {
  QJsonObject o{
      {QStringLiteral("i"), id},
      {QStringLiteral("a"), account},
      {QStringLiteral("r"), remote},
      {QStringLiteral("d"), direction == CallDirection::incoming ? QStringLiteral("in") : QStringLiteral("out")},
      {QStringLiteral("m"), missed},
      {QStringLiteral("s"), floorMs(start)},
      {QStringLiteral("e"), floorMs(end)}};
  if (name) o.insert(QStringLiteral("n"), *name);
  if (answered) o.insert(QStringLiteral("an"), floorMs(*answered));
  if (endReason) o.insert(QStringLiteral("x"), types::memberName(*endReason));
  return o;
}

// Id, remote number, start and end are required; without one of them the record is dropped. The
// other fields fall back: an unusable account stays empty, a direction other than "in" reads as
// outgoing, and a broken answer time leaves the call unanswered.
std::optional<LocalCallRecord> LocalCallRecord::fromJson(const QJsonValue& v) {
  if (!v.isObject()) return std::nullopt;
  const QJsonObject o = v.toObject();
  const QJsonValue i = o.value(QStringLiteral("i"));
  const QJsonValue r = o.value(QStringLiteral("r"));
  const std::optional<qint64> s = wholeMs(o.value(QStringLiteral("s")));
  const std::optional<qint64> e = wholeMs(o.value(QStringLiteral("e")));
  if (!i.isString() || !r.isString() || !s || !e) return std::nullopt;
  // One record with a broken time goes alone; the rest of the log stays.
  if (!inRange(*s) || !inRange(*e)) return std::nullopt;
  LocalCallRecord rec;
  rec.id = i.toString();
  rec.remote = r.toString();
  const QJsonValue a = o.value(QStringLiteral("a"));
  if (a.isString()) rec.account = a.toString();
  const QJsonValue n = o.value(QStringLiteral("n"));
  if (n.isString()) rec.name = n.toString();
  rec.direction = o.value(QStringLiteral("d")) == QJsonValue(QStringLiteral("in")) ? CallDirection::incoming
                                                                                   : CallDirection::outgoing;
  rec.missed = o.value(QStringLiteral("m")) == QJsonValue(true);
  rec.start = QDateTime::fromMSecsSinceEpoch(*s);
  rec.end = QDateTime::fromMSecsSinceEpoch(*e);
  const std::optional<qint64> an = wholeMs(o.value(QStringLiteral("an")));
  if (an && inRange(*an)) rec.answered = QDateTime::fromMSecsSinceEpoch(*an);
  const QJsonValue x = o.value(QStringLiteral("x"));
  if (x.isString()) rec.endReason = types::fromName<CallEndReason>(x.toString());
  return rec;
}

QString encodeLocalCalls(const QList<LocalCallRecord>& records) {
  QJsonArray list;
  for (const LocalCallRecord& r : records) list.append(r.toJson());
  return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Absent text, broken JSON and a document that is not an array all read as an empty log, whereas a
// bad element costs only itself.
QList<LocalCallRecord> decodeLocalCalls(const std::optional<QString>& text) {
  QList<LocalCallRecord> out;
  if (!text || text->isEmpty()) return out;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) return out;
  for (const QJsonValue& v : doc.array())
    if (std::optional<LocalCallRecord> r = LocalCallRecord::fromJson(v)) out.append(*std::move(r));
  return out;
}

bool isMissedEndedCall(const EndedCall& call) {
  // A call that connected, or that ended without a known reason, is not missed.
  if (call.direction != CallDirection::incoming || call.connectedAt || !call.endReason) return false;
  switch (*call.endReason) {
    case CallEndReason::missed:
    case CallEndReason::cancelled:
    case CallEndReason::remoteHangup:
    case CallEndReason::noAnswer:
      return true;
    default:
      // Reasons such as declined, busy or localHangup do not make a call missed.
      return false;
  }
}

// Returns a new list with this call in front. An older record with the same id is replaced, so
// recording a call twice leaves one entry.
QList<LocalCallRecord> recordEndedCall(const QList<LocalCallRecord>& records, const EndedCall& call,
                                       const std::optional<QString>& activeAccountId, const QDateTime& now) {
  // A call on another account's line belongs to the standby log.
  if (call.lineId && *call.lineId != activeAccountId.value_or(QString())) return records;
  LocalCallRecord rec;
  rec.id = call.id;
  // Without a line the call is booked to the active account; with neither, the account stays empty
  // and filterLocalCalls shows it under every account.
  rec.account = call.lineId.value_or(activeAccountId.value_or(QString()));
  rec.remote = call.remoteNumber;
  rec.name = call.remoteName;
  rec.direction = call.direction;
  rec.missed = isMissedEndedCall(call);
  rec.start = call.startedAt;
  rec.answered = call.connectedAt;
  // The end is the moment of recording, and toCallRecord later measures talk time up to it.
  rec.end = now;
  rec.endReason = call.endReason;
  QList<LocalCallRecord> out{rec};
  for (const LocalCallRecord& r : records) {
    // The new record counts toward the limit, and what falls off is the tail of the list.
    if (out.size() >= kMaxLocalCalls) break;
    if (r.id != rec.id) out.append(r);
  }
  return out;
}

QList<LocalCallRecord> dropRemovedAccounts(const QList<LocalCallRecord>& records,
                                           const std::optional<QStringList>& previousIds, const QStringList& newIds) {
  // No accounts now and none known before means that there was nothing to remove, for instance
  // before the accounts are known, so the log stays. Going from one account to none does clear it.
  if (newIds.isEmpty() && (!previousIds || previousIds->isEmpty())) return records;
  QList<LocalCallRecord> out;
  for (const LocalCallRecord& r : records)
    if (newIds.contains(r.account) || (r.account.isEmpty() && !newIds.isEmpty())) out.append(r);
  return out;
}

// Adds stored records behind those in memory. For an id present in both, the one in memory wins;
// stored records that ended at or before the cut-off are left out.
QList<LocalCallRecord> withStored(const QList<LocalCallRecord>& records, const QList<LocalCallRecord>& stored,
                                  const QDateTime& now) {
  const QDateTime cutOff = now.addSecs(-kLocalLogKeepSeconds);
  QSet<QString> present;
  for (const LocalCallRecord& r : records) present.insert(r.id);
  QList<LocalCallRecord> out = records;
  bool added = false;
  for (const LocalCallRecord& r : stored) {
    if (r.end > cutOff && !present.contains(r.id)) {
      out.append(r);
      present.insert(r.id);
      added = true;
    }
  }
  if (!added) return records;
  // Cutting at the end drops stored records before the ones recorded in this session.
  if (out.size() > kMaxLocalCalls) out.resize(kMaxLocalCalls);
  return out;
}

QList<LocalCallRecord> filterLocalCalls(const QList<LocalCallRecord>& records,
                                        const std::optional<QString>& accountId) {
  // Without an active account the id is empty, so only records without an account pass.
  const QString id = accountId.value_or(QString());
  QList<LocalCallRecord> out;
  for (const LocalCallRecord& r : records)
    if (r.account.isEmpty() || r.account == id) out.append(r);
  return out;
}

bool numbersMatch(const QString& a, const QString& b) {
  const QString da = digitsOf(a);
  const QString db = digitsOf(b);
  if (da.isEmpty() || db.isEmpty()) return false;
  if (da == db) return true;
  // Lets "+49 30 1234567" match "030 1234567" by the shared 301234567. With fewer than 9 digits on
  // either side only full equality counts, so extension 204 does not match a long number ending in
  // 204.
  return da.size() >= 9 && db.size() >= 9 && da.right(9) == db.right(9);
}

CallRecord toCallRecord(const LocalCallRecord& r) {
  const bool outgoing = r.direction == CallDirection::outgoing;
  CallRecord c;
  // The prefix is what CallRecord::isLocal() tests, and it keeps device ids apart from the
  // server's.
  c.id = QStringLiteral("local:") + r.id;
  c.direction = outgoing ? QStringLiteral("outbound") : QStringLiteral("inbound");
  c.callee = outgoing ? r.remote : QString();
  c.caller = outgoing ? QString() : r.remote;
  c.callerName = outgoing ? QString() : r.name.value_or(QString());
  if (r.answered) {
    c.disposition = QStringLiteral("answered");
  } else {
    const std::optional<CallEndReason> x = r.endReason;
    if (x == CallEndReason::busy)
      c.disposition = QStringLiteral("busy");
    else if (x == CallEndReason::declined || x == CallEndReason::rejected)
      c.disposition = QStringLiteral("rejected");
    else if (outgoing && (x == CallEndReason::localHangup || x == CallEndReason::cancelled))
      c.disposition = QStringLiteral("cancelled");
    else
      c.disposition = QStringLiteral("no_answer");
  }
  // Clamped at zero, in case the clock was set back during the call and the end lies before the
  // answer.
  c.talkMs = r.answered ? std::max<qint64>(0, r.answered->msecsTo(r.end)) : 0;
  c.startTime = r.start.toUTC();
  if (r.answered) c.answerTime = r.answered->toUTC();
  c.endTime = r.end.toUTC();
  c.legCount = 1;
  return c;
}

QList<CallRecord> mergeLocalCalls(const QList<CallRecord>& server, const QList<LocalCallRecord>& local,
                                  bool cutAtOldest, bool missedOnly) {
  std::optional<QDateTime> cutOff;
  // The last server record is taken as the oldest, so the server's list must come newest first.
  // Device calls that started before it are held back; one with the same start is kept.
  if (cutAtOldest && !server.isEmpty()) cutOff = server.last().startTime;
  QList<CallRecord> collected;
  for (const LocalCallRecord& r : local) {
    if (missedOnly && !r.missed) continue;
    if (cutOff && r.start < *cutOff) continue;
    // A device call is the same as a server call when the starts lie within the window and its
    // remote number matches any of the four recorded numbers. Checking all four avoids relying on
    // how the server fills in each side.
    const bool duplicate = std::any_of(server.begin(), server.end(), [&](const CallRecord& s) {
      if (std::llabs(s.startTime.msecsTo(r.start)) > kDuplicateWindowMs) return false;
      return numbersMatch(s.caller, r.remote) || numbersMatch(s.callerE164, r.remote) ||
             numbersMatch(s.callee, r.remote) || numbersMatch(s.calleeE164, r.remote);
    });
    if (!duplicate) collected.append(toCallRecord(r));
  }
  if (collected.isEmpty()) return server;
  QList<CallRecord> out = server + collected;
  // The stable sort keeps server records ahead of device records with the same start.
  std::stable_sort(out.begin(), out.end(),
                   [](const CallRecord& a, const CallRecord& b) { return a.startTime > b.startTime; });
  return out;
}

// Empty pieces and repeats are dropped, the first occurrence keeping its place: "a,,b,a" reads as
// a, b.
QStringList readHiddenCalls(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return {};
  QStringList out;
  for (const QString& piece : text->split(u','))
    if (!piece.isEmpty() && !out.contains(piece)) out.append(piece);
  return out;
}

QString writeHiddenCalls(const QStringList& ids) {
  // New ids are appended at the end, so keeping the tail drops those hidden longest ago. Ids must
  // not contain a comma, which is the separator.
  return (ids.size() > kMaxHiddenCalls ? ids.mid(ids.size() - kMaxHiddenCalls) : ids).join(u',');
}

LocalCallLog::LocalCallLog(TextStore store, std::function<QDateTime()> clock, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      clock_(clock ? std::move(clock) : [] { return platform::systemClock().now(); }) {}

void LocalCallLog::setRecords(QList<LocalCallRecord> records, bool persist) {
  // An unchanged list causes neither a write nor a signal.
  if (records == records_) return;
  records_ = std::move(records);
  if (persist) {
    // The records are encoded now, so later changes do not affect this write. It is not awaited,
    // and changed() is emitted whatever becomes of it.
    QCoro::Task<void> writing = store_.write(QString::fromLatin1(kLocalCallsKey), encodeLocalCalls(records_));
    platform::detach(std::move(writing), QStringLiteral("[recents] device call log not saved"));
  }
  emit changed();
}

void LocalCallLog::recordEndedCall(const EndedCall& call, const std::optional<QString>& activeAccountId) {
  // The qualified name is needed, because the member function hides the free one of the same name.
  setRecords(recents::recordEndedCall(records_, call, activeAccountId, clock_()), true);
}

void LocalCallLog::markMissedSeen() {
  // Kept in memory only; nothing is written to the store here.
  missedSeenAt_ = clock_();
  emit changed();
}

void LocalCallLog::accountsChanged(const std::optional<QStringList>& previousIds, const QStringList& newIds) {
  setRecords(dropRemovedAccounts(records_, previousIds, newIds), true);
}

QCoro::Task<void> LocalCallLog::loadStored() {
  // The log may be destroyed while the read is suspended, so no member is touched afterwards
  // before this pointer has been tested.
  QPointer<LocalCallLog> self(this);
  QCoro::Task<platform::Outcome<std::optional<QString>>> reading =
      platform::outcomeOf([this] { return store_.read(QString::fromLatin1(kLocalCallsKey)); });
  const platform::Outcome<std::optional<QString>> read = co_await std::move(reading);
  if (!read) {
    platform::noteHandledFailure("core.history", "the stored log was not read: it reads as empty", read.failure());
    co_return;  // an unreadable store reads as an empty log
  }
  const std::optional<QString>& text = read.value();
  if (!self) co_return;
  // Uses records_ as it stands after the read, so calls recorded meanwhile are kept. Nothing is
  // written back; records left out here disappear from the store with the next saved change.
  setRecords(withStored(records_, decodeLocalCalls(text), clock_()), false);
}

HiddenCalls::HiddenCalls(TextStore store, QString key, QObject* parent)
    : QObject(parent), store_(std::move(store)), key_(std::move(key)) {}

QCoro::Task<void> HiddenCalls::load() {
  QPointer<HiddenCalls> self(this);
  QCoro::Task<std::optional<QString>> reading = platform::valueOr(
      [this] { return store_.read(key_); }, std::optional<QString>(), "core.history", "the hidden calls were not read");
  const std::optional<QString> text = co_await std::move(reading);
  if (!self) co_return;
  const QStringList stored = readHiddenCalls(text);
  // Changes made while the read ran go on top of what was stored.
  QStringList ids = stored;
  // Replayed in the order they were made: with "a,b" stored, hiding c and then unhiding a gives b,
  // c.
  for (const auto& [id, hidden] : early_) {
    ids.removeAll(id);
    if (hidden) ids.append(id);
  }
  // Set before the signal, so that a change made by a receiver of changed() is saved directly and
  // not added to early_.
  loaded_ = true;
  const bool hadEarly = !early_.isEmpty();
  early_.clear();
  if (ids != ids_) {
    ids_ = ids;
    set_ = QSet<QString>(ids_.begin(), ids_.end());
    emit changed();
  }
  // Depends on the early changes and not on whether ids_ changed: with nothing stored and c hidden
  // early, ids_ already equals the result, yet c has not been saved.
  if (hadEarly) save();
}

void HiddenCalls::hide(const QString& id) { apply(id, true); }
void HiddenCalls::unhide(const QString& id) { apply(id, false); }

void HiddenCalls::apply(const QString& id, bool hidden) {
  // Removing first avoids duplicates and moves an id that is hidden again to the end, where
  // writeHiddenCalls drops it last. set_ mirrors ids_ and has to be rebuilt with it.
  ids_.removeAll(id);
  if (hidden) ids_.append(id);
  set_ = QSet<QString>(ids_.begin(), ids_.end());
  emit changed();
  if (!loaded_) {
    early_.append({id, hidden});
    return;  // saved once the stored set is known, so nothing stored is lost
  }
  save();
}

void HiddenCalls::save() {
  // Only the written text is cut to the limit; ids_ keeps every id for this session.
  QCoro::Task<void> writing = store_.write(key_, writeHiddenCalls(ids_));
  platform::detach(std::move(writing), QStringLiteral("[recents] hidden calls not saved"));
}

}  // namespace tarn::recents
