#include "app/core/realtime/event_hub.h"
#include "app/platform/async/outcome.h"

#include "app/platform/async/backoff.h"
#include "app/platform/async/cancel.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"
#include "app/platform/ws/websocket.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QUrlQuery>

#include <map>

namespace tarn::core {

using platform::WebSocketConnection;
using platform::WebSocketFrame;

namespace {

// The longest stretch of frame handling before the loop gets a turn; the clock is read every
// few frames (a read costs as much as a small frame's handling).
constexpr qint64 kSliceMs = 4;
constexpr unsigned kFramesPerClockRead = 16;

struct SinkEntry {
  EventSink sink;
  bool active = true;
  bool confirmed = false;  // on the current connection
};

// A socket may be let go from inside one of its own callbacks (the read loop resumes from
// them): it is deleted on a later turn.
struct LaterDeleter {
  void operator()(WebSocketConnection* c) const {
    if (c) c->deleteLater();
  }
};
using SocketPtr = std::unique_ptr<WebSocketConnection, LaterDeleter>;

// One run of the connection loop; a new one starts when a sink arrives after the last left.
struct Run {
  platform::CancelSource cancel;
  SocketPtr socket;
  QStringList sentTopics;  // the union last subscribed on the open socket
  bool confirmed = false;
  // While the read loop waits, frames are handled as the socket reads them, for one slice before
  // the loop gets a turn; the rest wait in the queue (a burst held there costs far more to free).
  platform::Backoff* waitingBackoff = nullptr;  // set only while the read loop waits
  bool directSliceOpen = false;                 // until the loop's next turn
  bool directSliceSpent = false;
  unsigned directFrames = 0;
  QElapsedTimer directSlice;
};

template <class F>
void guarded(F&& f, const char* what) {
  try {
    f();
  } catch (...) {
    platform::reportUnhandled(std::current_exception(), QString::fromLatin1(what));
  }
}

QCoro::Task<std::optional<QString>> ask(const TextSource& source, platform::CancelToken cancel) {
  if (!source) co_return std::nullopt;
  QCoro::Task<std::optional<QString>> asking = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<QString>> {
        auto task = source(cancel);
        std::optional<QString> v = co_await std::move(task);
        if (v && v->isEmpty()) v.reset();
        co_return v;
      },
      std::optional<QString>(), "core.realtime", "its source gave no ticket or token; the attempt goes on without it");
  co_return co_await std::move(asking);
}

// Closes the sending side. While the read loop may still wait on the socket (a stop), it stays
// in the run (which outlives the loop); after the loop let go of it, the closing task takes it,
// so that the next attempt's socket never replaces one that is still closing.
void closeSocket(const std::shared_ptr<Run>& run, bool loopDone) {
  if (!run->socket || !run->socket->isOpen()) {
    if (loopDone) run->socket.reset();
    return;
  }
  if (!loopDone) {
    platform::detach(
        [](std::shared_ptr<Run> r) -> QCoro::Task<void> {
          auto closing = r->socket->close();
          co_await std::move(closing);
        }(run),
        QStringLiteral("closing the events socket"));
    return;
  }
  platform::detach(
      [](SocketPtr socket) -> QCoro::Task<void> {
        auto closing = socket->close();
        co_await std::move(closing);
      }(std::move(run->socket)),
      QStringLiteral("closing the events socket"));
}

}  // namespace

struct EventHub::Core : std::enable_shared_from_this<Core> {
  EventHubSettings settings;
  platform::TimerService* timers = nullptr;
  std::map<std::uint64_t, std::shared_ptr<SinkEntry>> sinks;
  std::uint64_t nextId = 1;
  std::shared_ptr<Run> run;
  Stats stats;

  QStringList topicUnion() const {
    QStringList all;
    for (const auto& [id, s] : sinks)
      for (const QString& t : s->sink.topics)
        if (!all.contains(t)) all.append(t);
    return all;
  }

  // The sinks as they were when a frame came: one made per change of the set, not per frame
  // (a burst reads thousands of frames between changes).
  using Snapshot = std::shared_ptr<const std::vector<std::shared_ptr<SinkEntry>>>;
  mutable Snapshot kept;
  mutable bool anyFrameSink = false;

  Snapshot snapshot() const {
    if (kept) return kept;
    auto out = std::make_shared<std::vector<std::shared_ptr<SinkEntry>>>();
    out->reserve(sinks.size());
    anyFrameSink = false;
    for (const auto& [id, s] : sinks) {
      out->push_back(s);
      anyFrameSink = anyFrameSink || bool(s->sink.onFrame);
    }
    kept = std::move(out);
    return kept;
  }
  void sinksChanged() { kept.reset(); }

  static bool covers(const QStringList& sent, const QStringList& wanted) {
    for (const QString& t : wanted)
      if (!sent.contains(t)) return false;
    return true;
  }

  void start() {
    run = std::make_shared<Run>();
    platform::detach(loop(shared_from_this(), run), QStringLiteral("events socket loop"));
  }

  void stop() {
    if (!run) return;
    run->cancel.cancel();
    closeSocket(run, false);
    run.reset();
    stats.connected = false;
  }

