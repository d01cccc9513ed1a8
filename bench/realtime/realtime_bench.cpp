// A burst of 10,000 event frames pushed over one WebSocket by a server on its own thread, read
// by the account's shared events socket (EventHub + a topic stream that decodes every event)
// and, side by side, by a bare QWebSocket that parses each frame and reads its event. Both report events per
// second and the longest stall of the event loop (the largest gap between the ticks of a 1 ms
// timer while the burst is read), and the ratios hub / bare are printed at the end.
#include "app/core/realtime/event_hub.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kEvents = 10000;

// Answers a subscribe frame with "subscribed" and the burst.
class BurstServer : public QObject {
 public:
  BurstServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QWebSocketServer::newConnection, this, [this] {
      while (QWebSocket* s = server_.nextPendingConnection()) {
        s->setParent(this);
        connect(s, &QWebSocket::textMessageReceived, s, [s](const QString& text) {
          if (!text.contains(QLatin1String("\"subscribe\""))) return;
          s->sendTextMessage(QStringLiteral(R"({"op":"subscribed","topics":["chat"]})"));
          for (int i = 0; i < kEvents; ++i)
            s->sendTextMessage(
                QStringLiteral(
                    R"({"op":"event","event":{"type":"chat.message_created","data":{"room":"r1","seq":%1}}})")
                    .arg(i));
        });
        connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }

 private:
  QWebSocketServer server_{QStringLiteral("bench"), QWebSocketServer::NonSecureMode};
};

struct ServerThread {
  ServerThread() {
    anchor.moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(
        &anchor,
        [this] {
          server = new BurstServer;
          port = server->port();
        },
        Qt::BlockingQueuedConnection);
  }
  ~ServerThread() {
    QMetaObject::invokeMethod(
        &anchor, [this] { delete server; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
  }
  QThread thread;
  QObject anchor;
  BurstServer* server = nullptr;
  std::atomic<quint16> port{0};
};

ServerThread& serverThread() {
  static ServerThread t;
  return t;
}

// The gap between ticks of a 1 ms timer: how long the loop was kept from other work.
struct StallMeter {
  StallMeter() {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const qint64 now = clock.nsecsElapsed();
      worst = std::max(worst, now - last);
      last = now;
    });
    clock.start();
    timer.start();
  }
  // Counts the stretch since the last tick too (a burst read in one go never lets it tick).
  double worstMs() const { return std::max(worst, clock.nsecsElapsed() - last) / 1e6; }
  QTimer timer;
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 worst = 0;
};

std::map<std::string, double> gRate;
std::map<std::string, double> gStall;

void report(benchmark::State& state, const char* name, double seconds, double stallMs) {
  state.counters["events_per_s"] = kEvents / seconds;
  state.counters["max_stall_ms"] = stallMs;
  gRate[name] = std::max(gRate[name], kEvents / seconds);
  gStall[name] = std::max(gStall[name], stallMs);
}

void BM_EventHub(benchmark::State& state) {
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(serverThread().port.load());
  for (auto _ : state) {
    tarn::core::EventHubSettings settings;
    settings.baseUrl = [base] { return base; };
    settings.token = [](tarn::platform::CancelToken) -> QCoro::Task<std::optional<QString>> {
      co_return QStringLiteral("bench");
    };
    tarn::core::EventHub hub(std::move(settings));
    int events = 0;
    int lastSeq = -1;
    bool ordered = true;
    QEventLoop loop;
    QElapsedTimer clock;
    std::optional<StallMeter> meter;
    tarn::platform::Subscription sub =
        tarn::core::openTopicEventStream(hub, QStringLiteral("chat"), QStringLiteral("chat."),
                                         [&](const tarn::core::StreamItem<tarn::core::TopicEvent>& item) {
                                           if (std::holds_alternative<tarn::core::StreamConnected>(item)) {
                                             clock.start();
                                             meter.emplace();
                                             return;
                                           }
                                           if (const auto* e = std::get_if<tarn::core::TopicEvent>(&item)) {
                                             const int seq = e->data.value(QLatin1String("seq")).toInt();
                                             ordered = ordered && seq == lastSeq + 1;
                                             lastSeq = seq;
                                             if (++events == kEvents) loop.quit();
                                           }
                                         });
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!ordered) state.SkipWithError("events out of order");
    report(state, "hub", seconds, meter->worstMs());
  }
}

void BM_BareQWebSocket(benchmark::State& state) {
  const QUrl url(QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(serverThread().port.load()));
  for (auto _ : state) {
    QWebSocket socket;
    int events = 0;
    int lastSeq = -1;
    bool ordered = true;
    QEventLoop loop;
    QElapsedTimer clock;
    std::optional<StallMeter> meter;
    QObject::connect(&socket, &QWebSocket::connected,
                     [&] { socket.sendTextMessage(QStringLiteral(R"({"op":"subscribe","topics":["chat"]})")); });
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& text) {
      if (!meter) {  // the "subscribed" frame
        clock.start();
        meter.emplace();
        return;
      }
      // The least any reader does: parse the frame and read the event.
      const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
      const int seq = frame.value(QLatin1String("event"))
                          .toObject()
                          .value(QLatin1String("data"))
                          .toObject()
                          .value(QLatin1String("seq"))
                          .toInt();
      ordered = ordered && seq == lastSeq + 1;
      lastSeq = seq;
      if (++events == kEvents) loop.quit();
    });
    socket.open(url);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!ordered) state.SkipWithError("events out of order");
    report(state, "bare", seconds, meter->worstMs());
  }
}

BENCHMARK(BM_EventHub)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_BareQWebSocket)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gRate.count("hub") && gRate.count("bare")) {
    std::printf("events per second, best run: hub %.0f, bare %.0f, ratio hub/bare %.2f\n", gRate["hub"], gRate["bare"],
                gRate["hub"] / gRate["bare"]);
    std::printf("longest event-loop stall, worst run: hub %.2f ms, bare %.2f ms\n", gStall["hub"], gStall["bare"]);
  }
  return 0;
}
