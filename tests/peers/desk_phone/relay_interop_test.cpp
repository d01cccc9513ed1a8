// Exchanges of plain phones with the call engine through the relay (Kamailio with rtpengine
// bridging WebRTC and plain RTP), each as the RFCs have it: early media in a 183 that the 200
// repeats (RFC 3261 13.2.1, RFC 3960; SIPp signals, the test's own port is its media), a blind
// transfer (RFC 5589, baresip phones) and an attended one (RFC 3891, SIPp: baresip 1.0 garbles
// the Replaces of a Refer-To), and an offer only in a codec the engine has not got (RFC 3264 6). Tones are measured
// both ways wherever the call carries audio.
#include "app/call/public/audio_playback.h"
#include "tests/call/audio/pulse_sinks.h"
#include "tests/peers/call_engine/engine_line.h"
#include "tests/peers/desk_phone/desk_phone_peers.h"
#include "tests/peers/sip_calls/call_peers.h"
#include "tests/support/tone_share.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtNetwork/QUdpSocket>

#include <cmath>

#include <iostream>

using namespace tarn::call;
using namespace std::chrono_literals;
using tarn::test::DeskPhone;
using tarn::test::Line;
using tarn::test::RelayProxy;
using tarn::test::RtpEngineProcess;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

constexpr double kEngineTone = 440;
constexpr double kPhoneTone = 1000;
constexpr double kTargetTone = 1500;

// A task left to run while the test drives the peers: its value or its failure once it ends.
template <typename T>
std::shared_ptr<tarn::test::TaskOutcome<T>> launch(QCoro::Task<T> task) {
  auto r = std::make_shared<tarn::test::TaskOutcome<T>>();
  [](QCoro::Task<T> t, std::shared_ptr<tarn::test::TaskOutcome<T>> out) -> QCoro::Task<void> {
    try {
      out->result = co_await std::move(t);
    } catch (...) {
      out->error = std::current_exception();
    }
    out->done = true;
  }(std::move(task), r);
  return r;
}

// G.711 mu-law, as a plain phone speaks it.
quint8 muLaw(qint16 sample) {
  constexpr int kBias = 0x84, kClip = 32635;
  int s = sample;
  const int sign = s < 0 ? 0x80 : 0;
  if (sign) s = -s;
  s = std::min(s, kClip) + kBias;
  int exponent = 7;
  for (int mask = 0x4000; !(s & mask) && exponent > 0; mask >>= 1) --exponent;
  const int mantissa = (s >> (exponent + 3)) & 0x0F;
  return quint8(~(sign | (exponent << 4) | mantissa));
}