  void added(const std::shared_ptr<SinkEntry>& entry) {
    if (!run) {
      start();
      return;
    }
    if (!run->socket || !run->socket->isOpen() || run->sentTopics.isEmpty()) return;
    if (covers(run->sentTopics, entry->sink.topics)) {
      if (!run->confirmed) return;
      // Joins a confirmed connection: its marker comes on the next loop turn, never inside the
      // caller's own build step.
      std::weak_ptr<SinkEntry> weak = entry;
      std::weak_ptr<Run> weakRun = run;
      platform::deferred([weak, weakRun] {
        auto e = weak.lock();
        auto r = weakRun.lock();
        if (!e || !e->active || !r || r->cancel.isCancelled() || !r->confirmed || e->confirmed) return;
        e->confirmed = true;
        guarded([&] { e->sink.onConnected(); }, "connected marker of an event stream");
      });
      return;
    }
    run->sentTopics = topicUnion();
    run->socket->sendText(subscribeFrame(run->sentTopics));
  }

  void removed() {
    if (sinks.empty()) stop();
  }

  void handle(Run& r, platform::Backoff& backoff, const WebSocketFrame& frame) {
    Snapshot listening = snapshot();
    if (anyFrameSink) {
      for (const auto& s : *listening) {
        if (r.cancel.isCancelled()) return;
        if (s->active && s->sink.onFrame) guarded([&] { s->sink.onFrame(frame); }, "event stream listener");
      }
      listening = snapshot();  // those listeners may have changed the set
    }
    if (frame.binary) return;
    const auto object = parseFrameObject(frame.text);
    if (!object) return;
    const QString op = object->value(QLatin1String("op")).toString();
    if (op == u"event") {
      for (const auto& s : *listening) {
        if (r.cancel.isCancelled()) return;
        if (s->active && s->sink.onEventFrame) guarded([&] { s->sink.onEventFrame(*object); }, "event stream listener");
      }
      return;
    }
    if (op != u"subscribed") return;
    r.confirmed = true;
    stats.connected = true;
    bool any = false;
    for (const auto& s : *listening) {
      if (r.cancel.isCancelled()) return;
      if (!s->active || s->confirmed || !covers(r.sentTopics, s->sink.topics)) continue;
      s->confirmed = true;
      any = true;
      if (s->sink.onConnected) guarded([&] { s->sink.onConnected(); }, "connected marker of an event stream");
    }
    if (any) backoff.reset();
  }

  // A frame the socket just queued, while the read loop waits for one. The reader holds only
  // plain pointers (no count to touch per frame): the step that ends the slice keeps the hub and
  // the run for as long as the slice lasts.
  void handleAsRead(Run& r, const std::weak_ptr<Run>& weak) {
    if (!r.waitingBackoff || r.cancel.isCancelled() || !r.socket) return;
    // Only the frame just queued, so that none is handled out of turn.
    if (r.socket->queuedFrames() != 1) return;
    if (!r.directSliceOpen) {
      r.directSliceOpen = true;
      r.directSliceSpent = false;
      r.directFrames = 0;
      r.directSlice.start();
      platform::deferred([run = weak.lock(), core = shared_from_this()] { run->directSliceOpen = false; });
    } else if (r.directSliceSpent ||
               (++r.directFrames % kFramesPerClockRead == 0 && r.directSlice.elapsed() >= kSliceMs)) {
      r.directSliceSpent = true;
      return;
    }
    std::optional<WebSocketFrame> frame = r.socket->takeFrame();
    if (frame) handle(r, *r.waitingBackoff, *frame);
  }

