/*
 * Answers requests from saved replies and queues writes when the server cannot be reached. Before
 * a request and after a failed one, the interceptor first tries the blob store for a cacheable
 * GET, then the outbox for a queueable write, and otherwise lets the request or error go on.
 * Replies take the other path: they are saved, mined for facts, noted as list pages and shown with
 * queued items added. A successful write also updates the item inside saved pages.
 * OfflineCacheIndex remembers which store keys belong to these replies, so that they can be
 * measured and cleared.
 */
#include "app/core/offline/offline_cache.h"
#include "app/platform/async/outcome.h"

#include "app/core/http/api_path.h"
#include "app/core/http/auth_exception.h"
#include "app/core/offline/blob_store.h"
#include "app/core/offline/outbox.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrlQuery>

#include <algorithm>
#include <utility>

namespace tarn::core {

namespace {

using platform::ErrorAction;
using platform::RequestAction;
using platform::Response;
using platform::ResponseAction;

const QString kOffline = QString::fromLatin1(kOfflineExtra);
const QString kReplay = QString::fromLatin1(kReplayExtra);

// Matched anywhere in the lower-cased path, inside longer words too: "key" also keeps out a path
// with "keyboard". New words must be lower case, and a short one can shut out more paths than
// intended.
const char* const kNeverCache[] = {"token",   "credential", "password", "secret",   "sip-profile", "provisioning",
                                   "ticket",  "hmac",       "key",      "oauth",    "sso",         "totp",
                                   "passkey", "recovery",   "export",   "download", "install",     "reauthenticate",
                                   "signals", "onboarding", "push",     "events",   "search",      "sessions",
                                   "live",    "presence",   ".csv",     "version"};

// Prefixes are compared with a lower-cased path, so they must be lower case, without a slash at
// either end.
struct Group {
  types::OfflineSection section;
  QStringList prefixes;
};

// The account's own paths; features register theirs.
QList<Group>& groups() {
  // Made at the first call, so a feature can register from a static initialiser in another source
  // file, whatever the order. The "me" prefix covers all paths below it; a feature that wants one
  // of them in its own section registers a longer prefix.
  static QList<Group> g = {
      {types::OfflineSection::me,
       {"me",
        "me/profile",
        "me/status",
        "me/statuses",
        "me/dial-codes",
        "me/caller-ids",
        "me/office-status",
        "me/language",
        "me/vip-callers",
        "me/call-blocks",
        "me/executive",
        "me/executives",
        "me/meetings",
        "me/shortcuts",
        "me/door-phones",
        "me/intercom",
        "me/supervisor-summary",
        "me/esims",
        "me/devices",
        "me/shifts",
        "me/quality",
        "me/assistant",
        "me/admin-alerts",
        "me/admin-app",
        "app-features",
        "permissions",
        "company-region"}},
  };
  return g;
}

using FactReader = std::function<void(const QString&, const QJsonValue&, ReactionCache&)>;

QList<FactReader>& factReaders() {
  static QList<FactReader> readers;
  return readers;
}

QList<OfflineList>& lists() {
  static QList<OfflineList> l;
  return l;
}

// The row keeps equal ids of different list kinds apart: list 42 is "0:42" in the first row and
// "1:42" in the second. Rows are only ever appended, so a number keeps its meaning during the run.
QString listKey(qsizetype row, const QString& list) { return QString::number(row) + u':' + list; }

bool isGet(const platform::RequestOptions& o) { return o.method.toUpper() == u"GET"; }

QJsonValue decodeJson(const QByteArray& bytes, bool* ok) {
  QJsonParseError error{};
  // The brackets let a bare value through, since a JSON document must be an array or object at the
  // top: 7 is parsed as [7]. Empty input becomes [] and "1,2" becomes two elements, and the size
  // test refuses both.
  const QJsonDocument doc = QJsonDocument::fromJson("[" + bytes + "]", &error);
  *ok = error.error == QJsonParseError::NoError && doc.array().size() == 1;
  return *ok ? doc.array().at(0) : QJsonValue();
}

}  // namespace

void registerOfflineCacheGroup(types::OfflineSection section, const QStringList& prefixes) {
  groups().append(Group{section, prefixes});
}

void registerOfflineFactReader(FactReader read) { factReaders().append(std::move(read)); }

void registerOfflineList(OfflineList list) { lists().append(std::move(list)); }

// Builds one key for requests that mean the same: ?b=2&a=1 and ?a=1&b=2 both end in ?a=1&b=2, and
// https with or without a written port 443 gives the same text. Saved replies are found by this
// exact text, so a change of format leaves the ones already stored out of reach.
QString offlineCacheKey(const platform::RequestOptions& request) {
  const QUrl uri = request.uri();
  QList<std::pair<QString, QString>> pairs;
  for (const auto& [name, value] : QUrlQuery(uri).queryItems(QUrl::FullyDecoded)) pairs.append({name, value});
  std::sort(pairs.begin(), pairs.end());
  QStringList parts;
  for (const auto& [name, value] : pairs) parts.append(name + u'=' + value);
  const int defaultPort = uri.scheme() == u"https" ? 443 : uri.scheme() == u"http" ? 80 : -1;
  return QStringLiteral("GET ") + uri.scheme() + QStringLiteral("://") + uri.host() + u':' +
         QString::number(uri.port(defaultPort)) + uri.path(QUrl::FullyEncoded) + u'?' + parts.join(u'&');
}

// Gives the section whose prefix fits best, or nullopt for a path that must not be kept. Prefixes
// match whole segments: "me" fits "me/status" but not "meetings". For "me/devices/3" both "me" (2
// characters) and "me/devices" (10) fit, and the longer one decides. Between equal prefixes the
// one registered first stays.
std::optional<types::OfflineSection> cacheGroupOf(const QString& apiPath) {
  const QString p = apiPath.toLower();
  // Binary paths skip the word test but still need a registered prefix.
  if (!isBinaryApiPath(p))
    for (const char* word : kNeverCache)
      if (p.contains(QLatin1String(word))) return std::nullopt;
  std::optional<types::OfflineSection> best;
  qsizetype bestLength = -1;
  for (const Group& g : groups())
    for (const QString& prefix : g.prefixes)
      if ((p == prefix || p.startsWith(prefix + u'/')) && prefix.size() > bestLength) {
        best = g.section;
        bestLength = prefix.size();
      }
  return best;
}

bool isOfflineCacheable(const platform::RequestOptions& request) {
  if (!isGet(request)) return false;
  const std::optional<QString> path = apiPathOf(request.uri());
  if (!path || !cacheGroupOf(*path)) return false;
  if (request.responseType == platform::ResponseType::stream) return false;
  // Bytes are accepted for binary paths alone, and other paths must not ask for bytes. The cache
  // key does not hold the response type, so this keeps a key from standing for two forms of one
  // reply.
  return (request.responseType == platform::ResponseType::bytes) == isBinaryApiPath(path);
}

OfflineInterceptor::OfflineInterceptor(Accessors accessors) : a_(std::move(accessors)) {}

types::NetState OfflineInterceptor::currentNetState() const {
  try {
    // A missing or throwing accessor reads as online, so the request goes to the network as usual.
    return a_.netState ? a_.netState() : types::NetState::online;
  } catch (...) {
    platform::noteHandledFailure("core.offline", "the network state reads as online");
    return types::NetState::online;
  }
}

QDateTime OfflineInterceptor::now() const { return a_.clock ? a_.clock->now() : platform::systemClock().now(); }

QCoro::Task<RequestAction> OfflineInterceptor::onRequest(platform::RequestOptions options) {
  // A replayed request goes straight on; otherwise a write sent from the outbox could be put back
  // into it.
  if (options.extra.value(kReplay).toBool()) co_return RequestAction::next(std::move(options));
  // Done before the cache test, which accepts a binary path only as bytes, and done while online
  // too, so that the reply can be stored later.
  if (isGet(options) && options.responseType == platform::ResponseType::json &&
      isBinaryApiPath(apiPathOf(options.uri())))
    options.responseType = platform::ResponseType::bytes;
  if (currentNetState() == types::NetState::online) co_return RequestAction::next(std::move(options));
  if (isOfflineCacheable(options)) {
    auto task = serveFromOfflineCache(options);
    std::optional<Response> reply = co_await std::move(task);
    if (reply) co_return RequestAction::resolve(std::move(*reply));
    // Nothing saved: the request still goes out, since the state may be behind the truth.
    co_return RequestAction::next(std::move(options));
  }
  if (isQueueableWrite(options)) {
    auto task = queueOfflineWrite(options);
    std::optional<Response> reply = co_await std::move(task);
    if (!reply) co_return RequestAction::next(std::move(options));
    // Queued, but with no body to show: the caller gets an error that tells of the queueing
    // instead of an empty success.
    if (reply->data.isUndefined() || reply->data.isNull()) co_return RequestAction::reject(queuedOfflineError(options));
    co_return RequestAction::resolve(std::move(*reply));
  }
  co_return RequestAction::next(std::move(options));
}

QCoro::Task<ErrorAction> OfflineInterceptor::onError(platform::HttpException error) {
  // Any response, a 500 included, proves that the server was reached, so neither the cache nor the
  // outbox steps in.
  if (error.response) {
    if (a_.markNetState) a_.markNetState(true);
    co_return ErrorAction::next(std::move(error));
  }
  // A cancelled request says nothing about the network.
  if (error.kind == platform::HttpFailureKind::cancel) co_return ErrorAction::next(std::move(error));
  // This write is in the outbox already; going on would queue it a second time.
  if (error.causeAs<QueuedOfflineMarker>()) co_return ErrorAction::next(std::move(error));
  // A token failure that is not about reaching the server is the auth layer's to report.
  if (const auto* auth = error.causeAs<auth::AuthException>();
      auth && auth->kind != types::AuthFailureKind::unreachable)
    co_return ErrorAction::next(std::move(error));
  // A failed replay is left to its sender: it is not queued again and does not mark the network as
  // down.
  if (error.extra().value(kReplay).toBool()) co_return ErrorAction::next(std::move(error));
  // From here on the failure counts as one of reaching the server. The steps below mirror
  // onRequest, for requests sent while the state still read online.
  if (a_.markNetState) a_.markNetState(false);
  const platform::RequestOptions options = error.requestOptions;
  if (isOfflineCacheable(options)) {
    auto task = serveFromOfflineCache(options);
    std::optional<Response> reply = co_await std::move(task);
    if (reply) co_return ErrorAction::resolve(std::move(*reply));
    co_return ErrorAction::next(std::move(error));
  }
  if (isQueueableWrite(options)) {
    auto task = queueOfflineWrite(options);
    std::optional<Response> reply = co_await std::move(task);
    if (!reply) co_return ErrorAction::next(std::move(error));
    if (reply->data.isUndefined() || reply->data.isNull()) co_return ErrorAction::next(queuedOfflineError(options));
    co_return ErrorAction::resolve(std::move(*reply));
  }
  co_return ErrorAction::next(std::move(error));
}

std::shared_ptr<platform::Interceptor> OfflineInterceptor::responseInterceptor() {
  if (!response_) {
    // The interceptor is kept in response_, so a strong pointer in its lambda would form a cycle
    // and neither object would be freed. Once the owner is gone, replies pass unchanged.
    std::weak_ptr<OfflineInterceptor> weak = weak_from_this();
    response_ = std::make_shared<platform::FunctionInterceptor>(platform::FunctionInterceptor::RequestFn{},
                                                                [weak](Response r) -> QCoro::Task<ResponseAction> {
                                                                  auto self = weak.lock();
                                                                  if (!self)
                                                                    co_return ResponseAction::next(std::move(r));
                                                                  auto task = self->handleReply(std::move(r));
                                                                  co_return co_await std::move(task);
                                                                });
  }
  return response_;
}

QCoro::Task<ResponseAction> OfflineInterceptor::handleReply(Response reply) {
  auto self = shared_from_this();
  if (a_.markNetState) a_.markNetState(true);
  // A reference into reply, which is therefore moved only after the noting has been awaited.
  const platform::RequestOptions& o = reply.requestOptions;
  // Replies made here carry this mark and are not stored again, which would give an old copy a new
  // saving time.
  const bool madeUp = o.extra.value(kOffline).toBool();
  QCoro::Task<bool> noting = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        if (reply.statusCode == 200 && !madeUp && isOfflineCacheable(o)) {
          rememberOfflineFacts(o, reply.data);
          indexListPage(o);
          // Takes its own copy of the body before appendQueuedItems changes it. In the other
          // order, queued items would be saved as if the server had sent them. Detached, so the
          // caller does not wait for the disk.
          platform::detach(storeOfflineReply(o, reply.data, reply.bytes), QStringLiteral("[offline] store reply"));
          appendQueuedItems(reply);
        } else if (reply.statusCode < 300 && !isGet(o) && !madeUp) {
          platform::detach(patchKeptPages(o, reply.data), QStringLiteral("[offline] patch lists"));
          appendQueuedItems(reply);
        }
        co_return;
      },
      "core.offline", "the reply was not noted for offline reading; it goes on as it came");
  co_await std::move(noting);
  co_return ResponseAction::next(std::move(reply));
}