// The media of a phone that SIPp signals for: PCMU on one loopback port, its tone sent every
// 20 ms to the relay once the relay forwards the engine's audio, and what the relay sends kept
// as 8 kHz samples. Packets from anyone else are counted and dropped, as a phone drops a stream
// it did not negotiate: on a busy machine another test's relay may still be sending to a port
// number the system has since handed to this one.
class PlainRtpPeer {
 public:
  PlainRtpPeer(double hz, const RtpEngineProcess& relay) : hz_(hz), relay_(relay) {
    socket_.bind(QHostAddress::LocalHost, 0);
    QObject::connect(&socket_, &QUdpSocket::readyRead, [this] { read(); });
    // Pacing of the packets sent, not a wait: 20 ms of audio each.
    pace_.setInterval(20);
    QObject::connect(&pace_, &QTimer::timeout, [this] { send(); });
  }
  quint16 port() const { return socket_.localPort(); }
  // The tone within a few half-second windows of what arrives.
  bool hears(double hz) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      const qsizetype from = heard_.size();
      if (!waitUntil([&] { return heard_.size() >= from + 8000; }, 3s)) return false;  // 0.5 s of samples
      const double share = tarn::test::toneShare(heard_.mid(from, 8000), hz, 8000);
      qInfo("the plain phone hears %.0f Hz: share %.3f", hz, share);
      if (share > 0.4) return true;
    }
    return false;
  }
  ~PlainRtpPeer() {
    if (foreign_ > 0) qInfo("the plain phone dropped %d packets not from its relay", foreign_);
  }

 private:
  void read() {
    while (socket_.hasPendingDatagrams()) {
      QHostAddress from;
      quint16 fromPort = 0;
      QByteArray packet(int(socket_.pendingDatagramSize()), Qt::Uninitialized);
      socket_.readDatagram(packet.data(), packet.size(), &from, &fromPort);
      if (packet.size() < 12 || (quint8(packet[0]) >> 6) != 2 || (quint8(packet[1]) & 0x7F) != 0) continue;
      if (!from.isLoopback() || !relay_.ownsMediaPort(fromPort)) {
        ++foreign_;
        continue;
      }
      if (!pace_.isActive()) {
        peer_ = from;
        peerPort_ = fromPort;
        pace_.start();
      }
      const int header = 12 + 4 * (quint8(packet[0]) & 0x0F);
      for (qsizetype i = header; i < packet.size(); ++i) {
        const qint16 sample = mulawToLinear(quint8(packet[i]));
        heard_.append(reinterpret_cast<const char*>(&sample), 2);
      }
    }
  }
  void send() {
    QByteArray packet(12 + 160, Qt::Uninitialized);
    packet[0] = char(0x80);
    packet[1] = 0;
    qToBigEndian<quint16>(seq_++, packet.data() + 2);
    qToBigEndian<quint32>(timestamp_, packet.data() + 4);
    qToBigEndian<quint32>(0x5eed1e55, packet.data() + 8);
    for (int i = 0; i < 160; ++i)
      packet[12 + i] = char(muLaw(qint16(12000 * std::sin(2 * M_PI * hz_ * double(timestamp_ + i) / 8000))));
    timestamp_ += 160;
    socket_.writeDatagram(packet, peer_, peerPort_);
  }

  double hz_;
  const RtpEngineProcess& relay_;
  int foreign_ = 0;
  QUdpSocket socket_;
  QTimer pace_;
  QHostAddress peer_;
  quint16 peerPort_ = 0;
  quint16 seq_ = 0;
  quint32 timestamp_ = 0;
  QByteArray heard_;
};

QString fingerprint(const QString& sdp) {
  static const QRegularExpression re(QStringLiteral("^a=fingerprint:([^\\r\\n]+)"),
                                     QRegularExpression::MultilineOption);
  return re.match(sdp).captured(1).trimmed();
}

class PhonesBehindRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sinks.ready()) << sinks.why();
    ASSERT_TRUE(rtpengine.isRunning()) << rtpengine.error().toStdString();
    proxy = std::make_unique<RelayProxy>(rtpengine.ngPort());
    ASSERT_TRUE(proxy->isRunning()) << proxy->error().toStdString();
    engine = std::make_unique<Line>(*proxy, QStringLiteral("1001"), kEngineTone);
    ASSERT_TRUE(engine->start()) << proxy->log().right(4000).toStdString();
  }
  void TearDown() override {
    if (HasFailure()) {
      std::cerr << "--- kamailio\n" << proxy->log().right(6000).toStdString() << std::endl;
      std::cerr << "--- rtpengine\n" << rtpengine.log().right(6000).toStdString() << std::endl;
      for (const auto& phone : phones)
        std::cerr << "--- baresip\n" << phone->log().right(6000).toStdString() << std::endl;
    }
    phones.clear();
    engine.reset();
    proxy.reset();
  }

  // A registered phone with `user`, sending `tone`.
  DeskPhone* addPhone(const QString& user, double tone, const QStringList& codecs = {}) {
    DeskPhone::Options o{user, proxy->password(), proxy->udpPort(), tone};
    o.codecs = codecs;
    phones.push_back(std::make_unique<DeskPhone>(o));
    DeskPhone* phone = phones.back().get();
    EXPECT_TRUE(phone->isRunning()) << phone->error().toStdString();
    EXPECT_TRUE(phone->registered()) << phone->log().right(4000).toStdString();
    return phone->isRunning() ? phone : nullptr;
  }

  bool bothHear(const QString& id, DeskPhone& phone) {
    const bool engineHears = waitUntil([&] { return engine->hears(id, kPhoneTone); }, 8s);
    const bool phoneHears = waitUntil([&] { return phone.hears(kEngineTone); }, 8s);
    EXPECT_TRUE(engineHears) << "the engine does not hear the phone";
    EXPECT_TRUE(phoneHears) << "the phone does not hear the engine";
    return engineHears && phoneHears;
  }

  // The engine calls `phone` and it answers; both hear each other.
  QString activeCallWith(DeskPhone& phone, const QString& number) {
    const qsizetype seen = phone.events().size();
    const QString id = runTask(engine->engine.call(number), 15s);
    EXPECT_GE(phone.waitForEvent(QStringLiteral("CALL_INCOMING"), seen), 0);
    EXPECT_TRUE(phone.command(QStringLiteral("accept")));
    EXPECT_TRUE(engine->reaches(id, CallState::active, 15s)) << proxy->log().right(4000).toStdString();
    return id;
  }

  tarn::test::PulseSinks sinks;
  RtpEngineProcess rtpengine;
  std::unique_ptr<RelayProxy> proxy;
  std::unique_ptr<Line> engine;
  std::vector<std::unique_ptr<DeskPhone>> phones;
};

