/*
 * Queues writes as entries, keeps the list in the blob store and sends the entries again from the
 * front. enqueue turns a request into an entry through its route, setEntries publishes the new
 * list and starts a save, and replayAll hands the first pending entry to replayOne, which removes
 * it, marks it failed or leaves it pending. Other tasks may run at a co_await, so each new list is
 * built and published without a wait in between, and live_ records that dispose ran meanwhile.
 * enqueue and replayAll wait for the load that start begins.
 */
#include "app/core/offline/outbox.h"
#include "app/platform/async/outcome.h"

#include "app/core/offline/blob_store.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/http/http_client.h"
#include "app/types/enums/date_time.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QVariant>

#include <algorithm>

namespace tarn::core {

namespace {

const QString kReplayExtra = QStringLiteral("velk.outbox.replay");

// QJsonDocument takes only an object or an array at its top, so a plain value is wrapped in an
// array and the brackets are cut off again: 5 becomes [5], three bytes, and mid(1, 1) leaves 5.
// Text keeps its quotes and escapes.
QByteArray jsonText(const QJsonValue& v) {
  if (v.isObject()) return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
  if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
  const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  return wrapped.mid(1, wrapped.size() - 2);
}

QJsonValue textOrNull(const std::optional<QString>& s) { return s ? QJsonValue(*s) : QJsonValue(); }

bool isInteger(const QJsonValue& v) { return v.isDouble() && v.toDouble() == static_cast<double>(v.toInteger()); }

// Reads an optional text field; false when it is neither text nor null/absent.
bool optionalText(const QJsonObject& o, const char* key, std::optional<QString>& out) {
  // Absent and null both clear the field and count as readable; a number or an object makes the
  // caller reject the entry.
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isString()) {
    out = v.toString();
    return true;
  }
  out.reset();
  return v.isNull() || v.isUndefined();
}

}  // namespace

// ---- entries ----

QJsonObject OutboxEntry::toJson() const { return QJsonDocument::fromJson(toJsonText()).object(); }

QByteArray OutboxEntry::toJsonText() const {
  // The stored key order is fixed; QJsonObject would sort it.
  QByteArray out = "{";
  auto field = [&](const char* name, const QJsonValue& v) {
    // The opening brace alone has size 1, so the comma is left out before the first field only.
    if (out.size() > 1) out += ',';
    out += '"';
    out += name;
    out += "\":";
    out += jsonText(v);
  };
  QJsonObject h;
  for (auto it = headers.begin(); it != headers.end(); ++it) h.insert(it.key(), it.value());
  field("id", id);
  field("kind", kind);
  field("method", method);
  field("url", url);
  field("query", query);
  // Missing optional values are written as null rather than left out, so the stored object has the
  // same keys whatever the entry holds. fromJson reads null back as no value.
  field("body", body ? *body : QJsonValue());
  field("headers", h);
  field("dedupe", textOrNull(dedupe));
  field("placeholder", textOrNull(placeholder));
  field("room", textOrNull(room));
  field("at", at.isValid() ? QJsonValue(isoUtc(at)) : QJsonValue());
  field("attempts", attempts);
  field("state", types::memberName(state));
  field("status", status ? QJsonValue(*status) : QJsonValue());
  out += '}';
  return out;
}

// Strict about what a replay can't do without: id, kind, method and url must be text, and the
// three optional texts must be text, null or absent. Everything else falls back to the field's
// default, so a bad attempts value loads as 0 and an unknown state as pending.
std::optional<OutboxEntry> OutboxEntry::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  for (const char* k : {"id", "kind", "method", "url"})
    if (!o.value(QLatin1String(k)).isString()) return std::nullopt;
  OutboxEntry e;
  e.id = o.value(QStringLiteral("id")).toString();
  e.kind = o.value(QStringLiteral("kind")).toString();
  e.method = o.value(QStringLiteral("method")).toString();
  e.url = o.value(QStringLiteral("url")).toString();
  if (o.value(QStringLiteral("query")).isObject()) e.query = o.value(QStringLiteral("query")).toObject();
  const QJsonObject h = o.value(QStringLiteral("headers")).toObject();
  // A header value that isn't text is kept as its JSON text, so the number 5 loads as "5".
  for (auto it = h.begin(); it != h.end(); ++it)
    e.headers.insert(it.key(), it.value().isString() ? it.value().toString() : QString::fromUtf8(jsonText(it.value())));
  const QJsonValue body = o.value(QStringLiteral("body"));
  if (!body.isUndefined() && !body.isNull()) e.body = body;
  if (!optionalText(o, "dedupe", e.dedupe) || !optionalText(o, "placeholder", e.placeholder) ||
      !optionalText(o, "room", e.room))
    return std::nullopt;
  const QJsonValue at = o.value(QStringLiteral("at"));
  if (at.isString()) e.at = types::parseDateTimeOrNull(at.toString()).value_or(QDateTime());
  if (isInteger(o.value(QStringLiteral("attempts"))))
    e.attempts = static_cast<int>(o.value(QStringLiteral("attempts")).toInteger());
  e.state = o.value(QStringLiteral("state")).toString() == u"failed" ? types::OutboxItemState::failed
                                                                     : types::OutboxItemState::pending;
  if (isInteger(o.value(QStringLiteral("status"))))
    e.status = static_cast<int>(o.value(QStringLiteral("status")).toInteger());
  return e;
}

