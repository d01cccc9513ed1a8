// Two call media sessions that may only use relay candidates, through a real coturn started on
// loopback with a TURN-REST secret made for this run (free ports, its own folder, stopped after).

#include "app/call/media/media_session.h"

#include "tests/call/media/session_pair.h"
#include "tests/support/free_ports.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMessageAuthenticationCode>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QUdpSocket>

using namespace tarn::call;
namespace pm = tarn::platform::media;
using tarn::test::hears;
using tarn::test::received;
using tarn::test::runTask;
using tarn::test::spin;
using tarn::test::toneSource;
using tarn::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// A STUN binding request (RFC 5389): type 1, no attributes, the magic cookie, a transaction id.
QByteArray stunBindingRequest() {
  QByteArray r = QByteArray::fromHex("000100002112a442");
  for (int i = 0; i < 3; ++i) {
    const quint32 word = QRandomGenerator::system()->generate();
    r.append(reinterpret_cast<const char*>(&word), sizeof word);
  }
  return r;
}

class TurnServer {
 public:
  TurnServer() {
    if (QStandardPaths::findExecutable(QStringLiteral("turnserver")).isEmpty()) return;
    secret_ = QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
              QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    // Free for TCP as well: coturn that cannot bind its TCP listener never serves UDP either.
    port_ = tarn::test::freeLocalPort();
    // Relay ports apart from rtpengine's in the desk-phone tests (30000-32767) and from the
    // kernel's ephemeral ones.
    const int relayBase = 20000 + int(QRandomGenerator::system()->bounded(9700));
    // The secret goes into a private file, not onto the command line.
    QFile conf(dir_.filePath(QStringLiteral("turnserver.conf")));
    conf.open(QIODevice::WriteOnly);
    conf.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    conf.write(
        "listening-ip=127.0.0.1\nrelay-ip=127.0.0.1\nallow-loopback-peers\n"
        "use-auth-secret\nrealm=tarn.test\nno-tls\nno-dtls\nno-cli\nno-tcp-relay\nfingerprint\n");
    conf.write("static-auth-secret=" + secret_ + "\n");
    conf.write("listening-port=" + QByteArray::number(port_) + "\n");
    conf.write("min-port=" + QByteArray::number(relayBase) + "\nmax-port=" + QByteArray::number(relayBase + 200) +
               "\n");
    conf.write("userdb=" + dir_.filePath(QStringLiteral("turndb")).toUtf8() + "\n");
    conf.write("pidfile=" + dir_.filePath(QStringLiteral("turn.pid")).toUtf8() + "\n");
    conf.write("log-file=" + dir_.filePath(QStringLiteral("turn.log")).toUtf8() + "\nsimple-log\n");
    conf.close();
    process_.setWorkingDirectory(dir_.path());
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral("turnserver"), {QStringLiteral("-c"), conf.fileName()});
    started_ = process_.waitForStarted(3000);
    // Ready once it answers on its port (a busy machine starts it late, and an allocation asked
    // before that finds no relay). Asked, not probed by binding the port: a probe holding the
    // port for a moment makes coturn's own bind fail and wait before it tries again.
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    QElapsedTimer asked;
    listening_ = started_ &&
                 waitUntil(
                     [&] {
                       if (probe.hasPendingDatagrams()) return true;
                       if (!asked.isValid() || asked.elapsed() > 100) {
                         probe.writeDatagram(stunBindingRequest(), QHostAddress::LocalHost, port_);
                         asked.start();
                       }
                       return process_.state() != QProcess::Running;
                     },
                     30s) &&
                 process_.state() == QProcess::Running;
  }
  ~TurnServer() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      if (!process_.waitForFinished(2000)) {
        process_.kill();
        process_.waitForFinished(2000);
      }
    }
  }
  bool running() const { return started_ && process_.state() == QProcess::Running; }
  bool listening() const { return listening_; }

  // TURN-REST: user name "expiry:user", password base64(HMAC-SHA1(secret, user name)).
  IceServerConfig iceServer(const QString& user) const {
    const QString name = QString::number(QDateTime::currentSecsSinceEpoch() + 600) + u':' + user;
    const QByteArray mac = QMessageAuthenticationCode::hash(name.toUtf8(), secret_, QCryptographicHash::Sha1);
    return IceServerConfig{
        {QStringLiteral("turn:127.0.0.1:%1?transport=udp").arg(port_)}, name, QString::fromLatin1(mac.toBase64())};
  }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  QByteArray secret_;
  quint16 port_ = 0;
  bool started_ = false;
  bool listening_ = false;
};

}  // namespace

TEST(TurnRelay, SessionsConnectThroughCoturnWithRelayCandidatesOnly) {
  TurnServer turn;
  if (!turn.running()) GTEST_SKIP() << "turnserver (coturn) is not installed";
  ASSERT_TRUE(turn.listening()) << "coturn did not take its port";
  const QString relay = QStringLiteral("relay");
  tarn::test::SessionPair pair(toneSource(440, relay), toneSource(1000, relay),
                               {turn.iceServer(QStringLiteral("alice"))}, {turn.iceServer(QStringLiteral("bob"))});
  auto& a = pair.a;
  auto& b = pair.b;

  const QString offer = runTask(a->createOffer());
  EXPECT_TRUE(offer.contains(QStringLiteral(" typ relay")));
  EXPECT_FALSE(offer.contains(QStringLiteral(" typ host")));
  const QString answer = runTask(b->answerOffer(offer));
  EXPECT_TRUE(answer.contains(QStringLiteral(" typ relay")));
  EXPECT_FALSE(answer.contains(QStringLiteral(" typ host")));
  runTask(a->applyAnswer(answer));

  // Both sides allocate, permit and bind a channel on the relay before media flows: on a busy
  // machine that takes a while.
  ASSERT_TRUE(pair.connected(30s));
  ASSERT_TRUE(waitUntil([&] { return received(*b) > 20; }, 30s));
  EXPECT_TRUE(hears(*b, 440));

  // Every candidate the connection knows is a relay.
  const auto report = runTask(a->peerConnection()->getStats());
  int candidates = 0;
  for (const auto& e : report) {
    if (e.type != u"local-candidate" && e.type != u"remote-candidate") continue;
    ++candidates;
    EXPECT_EQ(e.values.value(QStringLiteral("candidateType")).toString(), QStringLiteral("relay"));
  }
  EXPECT_GE(candidates, 2);
}

TEST(TurnRelay, WrongSecretGathersNoRelayCandidate) {
  TurnServer turn;
  if (!turn.running()) GTEST_SKIP() << "turnserver (coturn) is not installed";
  ASSERT_TRUE(turn.listening()) << "coturn did not take its port";
  MediaSessionFactory fa{nullptr, toneSource(440, QStringLiteral("relay"))};
  IceServerConfig server = turn.iceServer(QStringLiteral("mallory"));
  server.credential = QStringLiteral("bm90IHRoZSBzZWNyZXQ=");
  auto a = runTask(fa.create({server}));
  const QString offer = runTask(a->createOffer());
  EXPECT_FALSE(offer.contains(QStringLiteral(" typ relay")));
}