// The phone (SIPp, its media the test's own PCMU port) answers 183 with its SDP and sends its
// tone, then 200 with the same SDP: the engine plays the early audio, and the 200 confirms the
// media session of the 183 (one DTLS association, no second handshake).
TEST_F(PhonesBehindRelay, EarlyMediaOfA183PlaysAndThe200KeepsItsSession) {
  PlainRtpPeer media(kPhoneTone, rtpengine);
  // A feature code: the relay sends it to SIPp's port, through rtpengine.
  tarn::test::SippProcess sipp(
      QStringLiteral("uas_relay_early_media.xml"), proxy->sippPort(), {}, {},
      {QStringLiteral("-aa"), QStringLiteral("-key"), QStringLiteral("rtp_port"), QString::number(media.port())});
  ASSERT_TRUE(sipp.started());
  const QString id = runTask(engine->engine.call(QStringLiteral("*77")), 15s);
  ASSERT_TRUE(waitUntil([&] { return engine->info(id) && engine->info(id)->earlyMedia; }, 10s))
      << sipp.log().toStdString();
  EXPECT_TRUE(engine->hears(id, kPhoneTone)) << "the early media is not played";
  EXPECT_TRUE(media.hears(kEngineTone)) << "the far end does not hear the engine in early media";
  EXPECT_NE(engine->info(id)->state, CallState::active) << "measured after the 200, not in early media";
  auto* session = engine->engine.mediaSession(id);
  ASSERT_TRUE(session);
  const auto early = session->peerConnection()->descriptions().remoteDescription();
  ASSERT_TRUE(early);

  ASSERT_TRUE(engine->reaches(id, CallState::active, 15s)) << sipp.log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return engine->hears(id, kPhoneTone); }, 8s)) << "the engine does not hear the phone";
  EXPECT_TRUE(media.hears(kEngineTone)) << "the phone does not hear the engine";
  const auto confirmed = engine->engine.mediaSession(id)->peerConnection()->descriptions().remoteDescription();
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(fingerprint(confirmed->sdp), fingerprint(early->sdp));
  EXPECT_FALSE(rtpengine.log().contains(QStringLiteral("DTLS error"))) << rtpengine.log().right(4000).toStdString();

  runTask(engine->engine.hangUp(id), 10s);
  EXPECT_TRUE(sipp.succeeded(15s)) << sipp.log().toStdString();
}