// The entry id is part of the key, so parts of different entries can't collide. removeSent
// rebuilds the same keys from the route's part names to delete them.
QString outboxBlobKey(const QString& entryId, const QString& part) {
  return QStringLiteral("outbox:blob:") + entryId + u':' + part;
}

QSet<QString>& sentPlaceholders() {
  static QSet<QString> set;
  return set;
}

// ---- Outbox ----

Outbox::Outbox(Deps deps) : deps_(std::move(deps)) {}

Outbox::~Outbox() {
  // Cleared before the promise resolves, so a waiter that resumes from it sees an outbox that has
  // ended.
  live_ = false;
  loadDone_.resolve();  // nobody may wait on a load that will never end
}

QDateTime Outbox::now() const { return deps_.clock ? deps_.clock->now() : platform::systemClock().now(); }

// Returns without waiting for the read; callers that need the list await loaded().
void Outbox::start() { platform::detach(load(), QStringLiteral("[outbox] load")); }

void Outbox::dispose() {
  live_ = false;
  loadDone_.resolve();
}

QCoro::Task<void> Outbox::loaded() {
  // Works on a copy in this task's own frame, because unlike load or save it holds no shared_ptr
  // that would keep the outbox and its member alive.
  auto done = loadDone_;
  co_await done;
}

// Gives a copy of the first match, which stays valid when entries_ is replaced during a later
// wait.
std::optional<OutboxEntry> Outbox::entryByPlaceholder(const QString& placeholder) const {
  for (const OutboxEntry& e : entries_)
    if (e.placeholder == placeholder) return e;
  return std::nullopt;
}

// Merges the stored list into entries_ and tells whether an entry was read. load calls it with
// initial true; save calls it with false when the first read did not get through. Returning early
// or throwing leaves storeRead_ false, so the next save tries again before it writes.
QCoro::Task<bool> Outbox::readStored(bool initial) {
  auto self = shared_from_this();
  auto store = deps_.store;
  auto usableTask = store->usable();
  const bool usable = co_await std::move(usableTask);
  if (!usable || !live_) co_return false;
  auto getTask = store->get(QString::fromLatin1(kOutboxKey));
  const std::optional<BlobEntry> stored = co_await std::move(getTask);
  if (!live_ || store != deps_.store) co_return false;
  QList<OutboxEntry> read;
  if (stored) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored->bytes, &error);
    bool damaged = error.error != QJsonParseError::NoError || !doc.isArray();
    if (!damaged) {
      for (const QJsonValue& v : doc.array()) {
        std::optional<OutboxEntry> e = OutboxEntry::fromJson(v);
        // One bad element doesn't cost the rest: with three stored and one unreadable, two are
        // queued and the whole original text is put aside.
        if (e)
          read.append(std::move(*e));
        else
          damaged = true;
      }
    }
    if (damaged) {
      // Kept for a look later; what could be read still counts.
      const QString aside =
          QString::fromLatin1(kOutboxKey) + QStringLiteral(":aside:") + QString::number(now().toMSecsSinceEpoch());
      qWarning().noquote() << "[outbox] the stored outbox is damaged; it is kept aside and" << read.size()
                           << "readable entries stay queued";
      BlobEntry copy = *stored;
      copy.raw = true;
      auto putTask = store->put(aside, copy);
      co_await std::move(putTask);
    }
  }
  // Set only after the copy of a damaged list has been put aside. Were that put to throw with the
  // flag already set, the next save would overwrite the only copy.
  storeRead_ = true;
  QSet<QString> ids;
  for (const OutboxEntry& e : read) ids.insert(e.id);
  QList<OutboxEntry> merged = read;
  // Stored entries go first because they are older, and win when an id is in both lists: stored A,
  // B with B, C in memory gives A, stored B, C.
  for (const OutboxEntry& e : entries_)
    if (!ids.contains(e.id)) merged.append(e);
  if (!read.isEmpty() || !initial) {
    // Assigned directly, since setEntries would start another save, and this may be running inside
    // one.
    entries_ = merged;
    emit entriesChanged();
  }
  co_return !read.isEmpty();
}