// Rebuilds a 200 reply from the stored entry. No store, no entry, broken JSON or an exception all
// give nullopt, and the caller goes on as if nothing were saved.
QCoro::Task<std::optional<Response>> OfflineInterceptor::serveFromOfflineCache(platform::RequestOptions options) {
  auto self = shared_from_this();
  QCoro::Task<std::optional<Response>> serving = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<Response>> {
        std::shared_ptr<BlobStore> store = a_.blobStore ? a_.blobStore() : nullptr;
        if (!store) co_return std::nullopt;
        auto task = store->get(offlineCacheKey(options));
        const std::optional<BlobEntry> entry = co_await std::move(task);
        if (!entry) co_return std::nullopt;
        Response r;
        if (entry->raw) {
          r.bytes = entry->bytes;
        } else {
          bool ok = false;
          r.data = decodeJson(entry->bytes, &ok);
          if (!ok) co_return std::nullopt;
          r.headers.set(QStringLiteral("content-type"), QStringLiteral("application/json"));
        }
        // Facts and page keys are noted for saved replies as well, so after an offline start the
        // user id is known and patchKeptPages can find the page.
        rememberOfflineFacts(options, r.data);
        indexListPage(options);
        options.extra.insert(kOffline, true);
        r.requestOptions = options;
        r.statusCode = 200;
        r.headers.set(QString::fromLatin1(kSavedAtHeader), isoUtc(entry->savedAt));
        // Works from the outbox as it is now, so writes queued since the page was saved show up
        // too.
        appendQueuedItems(r);
        co_return r;
      },
      std::optional<Response>(), "core.offline", "not served from the offline cache");
  co_return co_await std::move(serving);
}