// A blind transfer: REFER, 202, NOTIFY 100, NOTIFY 200 with the subscription terminated; the
// engine then ends its own dialog (RFC 5589 6.1) and the phone talks with the target. A target
// that cannot be reached leaves the call with the engine, taken back off hold.
TEST_F(PhonesBehindRelay, ABlindTransferEndsOurDialogAndAFailedOneTakesTheCallBack) {
  DeskPhone* phone = addPhone(QStringLiteral("2001"), kPhoneTone);
  DeskPhone* target = addPhone(QStringLiteral("2002"), kTargetTone);
  ASSERT_TRUE(phone && target);
  const QString id = activeCallWith(*phone, QStringLiteral("2001"));
  ASSERT_TRUE(bothHear(id, *phone));

  // Nobody is registered as 2999: the phone's call to it fails and its NOTIFY says so.
  runTask(engine->engine.setHold(id, true), 15s);
  auto failing = launch(engine->engine.transfers().transfer(id, QStringLiteral("2999")));
  ASSERT_TRUE(waitUntil([&] { return failing->done; }, 20s));
  ASSERT_TRUE(failing->error) << "a transfer to nobody was reported done";
  try {
    std::rethrow_exception(failing->error);
  } catch (const SipEngineException& e) {
    EXPECT_EQ(e.kind(), SipEngineErrorKind::transferFailed);
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("404"))) << e.what();
  }
  ASSERT_TRUE(engine->reaches(id, CallState::active, 10s)) << "the call was not taken back off hold";
  EXPECT_TRUE(waitUntil([&] { return engine->hears(id, kPhoneTone); }, 8s));
  EXPECT_TRUE(engine->sendsAgain(id)) << "the engine does not send after the transfer failed";

  runTask(engine->engine.setHold(id, true), 15s);
  const qsizetype seen = target->events().size();
  auto transferring = launch(engine->engine.transfers().transfer(id, QStringLiteral("2002")));
  ASSERT_GE(target->waitForEvent(QStringLiteral("CALL_INCOMING"), seen), 0) << phone->log().right(4000).toStdString();
  ASSERT_TRUE(target->command(QStringLiteral("accept")));
  ASSERT_TRUE(waitUntil([&] { return transferring->done; }, 20s));
  EXPECT_FALSE(transferring->error);
  EXPECT_EQ(transferring->result, TransferOutcome::done);
  EXPECT_EQ(engine->endOf(id), CallEndReason::localHangup) << "the engine's own call stayed up";
  EXPECT_TRUE(waitUntil([&] { return engine->engine.currentCalls().isEmpty(); }, 5s));
  // The target hears the transferred phone (whose own ears tell nothing after a hold).
  EXPECT_TRUE(waitUntil([&] { return target->hears(kPhoneTone); }, 8s)) << "the target does not hear the phone";
}

