// A burst of 10,000 event frames pushed over one WebSocket by a server on its own thread, read
// by the account's shared events socket (EventHub + a topic stream that decodes every event)
// and, side by side, by a bare QWebSocket that reads each frame as any reader of this stream must
// (parses it, tells an event from the other frames, reads its type and data). Each read is
// timed with the longest stall of the event loop (the largest gap between the ticks of a 1 ms
// timer while the burst is read). The two read in turn; the medians, their spread, the time
// ratio hub / bare of each pair and the goal (within 10 %) are printed at the end.
#include "app/core/realtime/event_hub.h"
#include "bench/ratio_reporter.h"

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

// One read of the burst: its time and the loop's longest stall.
struct Sample {
  double seconds = 0;
  double stallMs = 0;
  bool ordered = true;
};

Sample readWithHub(const QString& base) {
  tarn::core::EventHubSettings settings;
  settings.baseUrl = [base] { return base; };
  settings.token = [](tarn::platform::CancelToken) -> QCoro::Task<std::optional<QString>> {
    co_return QStringLiteral("bench");
  };
  tarn::core::EventHub hub(std::move(settings));
  int events = 0;
  int lastSeq = -1;
  Sample out;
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
                                           out.ordered = out.ordered && seq == lastSeq + 1;
                                           lastSeq = seq;
                                           if (++events == kEvents) loop.quit();
                                         }
                                       });
  loop.exec();
  out.seconds = clock.nsecsElapsed() / 1e9;
  out.stallMs = meter->worstMs();
  return out;
}

Sample readBare(const QUrl& url) {
  QWebSocket socket;
  int events = 0;
  int lastSeq = -1;
  Sample out;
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
    // What any reader of this stream must do: parse the frame, tell an event from the other
    // frames, and read its type and data.
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    if (frame.value(QLatin1String("op")).toString() != u"event") return;
    const QJsonObject event = frame.value(QLatin1String("event")).toObject();
    const QString type = event.value(QLatin1String("type")).toString();
    if (!type.startsWith(u"chat.")) return;
    const int seq = event.value(QLatin1String("data")).toObject().value(QLatin1String("seq")).toInt();
    out.ordered = out.ordered && seq == lastSeq + 1;
    lastSeq = seq;
    if (++events == kEvents) loop.quit();
  });
  socket.open(url);
  loop.exec();
  out.seconds = clock.nsecsElapsed() / 1e9;
  out.stallMs = meter->worstMs();
  return out;
}

std::vector<Sample> gHub, gBare;

// Each iteration reads the burst once with each reader, in turn first, so that a busy
// stretch of the machine falls on both.
void BM_HubAndBareInTurn(benchmark::State& state) {
  const quint16 port = serverThread().port.load();
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
  const QUrl url(QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(port));
  int i = 0;
  for (auto _ : state) {
    Sample hub, bare;
    if (i++ % 2 == 0) {
      hub = readWithHub(base);
      bare = readBare(url);
    } else {
      bare = readBare(url);
      hub = readWithHub(base);
    }
    if (!hub.ordered || !bare.ordered) {
      state.SkipWithError("events out of order");
      break;
    }
    gHub.push_back(hub);
    gBare.push_back(bare);
  }
}

BENCHMARK(BM_HubAndBareInTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gHub.empty() || gHub.size() != gBare.size()) return 1;
  std::vector<double> hubMs, bareMs, ratios, hubStall, bareStall;
  for (size_t i = 0; i < gHub.size(); ++i) {
    hubMs.push_back(gHub[i].seconds * 1e3);
    bareMs.push_back(gBare[i].seconds * 1e3);
    ratios.push_back(gHub[i].seconds / gBare[i].seconds);
    hubStall.push_back(gHub[i].stallMs);
    bareStall.push_back(gBare[i].stallMs);
  }
  using tarn::bench::RatioReporter;
  std::printf("%d events, read in turn by each side; median (lowest–highest, n)\n", kEvents);
  std::printf("  time ms: hub %s, bare %s\n", RatioReporter::spreadText(hubMs, "%.1f").c_str(),
              RatioReporter::spreadText(bareMs, "%.1f").c_str());
  std::printf("  longest event-loop stall ms: hub %s, bare %s\n", RatioReporter::spreadText(hubStall, "%.1f").c_str(),
              RatioReporter::spreadText(bareStall, "%.1f").c_str());
  std::printf("  time ratio hub / bare, per pair: %s\n", RatioReporter::spreadText(ratios, "%.3f").c_str());
  tarn::bench::printGoal("hub / bare", 1.10, tarn::bench::medianOf(ratios) <= 1.10);
  return 0;
}