// nullopt means the write was not queued and the caller lets it go on. A reply without data means
// it was queued with nothing to show, which the callers turn into an error.
QCoro::Task<std::optional<Response>> OfflineInterceptor::queueOfflineWrite(platform::RequestOptions options) {
  auto self = shared_from_this();
  QCoro::Task<std::optional<Response>> queueing = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<Response>> {
        std::shared_ptr<Outbox> outbox = a_.outbox ? a_.outbox() : nullptr;
        if (!outbox) co_return std::nullopt;
        auto task = outbox->enqueue(options);
        const std::optional<EnqueueResult> result = co_await std::move(task);
        if (!result) co_return std::nullopt;
        options.extra.insert(kOffline, true);
        Response r;
        r.requestOptions = options;
        r.statusCode = 200;
        r.headers.set(QStringLiteral("content-type"), QStringLiteral("application/json"));
        if (result->body) r.data = *result->body;
        co_return r;
      },
      std::optional<Response>(), "core.offline", "the write was not queued offline");
  co_return co_await std::move(queueing);
}

// Takes its arguments by value because it runs detached, after the reply has moved on to the
// caller.
QCoro::Task<void> OfflineInterceptor::storeOfflineReply(platform::RequestOptions options, QJsonValue body,
                                                        QByteArray bytes) {
  auto self = shared_from_this();
  QCoro::Task<bool> storing = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        std::shared_ptr<BlobStore> store = a_.blobStore ? a_.blobStore() : nullptr;
        if (!store) co_return;
        // The raw flag records which form was stored, and serveFromOfflineCache reads it to fill
        // either bytes or data.
        const BlobEntry entry = options.responseType == platform::ResponseType::bytes ? BlobEntry{now(), bytes, true}
                                                                                      : BlobEntry::ofJson(body, now());
        const QString key = offlineCacheKey(options);
        // Started before anything is awaited, so that it is in line before any later read of the key.
        auto task = store->put(key, entry);
        std::shared_ptr<OfflineCacheIndex> index = a_.cacheIndex ? a_.cacheIndex() : nullptr;
        if (index) {
          auto noteTask = index->note(key);
          co_await std::move(noteTask);
        }
        co_await std::move(task);
      },
      "core.offline", "the reply was not kept for offline reading");
  co_await std::move(storing);
}

