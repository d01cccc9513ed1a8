// Two engines in one process, connected over loopback with test sources: offer / answer,
// audio flowing, directions, DTMF, statistics and rollback at the engine level.

#include "app/platform/media/media_engine.h"
#include "app/platform/async/clock.h"
#include "app/platform/media/peer_connection.h"

#include "tests/support/qt_test_support.h"
#include "tests/support/tone_share.h"

#include <gtest/gtest.h>

#include <QtCore/QDebug>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gst/gst.h>

using namespace tarn::platform::media;
using tarn::test::runTask;
using tarn::test::toneShare;
using tarn::test::waitUntil;

namespace {

EngineOptions testOptions(double hz = 440, bool tap = false) {
  EngineOptions o;
  o.sources = EngineOptions::Sources::test;
  o.testToneHz = hz;
  o.playbackTap = tap;
  o.localAddresses = {QStringLiteral("127.0.0.1")};
  return o;
}

QCoro::Task<QString> gatheredLocal(PeerConnection& pc) {
  co_await tarn::platform::systemTimers().wait(std::chrono::milliseconds(0));
  for (int i = 0; i < 100 && pc.iceGatheringState() != IceGatheringState::complete; ++i)
    co_await tarn::platform::systemTimers().wait(std::chrono::milliseconds(20));
  co_return pc.descriptions().localDescription()->sdp;
}

// A's offer, set as its local description, with the candidates gathered.
QCoro::Task<QString> localOffer(PeerConnection& a) {
  auto offer = co_await a.descriptions().createOffer();
  co_await a.descriptions().setLocalDescription(offer);
  co_return co_await gatheredLocal(a);
}

// B answers A's offer and A takes the answer.
QCoro::Task<void> answerOffer(PeerConnection& a, PeerConnection& b, QString offerText) {
  // Named descriptions: GCC 12 destroys braced temporaries in a co_await twice.
  const RtcSessionDescription remoteOffer{SdpType::offer, offerText};
  co_await b.descriptions().setRemoteDescription(remoteOffer);
  auto answer = co_await b.descriptions().createAnswer();
  co_await b.descriptions().setLocalDescription(answer);
  const QString answerText = co_await gatheredLocal(b);
  if (qEnvironmentVariableIsSet("TARN_DUMP_STATS")) qDebug().noquote() << offerText << answerText;
  const RtcSessionDescription remoteAnswer{SdpType::answer, answerText};
  co_await a.descriptions().setRemoteDescription(remoteAnswer);
}

QCoro::Task<void> negotiate(PeerConnection& a, PeerConnection& b) {
  const QString offerText = co_await localOffer(a);
  co_await answerOffer(a, b, offerText);
}

struct Pair {
  MediaEngine ea{testOptions(440)};
  MediaEngine eb{testOptions(1000, true)};
  MediaStream ma = ea.getUserMedia(AudioConstraints{}, std::nullopt);
  MediaStream mb = eb.getUserMedia(AudioConstraints{}, std::nullopt);
  std::unique_ptr<PeerConnection> a = ea.createPeerConnection({});
  std::unique_ptr<PeerConnection> b = eb.createPeerConnection({});
  Pair() {
    a->addTrack(ma.tracks.first(), ma.id);
    b->addTrack(mb.tracks.first(), mb.id);
  }
};

qint64 inboundPackets(PeerConnection& pc) {
  auto report = runTask(pc.getStats());
  static int dumps = 0;
  if (qEnvironmentVariableIsSet("TARN_DUMP_STATS") && dumps++ < 1)
    for (const auto& e : report) qDebug().noquote() << e.type << e.id << e.values;
  for (const auto& e : report)
    if (e.type == u"inbound-rtp" && e.values.value("kind").toString() == u"audio")
      return e.values.value("packetsReceived").toLongLong();
  return 0;
}

}  // namespace

TEST(MediaEngine, AudioFlowsBetweenTwoConnectionsOverLoopback) {
  Pair p;
  runTask(negotiate(*p.a, *p.b), std::chrono::seconds(10));
  ASSERT_TRUE(waitUntil(
      [&] {
        return p.a->connectionState() == PeerConnectionState::connected &&
               p.b->connectionState() == PeerConnectionState::connected;
      },
      std::chrono::seconds(5)));
  ASSERT_TRUE(waitUntil([&] { return inboundPackets(*p.b) > 30; }, std::chrono::seconds(5)));
  p.eb.takePlaybackSamples();
  // Half a second of what B plays (48 kHz mono S16), however long a busy machine takes for it.
  QByteArray pcm;
  ASSERT_TRUE(tarn::test::waitFor(
      QStringLiteral("half a second of B's playback"),
      [&] {
        pcm += p.eb.takePlaybackSamples();
        return pcm.size() >= 48000;
      },
      std::chrono::seconds(10)));
  // A sends 440 Hz; B hears it and not its own 1000 Hz.
  EXPECT_GT(toneShare(pcm, 440), 0.5);
  EXPECT_LT(toneShare(pcm, 1000), 0.05);
  auto report = runTask(p.b->getStats());
  for (const auto& e : report) qDebug().noquote() << e.type << e.id << e.values;
}

