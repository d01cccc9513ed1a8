// The sweep of the namespace's 192.168.77.0/24 (253 hosts: one answers HTTP, one refuses, the
// rest are silent): DiscoveredPhonesNotifier::scan (16 workers, 600 ms, SIP OPTIONS beside)
// against a bare loop of plain non-blocking sockets, 16 in flight, 600 ms each, on the same
// hosts. Both sides wait on the network alike, so the figure is the process's CPU time per sweep
// (the wall time is beside it), the two repeated in turns.
#include "app/platform/async/detach.h"
#include "app/settings/deskphones/discovered_phones.h"
#include "bench/ratio_reporter.h"
#include "tests/settings/deskphones/lan_namespace.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

using namespace tarn::settings;
using namespace std::chrono_literals;

namespace {

QCoreApplication* app = nullptr;

double processCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Times one sweep as the CPU it took (every thread of the process), the wall time as a counter.
template <typename Sweep>
void timeByCpu(benchmark::State& state, Sweep&& sweep) {
  const double cpu = processCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  sweep();
  state.SetIterationTime(processCpuSeconds() - cpu);
  state.counters["wall_ms"] = double(wall.nsecsElapsed()) / 1e6;
}

void notifierSweep(benchmark::State& state) {
  if (!tarn::test::lanUnavailable().isEmpty()) {
    state.SkipWithError(tarn::test::lanUnavailable().toStdString().c_str());
    return;
  }
  for (auto _ : state) {
    DiscoveryInputs in;
    in.capabilities.mdns = false;
    in.capabilities.arp = false;
    in.tuning.sipGrace = 0ms;
    in.lanCheck = lanConnectionCheck;
    in.tools = std::make_shared<LanTools>();
    DiscoveredPhonesNotifier notifier(std::move(in));
    timeByCpu(state, [&] {
      // The loop ends when the sweep does: no timer of the bench's own wakes it meanwhile.
      QEventLoop loop;
      bool done = false;
      tarn::platform::detach([](DiscoveredPhonesNotifier& n, bool& d, QEventLoop& l) -> QCoro::Task<void> {
        co_await n.scan();
        d = true;
        l.quit();
      }(notifier, done, loop));
      if (!done) loop.exec();
    });
    state.counters["probed"] = notifier.state().probed;
    state.counters["found"] = notifier.state().items.size();
  }
}

// 16 plain connects in flight, each given 600 ms; a refusal within 300 ms tries 443.
int bareSweep(const std::vector<in_addr>& hosts) {
  struct Slot {
    int fd = -1;
    size_t host = 0;
    int port = 80;
    std::chrono::steady_clock::time_point started;
  };
  std::deque<size_t> queue;
  for (size_t i = 0; i < hosts.size(); ++i) queue.push_back(i);
  std::vector<Slot> inFlight;
  int answered = 0;
  auto open = [&](size_t host, int port) {
    Slot s{::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0), host, port, std::chrono::steady_clock::now()};
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr = hosts[host];
    ::connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return s;
  };
  while (!queue.empty() || !inFlight.empty()) {
    while (inFlight.size() < 16 && !queue.empty()) {
      inFlight.push_back(open(queue.front(), 80));
      queue.pop_front();
    }
    std::vector<pollfd> fds;
    for (const Slot& s : inFlight) fds.push_back({s.fd, POLLOUT, 0});
    ::poll(fds.data(), fds.size(), 50);
    const auto now = std::chrono::steady_clock::now();
    std::vector<Slot> next;
    for (size_t i = 0; i < inFlight.size(); ++i) {
      const Slot s = inFlight[i];
      const auto age = now - s.started;
      if (fds[i].revents) {
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
        ::close(s.fd);
        if (err == 0)
          ++answered;
        else if (s.port == 80 && age < 300ms)
          next.push_back(open(s.host, 443));
      } else if (age >= 600ms) {
        ::close(s.fd);
      } else {
        next.push_back(s);
      }
    }
    inFlight = std::move(next);
  }
  return answered;
}

void plainSockets(benchmark::State& state) {
  if (!tarn::test::lanUnavailable().isEmpty()) {
    state.SkipWithError(tarn::test::lanUnavailable().toStdString().c_str());
    return;
  }
  std::vector<in_addr> hosts;
  const std::optional<LanSubnet> subnet = buildLanSubnet({tarn::test::kOwnAddress});
  for (const QString& h : subnet->hosts) {
    in_addr a{};
    ::inet_pton(AF_INET, h.toLatin1().constData(), &a);
    hosts.push_back(a);
  }
  for (auto _ : state) timeByCpu(state, [&] { state.counters["answered"] = bareSweep(hosts); });
}

BENCHMARK(notifierSweep)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(plainSockets)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  app = &application;
  // One phone answering HTTP and one refusing on the private LAN.
  tarn::test::addPhoneAddress(QStringLiteral("192.168.77.20"));
  tarn::test::addPhoneAddress(QStringLiteral("192.168.77.21"));
  QTcpServer phone;
  phone.listen(QHostAddress(QStringLiteral("192.168.77.20")), 80);
  QObject::connect(&phone, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* c = phone.nextPendingConnection()) {
      QObject::connect(c, &QTcpSocket::readyRead, c, [c] {
        c->readAll();
        c->write("HTTP/1.1 200 OK\r\nServer: Yealink SIP-T46S 66.86.0.15\r\nContent-Length: 0\r\n\r\n");
        c->disconnectFromHost();
      });
    }
  });
  tarn::bench::initializeRepeated(&argc, argv);
  tarn::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (!reporter.printRatio("a /24 swept: notifier / plain sockets, CPU (ms)", "notifierSweep/iterations:1/manual_time",
                           "plainSockets/iterations:1/manual_time"))
    return 1;
  reporter.printGoalAtMost("notifierSweep/iterations:1/manual_time", "plainSockets/iterations:1/manual_time", 2.0,
                           "CPU notifier / plain sockets");
  benchmark::Shutdown();
  return 0;
}