void OfflineInterceptor::rememberOfflineFacts(const platform::RequestOptions& options, const QJsonValue& body) {
  std::shared_ptr<ReactionCache> cache = a_.reactionCache ? a_.reactionCache() : nullptr;
  const std::optional<QString> path = apiPathOf(options.uri());
  if (!cache || !path) return;
  // Only "me" with a text user_id sets the current user. Other bodies, "me" without that field
  // among them, go to the registered readers, which pick out their own paths.
  if (*path == u"me" && body.toObject().value(QStringLiteral("user_id")).isString())
    cache->currentUserId = body.toObject().value(QStringLiteral("user_id")).toString();
  else
    for (const FactReader& read : factReaders()) read(*path, body, *cache);
}

void OfflineInterceptor::indexListPage(const platform::RequestOptions& options) {
  const std::optional<QString> path = apiPathOf(options.uri());
  if (!path) return;
  for (qsizetype row = 0; row < lists().size(); ++row) {
    const QRegularExpressionMatch m = lists()[row].page.match(*path);
    // Requests for one list that differ in their query have different keys, and all of them gather
    // in the same set.
    if (m.hasMatch()) pagesOfList_[listKey(row, m.captured(1))].insert(offlineCacheKey(options));
  }
}

// Adds writes still waiting in the outbox to a list page, so that the user sees them at once. The
// first list that fits and accepts the request decides, and later ones are not tried.
void OfflineInterceptor::appendQueuedItems(Response& reply) {
  const platform::RequestOptions& o = reply.requestOptions;
  if (!isGet(o)) return;
  const std::optional<QString> path = apiPathOf(o.uri());
  if (!path || !reply.data.isObject()) return;
  for (const OfflineList& list : lists()) {
    const QRegularExpressionMatch m = list.page.match(*path);
    if (!m.hasMatch() || (list.takesQueued && !list.takesQueued(o)) || !list.queuedItems) continue;
    QJsonObject page = reply.data.toObject();
    if (!page.value(QStringLiteral("items")).isArray()) return;
    std::shared_ptr<Outbox> outbox = a_.outbox ? a_.outbox() : nullptr;
    if (!outbox) return;
    std::shared_ptr<ReactionCache> cache = a_.reactionCache ? a_.reactionCache() : nullptr;
    QJsonArray items = page.value(QStringLiteral("items")).toArray();
    QSet<QString> ids;
    for (const QJsonValue& v : items) ids.insert(v.toObject().value(QStringLiteral("id")).toString());
    bool added = false;
    for (const QJsonValue& v :
         list.queuedItems(outbox->entries(), m.captured(1), cache ? cache->currentUserId : std::nullopt)) {
      // The page already has this item. With a and b on the page and b and c from the queue, the
      // result is a, b, c.
      if (ids.contains(v.toObject().value(QStringLiteral("id")).toString())) continue;
      items.append(v);
      added = true;
    }
    if (!added) return;
    page.insert(QStringLiteral("items"), items);
    reply.data = page;
    return;
  }
}

