#pragma once
// Two call media sessions in one process with test tone sources on loopback (no sound card),
// and what one side hears: used by the media session tests and the TURN relay peer test.

#include "app/call/media/media_session.h"

#include "tests/support/qt_test_support.h"
#include "tests/support/tone_share.h"

#include <QtCore/QDebug>

#include <chrono>

namespace tarn::test {

// A test tone source of `hz`; `icePolicy` "relay" allows relay candidates only.
inline platform::media::EngineOptions toneSource(double hz, const QString& icePolicy = {}) {
  platform::media::EngineOptions o;
  o.sources = platform::media::EngineOptions::Sources::test;
  o.testToneHz = hz;
  o.playbackTap = true;
  o.localAddresses = {QStringLiteral("127.0.0.1")};
  o.iceTransportPolicy = icePolicy;
  return o;
}

// What one side hears over the next stretch of time.
inline QByteArray listen(call::WebRtcMediaSession& s, std::chrono::milliseconds d = std::chrono::milliseconds(400)) {
  s.engine()->takePlaybackSamples();
  spin(d);
  return s.engine()->takePlaybackSamples();
}

inline qint64 received(call::WebRtcMediaSession& s) { return runTask(s.stats()).packetsReceived; }

// The tone within a few windows: a loaded machine may glitch one of them.
// Waits up to `limit` for the tone: a relay, a phone or a capture moved to another device may start
// sending late on a machine running the whole suite. Only a failure waits that long.
inline bool hears(call::WebRtcMediaSession& s, double hz, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (int attempt = 0; attempt < 4 || std::chrono::steady_clock::now() < deadline; ++attempt) {
    const QByteArray pcm = listen(s);
    const double share = toneShare(pcm, hz);
    qInfo("heard %lld bytes, share of %.0f Hz %.3f", qlonglong(pcm.size()), hz, share);
    if (pcm.size() > 20000 && share > 0.4) return true;
  }
  return false;
}

struct SessionPair {
  explicit SessionPair(platform::media::EngineOptions optionsA = toneSource(440),
                       platform::media::EngineOptions optionsB = toneSource(1000),
                       QList<call::IceServerConfig> serversA = {}, QList<call::IceServerConfig> serversB = {})
      : fa{nullptr, std::move(optionsA)},
        fb{nullptr, std::move(optionsB)},
        a(runTask(fa.create(std::move(serversA)))),
        b(runTask(fb.create(std::move(serversB)))) {}

  // A offers, B answers, A applies the answer.
  void call(bool hold = false, bool restartIce = false) {
    const QString offer = runTask(a->createOffer(hold, restartIce));
    const QString answer = runTask(b->answerOffer(offer));
    runTask(a->applyAnswer(answer));
  }
  // ICE and DTLS of two debug builds beside the whole suite can take several seconds.
  bool connected(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return waitUntil(
        [&] {
          return a->peerConnection()->connectionState() == platform::media::PeerConnectionState::connected &&
                 b->peerConnection()->connectionState() == platform::media::PeerConnectionState::connected;
        },
        limit);
  }

  call::MediaSessionFactory fa, fb;
  std::shared_ptr<call::WebRtcMediaSession> a, b;
};

}  // namespace tarn::test
