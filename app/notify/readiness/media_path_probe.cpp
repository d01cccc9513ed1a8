/*
 * Tests whether call media can connect by joining two local sessions to each other.
 * probeMediaPath() runs a pair with the given options and then, if that connected and a relay is
 * configured, a second pair restricted to the relay. connectPair() does the work for both and
 * turns any exception into false.
 */
#include "app/notify/readiness/media_path_probe.h"

#include "app/platform/async/handled_failure.h"
#include "app/platform/media/peer_connection.h"

#include <memory>

namespace tarn::notify {

namespace pm = platform::media;

namespace {

bool connected(const call::WebRtcMediaSession& s) {
  return s.peerConnection() && s.peerConnection()->connectionState() == pm::PeerConnectionState::connected;
}

// One offer and answer between two fresh sessions, then a wait for both to connect.
QCoro::Task<bool> connectPair(QList<call::IceServerConfig> servers, pm::EngineOptions engine,
                              platform::TimerService& timers, platform::Clock& clock, platform::Millis limit) {
  call::MediaSessionFactory factory(nullptr, engine, &timers, &clock);
  std::shared_ptr<call::WebRtcMediaSession> a, b;
  bool ok = false;
  try {
    auto first = factory.create(servers);
    a = co_await std::move(first);
    auto second = factory.create(servers);
    b = co_await std::move(second);
    // Starts before the offer, so the time spent negotiating uses up the limit too.
    const platform::Millis deadline = clock.monotonic() + limit;
    auto offering = a->createOffer();
    const QString offer = co_await std::move(offering);
    auto answering = b->answerOffer(offer);
    const QString answer = co_await std::move(answering);
    auto applying = a->applyAnswer(answer);
    co_await std::move(applying);
    // The connection is tested before the clock, so a pair that is up at the deadline still
    // counts. With a limit of 8000 ms and waits of 50 ms this makes about 160 rounds at most.
    while (!(ok = connected(*a) && connected(*b)) && clock.monotonic() < deadline) {
      auto waiting = timers.wait(platform::Millis(50));
      co_await std::move(waiting);
    }
  } catch (...) {
    platform::noteHandledFailure("readiness", "the media probe's sessions failed; no media path");
  }
  // Reached after a failure as well; b is null when creating it threw, and a is null when the
  // first creation did.
  if (a) a->close();
  if (b) b->close();
  co_return ok;
}

}  // namespace

bool hasRelay(const QList<call::IceServerConfig>& servers) {
  // "turns:" needs its own test because it does not begin with "turn:".
  for (const call::IceServerConfig& s : servers)
    for (const QString& url : s.urls)
      if (url.startsWith(u"turn:", Qt::CaseInsensitive) || url.startsWith(u"turns:", Qt::CaseInsensitive)) return true;
  return false;
}

pm::EngineOptions mediaPathProbeOptions() {
  pm::EngineOptions o;
  o.sources = pm::EngineOptions::Sources::test;
  return o;
}

QCoro::Task<bool> probeMediaPath(QList<call::IceServerConfig> servers, pm::EngineOptions engine,
                                 platform::TimerService& timers, platform::Clock& clock, platform::Millis limit) {
  // Takes copies of servers and engine, since both are needed again for the relayed pair.
  auto direct = connectPair(servers, engine, timers, clock, limit);
  const bool connects = co_await std::move(direct);
  // Without a relay the direct result is final; after a failed direct pair the relay is not tried.
  if (!connects || !hasRelay(servers)) co_return connects;
  // Only relayed candidates on both sides: the path runs through the account's relay or not at all.
  engine.iceTransportPolicy = QStringLiteral("relay");
  auto relayed = connectPair(std::move(servers), std::move(engine), timers, clock, limit);
  const bool through = co_await std::move(relayed);
  co_return through;
}

}  // namespace tarn::notify