QCoro::Task<void> Outbox::load() {
  auto self = shared_from_this();
  // outcomeOf turns an exception into a value, so the promise below is resolved even when the read
  // fails. Otherwise enqueue and replayAll would wait for good.
  QCoro::Task<platform::Outcome<bool>> reading = platform::outcomeOf([this] { return readStored(true); });
  const platform::Outcome<bool> read = co_await std::move(reading);
  if (!read) qWarning().noquote() << "[outbox] the stored outbox could not be read; starting empty";
  const bool any = read && read.value();
  // Must come before the replay starts, because replayAll itself waits on this promise.
  loadDone_.resolve();
  if (any && live_ && (!deps_.netState || deps_.netState() == types::NetState::online))
    platform::detach(replayAll(), QStringLiteral("[outbox] replay"));
}

// The single way the list changes after loading: memory first, then the signal, then a save that
// is not awaited. On return the list may not be in the store yet; await saved() when that matters.
void Outbox::setEntries(QList<OutboxEntry> entries) {
  entries_ = std::move(entries);
  emit entriesChanged();
  platform::detach(save(), QStringLiteral("[outbox] save"));
}

QCoro::Task<void> Outbox::saved() {
  auto self = shared_from_this();
  // An empty job in the same serial queue gets its turn once the saves queued before it are done.
  auto task = saves_.run([]() -> QCoro::Task<void> { co_return; });
  co_await std::move(task);
}

QCoro::Task<void> Outbox::save() {
  auto self = shared_from_this();
  // The job reads entries_ when its turn comes, not when it is queued, so of several quick changes
  // the last job writes the newest list. It captures self to keep the outbox alive until then.
  auto task = saves_.run([self]() -> QCoro::Task<void> {
    if (!self->live_) co_return;
    auto store = self->deps_.store;
    if (!self->storeRead_) {
      // Never write over a list we have not read: read (and keep) it first.
      auto readTask = self->readStored(false);
      co_await std::move(readTask);
      // Still unread means nothing is written now. The entries stay in memory until a later save.
      if (!self->storeRead_ || !self->live_) co_return;
    }
    // An empty list is stored as no key at all, which readStored treats as an empty outbox.
    if (self->entries_.isEmpty()) {
      auto removeTask = store->remove(QString::fromLatin1(kOutboxKey));
      co_await std::move(removeTask);
      co_return;
    }
    QByteArray text = "[";
    for (qsizetype i = 0; i < self->entries_.size(); ++i) {
      if (i) text += ',';
      text += self->entries_[i].toJsonText();
    }
    text += ']';
    auto putTask = store->put(QString::fromLatin1(kOutboxKey), BlobEntry{self->now(), text, false});
    co_await std::move(putTask);
  });
  co_await std::move(task);
}