// Puts the item a write returned into the saved pages of its list. Only items already on a page
// are replaced; a new one is not added, because its place is not known here.
QCoro::Task<void> OfflineInterceptor::patchKeptPages(platform::RequestOptions options, QJsonValue body) {
  auto self = shared_from_this();
  QCoro::Task<bool> patching = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        const std::optional<QString> path = apiPathOf(options.uri());
        if (!path || !body.isObject()) co_return;
        for (qsizetype row = 0; row < lists().size(); ++row) {
          const QRegularExpressionMatch m = lists()[row].item.match(*path);
          if (!m.hasMatch()) continue;
          // The id is percent-encoded in the path but plain in the body: "a%20b" must equal "a b".
          // The list id stays as captured, so the page and item patterns must capture it in the
          // same form.
          const QString itemId = QUrl::fromPercentEncoding(m.captured(2).toUtf8());
          // The body is some other object, not the item itself, and must not overwrite it.
          if (body.toObject().value(QStringLiteral("id")).toString() != itemId) co_return;
          std::shared_ptr<BlobStore> store = a_.blobStore ? a_.blobStore() : nullptr;
          if (!store) co_return;
          // A copy, because replies that arrive during the waits below can add keys to the set.
          const QSet<QString> keys = pagesOfList_.value(listKey(row, m.captured(1)));
          for (const QString& key : keys) {
            auto getTask = store->get(key);
            const std::optional<BlobEntry> entry = co_await std::move(getTask);
            if (!entry || entry->raw) continue;
            bool ok = false;
            QJsonObject page = decodeJson(entry->bytes, &ok).toObject();
            QJsonArray items = page.value(QStringLiteral("items")).toArray();
            bool changed = false;
            for (qsizetype i = 0; i < items.size(); ++i)
              if (items[i].toObject().value(QStringLiteral("id")).toString() == itemId) {
                items[i] = body;
                changed = true;
              }
            if (!changed) continue;
            page.insert(QStringLiteral("items"), items);
            // Keeps the old saving time: one item is fresh, but the rest of the page is as old as
            // before.
            auto putTask = store->put(key, BlobEntry::ofJson(page, entry->savedAt));
            co_await std::move(putTask);
          }
          co_return;
        }
      },
      "core.offline", "a changed item was not written into the kept pages");
  co_await std::move(patching);
}