  // One attempt: false when it was cancelled.
  static QCoro::Task<void> attempt(std::shared_ptr<Core> self, std::shared_ptr<Run> r, platform::Backoff& backoff) {
    std::optional<QUrl> url = eventsSocketUrl(self->settings.baseUrl ? self->settings.baseUrl() : QString());
    if (url && !isPermittedEventsUrl(*url)) url.reset();
    std::optional<QString> ticket;
    std::optional<QString> token;
    if (url) {
      auto t = ask(self->settings.ticket, r->cancel.token());
      ticket = co_await std::move(t);
      if (r->cancel.isCancelled()) co_return;
      if (!ticket) {
        auto k = ask(self->settings.token, r->cancel.token());
        token = co_await std::move(k);
      }
    }
    if (r->cancel.isCancelled() || !url || (!ticket && !token)) co_return;
    if (ticket) {
      QUrlQuery query;
      query.addQueryItem(QStringLiteral("ticket"), QString::fromLatin1(QUrl::toPercentEncoding(*ticket)));
      url->setQuery(query);
    }
    ++self->stats.attempts;
    QCoro::Task<bool> connecting = platform::stepOrNote(
        [&]() -> QCoro::Task<void> {
          auto opening = self->settings.socketFactory(*url, r->cancel.token());
          std::unique_ptr<WebSocketConnection> socket = co_await std::move(opening);
          r->socket = SocketPtr(socket.release());
          if (r->cancel.isCancelled()) {
            closeSocket(r, true);
            co_return;
          }
          ++self->stats.connections;
          if (!ticket) r->socket->sendText(authFrame(*token));
          r->sentTopics = self->topicUnion();
          r->socket->sendText(subscribeFrame(r->sentTopics));
          // While the loop below waits, the socket's reader handles frames as they come; it is set
          // for as long as this attempt runs, which holds the hub and the run.
          struct Reader {
            QPointer<WebSocketConnection> socket;
            ~Reader() {
              if (socket) socket->setFrameReader({});
            }
          } reader{r->socket.get()};
          r->socket->setFrameReader(
              [core = self.get(), run = r.get(), weak = std::weak_ptr<Run>(r)] { core->handleAsRead(*run, weak); });
          // Frames that already arrived are taken without a wait; a long burst gives the loop back
          // to other work every few milliseconds, so that it is never held up for the whole burst.
          QElapsedTimer slice;
          slice.start();
          unsigned handled = 0;
          while (!r->cancel.isCancelled()) {
            std::optional<WebSocketFrame> frame = r->socket->takeFrame();
            if (!frame) {
              r->waitingBackoff = &backoff;
              auto next = r->socket->next();
              frame = co_await std::move(next);
              r->waitingBackoff = nullptr;
              slice.restart();
            }
            if (!frame || r->cancel.isCancelled()) break;
            self->handle(*r, backoff, *frame);
            if (++handled % kFramesPerClockRead == 0 && slice.elapsed() >= kSliceMs) {
              // A stop ends the wait at once: a teardown may never turn the loop again.
              auto yielding = platform::nextTurn(r->cancel.token());
              co_await std::move(yielding);
              slice.restart();
            }
          }
        },
        "core.realtime", "Refused, TLS, handshake or socket failures end the attempt; only the marker tells.");
    co_await std::move(connecting);
    // After a stop, the stop's own close has the socket (a stop that resumed this attempt from
    // inside its cancel closes it next).
    if (!r->cancel.isCancelled()) closeSocket(r, true);
  }

  static QCoro::Task<void> loop(std::shared_ptr<Core> self, std::shared_ptr<Run> r) {
    auto backoff = platform::Backoff::doubling(self->settings.initialBackoff, self->settings.maximumBackoff);
    while (!r->cancel.isCancelled()) {
      auto a = attempt(self, r, backoff);
      co_await std::move(a);
      if (r->cancel.isCancelled()) break;
      r->confirmed = false;
      r->sentTopics.clear();
      self->stats.connected = false;
      const Snapshot listening = self->snapshot();
      for (const auto& s : *listening) {
        if (r->cancel.isCancelled()) break;
        s->confirmed = false;
        if (s->active && s->sink.onDisconnected)
          guarded([&] { s->sink.onDisconnected(); }, "disconnected marker of an event stream");
      }
      if (r->cancel.isCancelled()) break;
      auto wait = self->timers->wait(backoff.next(), r->cancel.token());
      const bool waited = co_await std::move(wait);
      if (!waited) break;
    }
  }
};

EventSocketFactory defaultEventSocketFactory(platform::TimerService& timers) {
  return [&timers](QUrl url, platform::CancelToken cancel) -> QCoro::Task<std::unique_ptr<WebSocketConnection>> {
    platform::WebSocketOptions options;
    options.timers = &timers;
    options.cancel = std::move(cancel);
    return platform::connectWebSocket(std::move(url), std::move(options));
  };
}

EventHub::EventHub(EventHubSettings settings) : core_(std::make_shared<Core>()) {
  core_->timers = settings.timers ? settings.timers : &platform::systemTimers();
  if (!settings.socketFactory) settings.socketFactory = defaultEventSocketFactory(*core_->timers);
  core_->settings = std::move(settings);
}

EventHub::~EventHub() {
  for (auto& [id, s] : core_->sinks) s->active = false;
  core_->sinks.clear();
  core_->sinksChanged();
  core_->stop();
}

platform::Subscription EventHub::subscribe(EventSink sink) {
  const std::uint64_t id = core_->nextId++;
  auto entry = std::make_shared<SinkEntry>(SinkEntry{std::move(sink)});
  core_->sinks.emplace(id, entry);
  core_->sinksChanged();
  core_->added(entry);
  std::weak_ptr<Core> weak = core_;
  return platform::Subscription([weak, id] {
    auto core = weak.lock();
    if (!core) return;
    auto it = core->sinks.find(id);
    if (it == core->sinks.end()) return;
    it->second->active = false;
    core->sinks.erase(it);
    core->sinksChanged();
    core->removed();
  });
}

EventHub::Stats EventHub::stats() const {
  Stats s = core_->stats;
  s.sinks = static_cast<int>(core_->sinks.size());
  return s;
}

platform::Subscription openTopicEventStream(EventHub& hub, const QString& topic, const QString& typePrefix,
                                            std::function<void(const StreamItem<TopicEvent>&)> onItem) {
  return openEventStream<TopicEvent>(
      hub, QStringList{topic},
      [typePrefix](const QJsonObject& frame) { return topicEventOfEventFrame(frame, typePrefix); }, std::move(onItem));
}

}  // namespace tarn::core