// An empty result means the write was not queued: no route matches, the route's queued hook
// declined, or the outbox ended during a wait. Otherwise the result carries the reply to give the
// caller in place of the server's.
QCoro::Task<std::optional<EnqueueResult>> Outbox::enqueue(platform::RequestOptions request) {
  auto self = shared_from_this();
  const std::optional<OutboxRouteMatch> matched = matchOutboxRoute(request);
  if (!matched) co_return std::nullopt;
  auto waitLoad = loaded();
  co_await std::move(waitLoad);
  if (!live_) co_return std::nullopt;
  const OutboxRoute& route = *matched->route;
  const QRegularExpressionMatch& m = matched->match;
  ReactionCache& cache = *deps_.reactions;
  const QDateTime at = now();
  // Milliseconds times 1000, then a dash and the counter: time 1700000000000 with counter 1 gives
  // 1700000000000000-1.
  const QString stamp = QString::number(at.toMSecsSinceEpoch() * 1000) + u'-';
  // A stored entry of an earlier run may carry the same time; ids must stay unique.
  auto taken = [&](const QString& candidate) {
    return std::any_of(entries_.begin(), entries_.end(), [&](const OutboxEntry& e) { return e.id == candidate; });
  };
  // The counter only grows, so two calls in the same millisecond get different ids even while the
  // first is still storing its blobs and isn't in entries_ yet.
  qint64 n = ++counter_;
  while (taken(stamp + QString::number(n))) n = ++counter_;
  const QString id = stamp + QString::number(n);
  // Sequence numbers start above 2^40 and rise with the counter: n = 1 gives 1099511627777.
  const qint64 seq = kOptimisticSeqBase + n;
  std::optional<QJsonValue> body = requestJsonBody(request);
  std::optional<QueuedWrite> queued = QueuedWrite{};
  if (route.queued) {
    OutboxReplyInput input{request, m, body, cache, at, seq};
    queued = route.queued(input);
  }
  if (!queued) co_return std::nullopt;
  // The route can answer without queueing, in which case no entry or blob is stored.
  if (!queued->keep) co_return EnqueueResult{queued->reply};
  // Parts are stored before the entry joins the list, so a replay can't pick up an entry whose
  // upload bytes are still being written.
  for (auto it = queued->blobs.cbegin(); it != queued->blobs.cend(); ++it) {
    auto putTask = deps_.store->put(outboxBlobKey(id, it.key()), BlobEntry{at, it.value(), true});
    co_await std::move(putTask);
    if (!live_) co_return std::nullopt;
  }

  OutboxEntry e;
  e.id = id;
  e.kind = route.kind;
  e.method = request.method.toUpper();
  // The query is cut from the address and kept in its own field; sendEntry adds it back, so
  // leaving it in both would send it twice.
  QUrl url = request.uri();
  url.setQuery(QString());
  e.url = url.toString(QUrl::RemoveQuery | QUrl::FullyEncoded);
  // A name seen once stays a plain text and turns into a list on its second value: tag=a, tag=b is
  // stored as ["a","b"].
  for (const auto& [name, value] : request.query.entries()) {
    const QJsonValue old = e.query.value(name);
    if (old.isUndefined())
      e.query.insert(name, value);
    else {
      QJsonArray list = old.isArray() ? old.toArray() : QJsonArray{old};
      list.append(value);
      e.query.insert(name, list);
    }
  }
  e.body = queued->storedBody ? queued->storedBody : body;
  // Just these three headers are stored. The rest come from the client's newRequest at replay
  // time, so they are current then.
  for (const auto& [name, value] : request.headers.entries()) {
    const QString lower = name.toLower();
    if (lower == u"if-match" || lower == u"idempotency-key" || lower == u"content-type") e.headers.insert(name, value);
  }
  if (route.dedupe) e.dedupe = route.dedupe(m);
  e.placeholder = queued->placeholder;
  e.room = queued->room;
  e.at = at;

  // An entry with the same dedupe key is dropped and the new one goes to the end: keys x, y, none
  // plus a new x leave y, none, x. Without a key nothing is dropped.
  QList<OutboxEntry> next;
  for (const OutboxEntry& old : entries_)
    if (!e.dedupe || old.dedupe != e.dedupe) next.append(old);
  next.append(e);
  // Runs with the new entry already in the list and before it is published, so listeners and the
  // save see only the settled result.
  if (route.settle) route.settle(next, request);
  setEntries(std::move(next));
  co_return EnqueueResult{queued->reply};
}

QCoro::Task<bool> Outbox::attachThumbnail(QString placeholder, QByteArray bytes) {
  auto self = shared_from_this();
  const std::optional<OutboxEntry> e = entryByPlaceholder(placeholder);
  const OutboxRoute* route = e ? outboxRouteOfKind(e->kind) : nullptr;
  // Refuses when no queued entry has this placeholder, when its route keeps no such part, or when
  // there are no bytes.
  if (!route || !route->blobParts.contains(QStringLiteral("thumb")) || bytes.isEmpty()) co_return false;
  auto putTask = deps_.store->put(outboxBlobKey(e->id, QStringLiteral("thumb")), BlobEntry{now(), bytes, true});
  co_await std::move(putTask);
  co_return true;
}

// Matches by id and adds nothing, so an entry that left the list while it was being sent does not
// come back.
void Outbox::replaceEntry(const OutboxEntry& entry) {
  QList<OutboxEntry> next = entries_;
  for (OutboxEntry& e : next)
    if (e.id == entry.id) e = entry;
  setEntries(std::move(next));
}