// A sender encodes on the capture's thread, and webrtcbin holds a new sender's pad until a
// negotiation: the capture keeps running while the offer waits (its meter, the other calls it
// feeds), and the sender sends once answered.
TEST(MediaEngine, AnUnansweredOfferLeavesTheCaptureRunning) {
  Pair p;
  auto captured = std::make_shared<std::atomic<int>>(0);
  GstPad* teeIn = gst_element_get_static_pad(p.ma.tracks.first()->tee(), "sink");
  gst_pad_add_probe(
      teeIn, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer data) {
        (*static_cast<std::shared_ptr<std::atomic<int>>*>(data))->fetch_add(1);
        return GST_PAD_PROBE_OK;
      },
      new std::shared_ptr<std::atomic<int>>(captured),
      [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<int>>*>(data); });
  gst_object_unref(teeIn);

  const QString offerText = runTask(localOffer(*p.a));
  const int before = captured->load();
  // A second of 21 ms buffers, however long a busy machine takes for it.
  EXPECT_TRUE(waitUntil([&] { return captured->load() >= before + 48; }, std::chrono::seconds(10)))
      << "the capture stopped at the unanswered sender after " << captured->load() - before << " buffers";

  runTask(answerOffer(*p.a, *p.b, offerText));
  EXPECT_TRUE(waitUntil([&] { return inboundPackets(*p.b) > 30; }, std::chrono::seconds(10)));
  const int answered = captured->load();
  EXPECT_TRUE(waitUntil([&] { return captured->load() >= answered + 48; }, std::chrono::seconds(10)));
}

namespace {
GstElement* findByFactory(GstElement* bin, const char* factory) {
  GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
  GValue item = G_VALUE_INIT;
  GstElement* found = nullptr;
  while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
    auto* e = GST_ELEMENT(g_value_get_object(&item));
    if (g_strcmp0(GST_OBJECT_NAME(gst_element_get_factory(e)), factory) == 0) found = e;
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  return found;
}
}  // namespace

TEST(MediaEngine, CaptureConstraintsChooseTheAudioProcessing) {
  EngineOptions o = testOptions();
  o.processTestSources = true;
  MediaEngine engine(o);
  AudioConstraints c;
  c.noiseSuppression = false;
  MediaStream mic = engine.getUserMedia(c, std::nullopt);
  GstElement* dsp = findByFactory(engine.pipeline(), "webrtcdsp");
  ASSERT_NE(dsp, nullptr);
  gboolean echo = FALSE, noise = TRUE, gain = FALSE;
  g_object_get(dsp, "echo-cancel", &echo, "noise-suppression", &noise, "gain-control", &gain, nullptr);
  EXPECT_TRUE(echo);  // the playback has its echo probe
  EXPECT_FALSE(noise);
  EXPECT_TRUE(gain);
  EXPECT_TRUE(waitUntil([&] { return mic.audioTracks().first()->level() > 0.01; }, std::chrono::seconds(3)));

  MediaEngine plain(o);
  AudioConstraints none{false, false, false, 1, {}};
  plain.getUserMedia(none, std::nullopt);
  EXPECT_EQ(findByFactory(plain.pipeline(), "webrtcdsp"), nullptr);
}

namespace {
// A TCP listener standing in for a TURN server: counts connections and keeps the first bytes.
struct TurnListener {
  TurnListener() {
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server.nextPendingConnection()) {
        ++connections;
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { firstBytes += s->readAll(); });
      }
    });
    server.listen(QHostAddress::LocalHost);
  }
  QString url(const char* scheme, const char* query) const {
    return QStringLiteral("%1:127.0.0.1:%2%3").arg(scheme).arg(server.serverPort()).arg(query);
  }
  QTcpServer server;
  int connections = 0;
  QByteArray firstBytes;
};
}  // namespace

// The ICE agent's "TLS" for TURN is a fixed fake handshake with no certificate check, after
// which TURN and the relayed media flow in the clear: turns: servers are refused, never reached.
TEST(MediaEngine, TurnOverTlsIsRefusedAndNeverContacted) {
  struct Case {
    const char* scheme;
    const char* query;
    bool used;
  } cases[] = {{"turn", "?transport=tcp", true}, {"turns", "?transport=tcp", false}, {"turns", "", false}};
  for (const auto& c : cases) {
    TurnListener listener;
    const QString url = listener.url(c.scheme, c.query);
    MediaEngine engine(testOptions());
    MediaStream mic = engine.getUserMedia(AudioConstraints{}, std::nullopt);
    RtcConfiguration config;
    config.iceServers = {IceServer{{url}, QStringLiteral("1700000000:alice"), QStringLiteral("not-a-real-secret")}};
    std::unique_ptr<PeerConnection> pc = engine.createPeerConnection(config);
    pc->addTrack(mic.tracks.first(), mic.id);
    runTask([&]() -> QCoro::Task<void> {
      auto offer = co_await pc->descriptions().createOffer();
      co_await pc->descriptions().setLocalDescription(offer);
    }());
    if (c.used) {
      EXPECT_TRUE(waitUntil([&] { return listener.connections > 0; }, std::chrono::seconds(5))) << url.toStdString();
      EXPECT_TRUE(pc->refusedIceServers().isEmpty());
      continue;
    }
    ASSERT_EQ(pc->refusedIceServers().size(), 1) << url.toStdString();
    EXPECT_EQ(pc->refusedIceServers().first().url, url);
    EXPECT_TRUE(pc->refusedIceServers().first().reason.contains("TLS"));
    // Gathering ends without the server; it was never connected to.
    ASSERT_TRUE(
        waitUntil([&] { return pc->iceGatheringState() == IceGatheringState::complete; }, std::chrono::seconds(10)));
    EXPECT_EQ(listener.connections, 0) << url.toStdString() << " sent: " << listener.firstBytes.toHex().toStdString();
  }
}