// An attended transfer to a plain phone (SIPp, its twin making its call to the target; both
// media the test's own ports): the engine talks with the phone and with a second line, then
// refers the phone there with Replaces naming that second call (RFC 3891). The second line takes
// the phone's call in its place, and the engine ends both of its own.
TEST_F(PhonesBehindRelay, AnAttendedTransferHandsThePhoneToTheCallItReplaces) {
  PlainRtpPeer phoneMedia(kPhoneTone, rtpengine), joinedMedia(kPhoneTone, rtpengine);
  Line target(*proxy, QStringLiteral("1002"), kTargetTone);
  ASSERT_TRUE(target.start());
  const QString twin = QStringLiteral("127.0.0.1:%1").arg(tarn::test::freeTcpPort());
  // The twin listens for the transferee's commands, so it starts first.
  tarn::test::SippProcess joining(QStringLiteral("uac_relay_transfer_target.xml"), tarn::test::freeUdpPort(),
                                  QStringLiteral("127.0.0.1:%1").arg(proxy->udpPort()), {},
                                  {QStringLiteral("-3pcc"), twin, QStringLiteral("-aa"), QStringLiteral("-key"),
                                   QStringLiteral("rtp_port"), QString::number(joinedMedia.port())});
  tarn::test::SippProcess phone(QStringLiteral("uas_relay_transferee.xml"), proxy->sippPort(), {}, {},
                                {QStringLiteral("-3pcc"), twin, QStringLiteral("-aa"), QStringLiteral("-key"),
                                 QStringLiteral("rtp_port"), QString::number(phoneMedia.port())});
  ASSERT_TRUE(joining.started() && phone.started());

  const QString first = runTask(engine->engine.call(QStringLiteral("*79")), 15s);
  ASSERT_TRUE(engine->reaches(first, CallState::active, 15s)) << phone.log().toStdString();
  EXPECT_TRUE(engine->hears(first, kPhoneTone)) << "the engine does not hear the phone";
  EXPECT_TRUE(phoneMedia.hears(kEngineTone)) << "the phone does not hear the engine";
  const QString second = runTask(engine->engine.call(QStringLiteral("1002")), 15s);
  const QString consulted = target.waitForCall();
  ASSERT_FALSE(consulted.isEmpty());
  ASSERT_TRUE(target.reaches(consulted, CallState::incoming));
  runTask(target.engine.answer(consulted), 15s);
  ASSERT_TRUE(engine->reaches(second, CallState::active, 15s));
  EXPECT_TRUE(engine->hears(second, kTargetTone));
  EXPECT_TRUE(target.hears(consulted, kEngineTone));

  auto transferring = launch(engine->engine.transfers().attendedTransfer(first, second));
  ASSERT_TRUE(waitUntil([&] { return transferring->done; }, 20s)) << phone.log().toStdString();
  EXPECT_FALSE(transferring->error) << phone.log().toStdString() << joining.log().toStdString();
  EXPECT_EQ(transferring->result, TransferOutcome::done);
  EXPECT_TRUE(waitUntil([&] { return engine->engine.currentCalls().isEmpty(); }, 10s))
      << "the engine still holds a call after the transfer";
  const QString joined = target.waitForCall(2);
  ASSERT_FALSE(joined.isEmpty()) << joining.log().toStdString();
  ASSERT_TRUE(target.reaches(joined, CallState::active, 15s));
  EXPECT_TRUE(target.reaches(consulted, CallState::ended)) << "the replaced call is still up";
  EXPECT_TRUE(target.hears(joined, kPhoneTone)) << "the target does not hear the phone";
  EXPECT_TRUE(joinedMedia.hears(kTargetTone)) << "the phone does not hear the target";
  EXPECT_TRUE(phone.succeeded(15s)) << phone.log().toStdString();
  runTask(target.engine.hangUp(joined), 10s);
  EXPECT_TRUE(joining.succeeded(15s)) << joining.log().toStdString();
}

// The phone offers only CODEC2, which neither the engine nor the relay has; "8" before the
// number keeps the relay from offering a transcoding it cannot do. Answered, the call is refused
// with 488 and a Warning (RFC 3264 6), not taken with a codec nobody can play.
TEST_F(PhonesBehindRelay, AnOfferInACodecTheEngineHasNotGotIsRefused) {
  DeskPhone* phone = addPhone(QStringLiteral("2001"), kPhoneTone, {QStringLiteral("codec2.so")});
  ASSERT_TRUE(phone);
  ASSERT_TRUE(phone->command(QStringLiteral("dial"), QStringLiteral("sip:81001@example.test")));
  const QString id = engine->waitForCall();
  ASSERT_FALSE(id.isEmpty()) << proxy->log().right(4000).toStdString();
  ASSERT_TRUE(engine->reaches(id, CallState::incoming));
  runTask(engine->engine.answer(id), 15s);
  ASSERT_EQ(engine->endOf(id), CallEndReason::failed);
  EXPECT_EQ(engine->info(id)->sipCode, 488);
  EXPECT_EQ(engine->info(id)->rejectReason, QStringLiteral("incompatible_media"));
  EXPECT_GE(phone->waitForEvent(QStringLiteral("CALL_CLOSED")), 0) << phone->log().right(4000).toStdString();
  EXPECT_TRUE(waitUntil(
      [&] { return proxy->log().contains(QStringLiteral("INVITE answered 488 Not Acceptable Here; Warning: 305 ")); },
      5s))
      << proxy->log().right(4000).toStdString();
}

}  // namespace