void Outbox::removeSent(const OutboxEntry& entry) {
  if (const OutboxRoute* route = outboxRouteOfKind(entry.kind))
    for (const QString& part : route->blobParts) platform::detach(deps_.store->remove(outboxBlobKey(entry.id, part)));
  // Recorded before setEntries emits entriesChanged, so a listener that sees the entry gone can
  // already find its placeholder here.
  if (entry.placeholder) sentPlaceholders().insert(*entry.placeholder);
  QList<OutboxEntry> next;
  for (const OutboxEntry& e : entries_)
    if (e.id != entry.id) next.append(e);
  setEntries(std::move(next));
}

QCoro::Task<void> Outbox::replayAll() {
  auto self = shared_from_this();
  auto waitLoad = loaded();
  co_await std::move(waitLoad);
  // Checked after the wait, since two callers may have been waiting for the same load. The flag is
  // set with no co_await in between, so one loop runs at a time.
  if (replaying_ || !live_) co_return;
  replaying_ = true;
  QCoro::Task<platform::Outcome<void>> replaying = platform::outcomeOf([this]() -> QCoro::Task<void> {
    // Looks for the first pending entry afresh each round, so writes queued during the loop are
    // sent too. A sent entry leaves the list and a failed one is no longer pending, so neither is
    // picked again; the unreachable case leaves it pending and must end the loop.
    while (live_) {
      std::optional<OutboxEntry> next;
      for (const OutboxEntry& e : entries_)
        if (e.state == types::OutboxItemState::pending) {
          next = e;
          break;
        }
      if (!next) break;
      auto task = replayOne(*next);
      const ReplayOutcome outcome = co_await std::move(task);
      if (!live_) break;
      if (outcome == ReplayOutcome::unreachable) break;
    }
  });
  const platform::Outcome<void> replayed = co_await std::move(replaying);
  // Reached on failure too, because outcomeOf holds the exception until the next line. A flag left
  // set would block every later replay.
  replaying_ = false;
  if (!replayed) std::rethrow_exception(replayed.failure());
}

QCoro::Task<platform::Response> Outbox::sendEntry(std::shared_ptr<platform::HttpClient> client, OutboxEntry entry,
                                                  platform::RequestBody data, std::optional<QJsonObject> fallback) {
  platform::RequestOptions o = client->newRequest(entry.method, entry.url);
  for (auto it = entry.query.begin(); it != entry.query.end(); ++it) {
    if (it.value().isArray())
      for (const QJsonValue& v : it.value().toArray()) o.query.add(it.key(), v.toString());
    else
      o.query.add(it.key(), it.value().isString() ? it.value().toString() : QString::fromUtf8(jsonText(it.value())));
  }
  for (auto it = entry.headers.begin(); it != entry.headers.end(); ++it) {
    // Raw bytes go out as application/octet-stream, so a stored content type is not copied over.
    if (data.kind() == platform::RequestBody::Kind::bytes && it.key().toLower() == u"content-type") continue;
    o.headers.set(it.key(), it.value());
  }
  if (data.kind() == platform::RequestBody::Kind::bytes)
    o.headers.set(QStringLiteral("content-type"), QStringLiteral("application/octet-stream"));
  // Marks the request as a replay for code that handles requests on the way out.
  o.extra.insert(kReplayExtra, true);
  o.body = data;
  try {
    auto task = client->fetch(o);
    co_return co_await std::move(task);
  } catch (const platform::HttpException& e) {
    const OutboxRoute* route = outboxRouteOfKind(entry.kind);
    // The second try needs both a fallback body and a response that the route recognises as
    // refusing the first body; any other failure goes to replayOne unchanged.
    if (!fallback || !e.response || !route || !route->refusesFirst || !route->refusesFirst(*e.response)) throw;
  }
  // Sent after the handler has ended, because C++ allows no co_await inside a catch block. Query,
  // headers and the replay mark are reused; only the body differs.
  o.body = platform::RequestBody(*fallback);
  auto again = client->fetch(o);
  co_return co_await std::move(again);
}