// ---- OfflineCacheIndex ----

namespace {
// Rewritten at least this often, so that the index never ages out of the store before the
// replies it names.
constexpr qint64 kIndexRefreshMs = 86'400'000;
}  // namespace

OfflineCacheIndex::OfflineCacheIndex(std::shared_ptr<BlobStore> store, platform::Clock& clock)
    : store_(std::move(store)), clock_(clock) {}

// Reads the saved index if that has not happened yet. load() and save() take no lock themselves;
// loaded(), note() and clear() hold mutex_ around them, so two calls cannot mix their reads and
// writes.
QCoro::Task<void> OfflineCacheIndex::loaded() {
  auto self = shared_from_this();
  auto lockTask = mutex_.lock();
  auto lock = co_await std::move(lockTask);
  auto task = load();
  co_await std::move(task);
}

QCoro::Task<void> OfflineCacheIndex::load() {
  if (loaded_) co_return;
  // Without the store's key the saved index cannot be read: it is read on a later call rather
  // than written over.
  auto usableTask = store_->usable();
  const bool usable = co_await std::move(usableTask);
  if (!usable) co_return;
  // Set even when no record is found: a usable store without one means an empty index.
  loaded_ = true;
  const QString recordKey = QString::fromLatin1(kRecordKey);
  auto getTask = store_->get(recordKey);
  const std::optional<BlobEntry> entry = co_await std::move(getTask);
  if (!entry) co_return;
  bool ok = false;
  const QJsonValue saved = decodeJson(entry->bytes, &ok);
  // A broken record yields no keys, and save() then removes it.
  bool changed = !ok || !saved.isArray();
  for (const QJsonValue& v : saved.toArray()) {
    const QString key = v.toString();
    // A reply the store trimmed or let expire is forgotten.
    if (key.isEmpty() || store_->storedBytes(key) == 0)
      changed = true;
    else
      keys_.insert(key);
  }
  // A record saved 25 hours ago is 90,000,000 ms old and is written again even if no key was
  // dropped.
  if (changed || entry->savedAt.msecsTo(clock_.now()) > kIndexRefreshMs) {
    auto saveTask = save();
    co_await std::move(saveTask);
  }
}

QCoro::Task<void> OfflineCacheIndex::save() {
  const QString recordKey = QString::fromLatin1(kRecordKey);
  // An empty index has no record at all, so nothing is left behind after a clear.
  if (keys_.isEmpty()) {
    auto task = store_->remove(recordKey);
    co_await std::move(task);
    co_return;
  }
  QStringList sorted(keys_.begin(), keys_.end());
  // A set has no fixed order; sorting makes equal sets give equal records.
  sorted.sort();
  const BlobEntry entry = BlobEntry::ofJson(QJsonArray::fromStringList(sorted), clock_.now());
  auto task = store_->put(recordKey, entry);
  co_await std::move(task);
}

QCoro::Task<void> OfflineCacheIndex::note(QString key) {
  auto self = shared_from_this();
  auto lockTask = mutex_.lock();
  auto lock = co_await std::move(lockTask);
  auto loadTask = load();
  co_await std::move(loadTask);
  // If the saved index could not be read, saving now would replace it with this one key. A known
  // key needs no write, so repeated replies cost nothing here.
  if (!loaded_ || keys_.contains(key)) co_return;
  keys_.insert(key);
  auto saveTask = save();
  co_await std::move(saveTask);
}

QCoro::Task<void> OfflineCacheIndex::clear() {
  auto self = shared_from_this();
  auto lockTask = mutex_.lock();
  auto lock = co_await std::move(lockTask);
  auto loadTask = load();
  co_await std::move(loadTask);
  if (!loaded_) co_return;  // unread: the saved index stays for a later clear
  // Empties keys_ first, so the save() at the end finds nothing and removes the record. note()
  // waits for the mutex, so no key slips in between.
  const QSet<QString> keys = std::exchange(keys_, {});
  for (const QString& key : keys) {
    auto task = store_->remove(key);
    co_await std::move(task);
  }
  auto saveTask = save();
  co_await std::move(saveTask);
}

// Sums the sizes the store reports, counting unknown ones as 0. Before the index is loaded keys_
// has no saved keys, so await loaded() first for a full figure.
qint64 OfflineCacheIndex::diskBytes() const {
  qint64 total = store_->storedBytes(QString::fromLatin1(kRecordKey)).value_or(0);
  for (const QString& key : keys_) total += store_->storedBytes(key).value_or(0);
  return total;
}

}  // namespace tarn::core