QCoro::Task<ReplayOutcome> Outbox::replayOne(OutboxEntry entry) {
  auto self = shared_from_this();
  std::shared_ptr<platform::HttpClient> client = deps_.client ? deps_.client() : nullptr;
  if (!client) co_return ReplayOutcome::unreachable;
  // Takes the entry out of the replay loop by marking it failed. Without a new status the previous
  // one is kept.
  auto failWith = [&](std::optional<int> status) {
    OutboxEntry e = entry;
    e.attempts += 1;
    e.state = types::OutboxItemState::failed;
    if (status) e.status = status;
    replaceEntry(e);
    return ReplayOutcome::failed;
  };
  const OutboxRoute* route = outboxRouteOfKind(entry.kind);
  platform::RequestBody data;
  std::optional<QJsonObject> fallback;
  if (route && !route->bodyBlob.isEmpty()) {
    auto getTask = deps_.store->get(outboxBlobKey(entry.id, route->bodyBlob));
    const std::optional<BlobEntry> file = co_await std::move(getTask);
    if (!live_) co_return ReplayOutcome::unreachable;
    // The upload can't be rebuilt without its bytes, so waiting for the server would not help and
    // the entry fails at once.
    if (!file || file->bytes.isEmpty()) co_return failWith(std::nullopt);
    data = platform::RequestBody::bytes(file->bytes);
  } else {
    std::optional<QJsonObject> withTime;
    if (route && route->firstBody) withTime = route->firstBody(entry);
    if (withTime) {
      data = platform::RequestBody(*withTime);
      // The stored body becomes the fallback only when the route supplied a different first body
      // and the stored one is an object.
      if (entry.body && entry.body->isObject()) fallback = entry.body->toObject();
    } else if (entry.body) {
      data = platform::RequestBody::json(*entry.body);
    }
  }
  std::optional<int> status;
  bool unreachable = false;
  bool otherFailure = false;
  std::optional<platform::Response> response;
  QCoro::Task<platform::Outcome<platform::Response>> sending =
      platform::outcomeOf([&] { return sendEntry(client, entry, data, fallback); });
  platform::Outcome<platform::Response> sent = co_await std::move(sending);
  if (sent) {
    response = std::move(sent).value();
  } else if (const auto* e = platform::errorAs<platform::HttpException>(sent.failure())) {
    if (e->response) {
      status = e->response->statusCode;
    } else {
      unreachable = true;
      // A cancelled request says nothing about the network, so it stops the loop without being
      // reported as a network failure.
      if (e->kind != platform::HttpFailureKind::cancel && deps_.noteNetworkFailure) deps_.noteNetworkFailure();
    }
  } else {
    platform::noteHandledFailure("core.offline", "the entry's send failed", sent.failure());
    otherFailure = true;
  }
  if (!live_) co_return ReplayOutcome::unreachable;
  if (otherFailure) co_return failWith(std::nullopt);
  if (unreachable) co_return ReplayOutcome::unreachable;
  if (response) {
    // The follow-up runs before removeSent, while the entry's parts are still in the store it is
    // given.
    if (route && route->afterSent) {
      auto followUp = route->afterSent(OutboxSent{entry.id, entry.url, response->data, client, deps_.store});
      co_await std::move(followUp);
    }
    removeSent(entry);
    co_return ReplayOutcome::sent;
  }
  // Status is set by now: a response, an unreachable server and other failures have all returned
  // above.
  if (route && route->appliedStatuses.contains(*status)) {
    removeSent(entry);
    co_return ReplayOutcome::sent;
  }
  // With attempts at 0, a 503 stores 1 and leaves the entry pending; the next stores 2; at 2 the
  // test 3 < 3 fails and the entry is marked failed. Answering unreachable stops the loop, so
  // later entries don't overtake this one. A 4xx fails at once unless the route counts it as
  // applied.
  if (*status >= 500 && entry.attempts + 1 < 3) {
    OutboxEntry e = entry;
    e.attempts += 1;
    e.status = status;
    replaceEntry(e);
    co_return ReplayOutcome::unreachable;
  }
  co_return failWith(status);
}

QCoro::Task<void> Outbox::retry(QString idOrPlaceholder) {
  auto self = shared_from_this();
  QList<OutboxEntry> next = entries_;
  for (OutboxEntry& e : next)
    if (e.id == idOrPlaceholder || e.placeholder == idOrPlaceholder) {
      e.state = types::OutboxItemState::pending;
      // Back to zero, so the entry gets the full number of tries on server errors again.
      e.attempts = 0;
    }
  setEntries(std::move(next));
  if (deps_.probe) {
    auto probe = deps_.probe();
    co_await std::move(probe);
  }
  // Returns early if a loop is already running; that loop finds the entry itself, as it is pending
  // again.
  auto replay = replayAll();
  co_await std::move(replay);
}

}  // namespace tarn::core
