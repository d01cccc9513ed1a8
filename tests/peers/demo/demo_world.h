#pragma once
// The SIP half of the demo world of scripts/run, on loopback for one test program: Kamailio
// with the demo configuration over secure WebSocket (a certificate and password made for the
// run) and the demo colleagues program registered there (600 echo, 601 tone, 602 busy,
// 603 no answer, 604 calls back), and the desk phone (606: baresip over UDP, PCMU only,
// sending back what it hears) behind rtpengine.
#include "tests/call/media/session_pair.h"
#include "tests/peers/call_engine/wss_proxy.h"
#include "tests/peers/desk_phone/desk_phone_peers.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>

#include <chrono>

namespace tarn::test {

// The address the world's relay offers its media on, chosen as scripts/run chooses it.
inline QString worldMediaAddress() {
  QProcess p;
  p.start(QStringLiteral(TARN_SOURCE_DIR "/devserver/demo/media-address"), {});
  p.waitForFinished(10000);
  const QString address = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  return address.isEmpty() ? QStringLiteral("127.0.0.1") : address;
}

// A line's media with a test tone for a microphone, gathering its candidates as the app does in
// the world (the machine's interfaces), not pinned to loopback.
inline platform::media::EngineOptions worldMedia(double hz) {
  platform::media::EngineOptions o = toneSource(hz);
  o.localAddresses.clear();
  return o;
}

// baresip with the world's desk phone configuration (devserver/demo/desk_phone) on a free port.
class EchoDeskPhone {
 public:
  EchoDeskPhone() {
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
      const quint16 p = freeUdpPort();
      QTcpServer tcp, tls;  // baresip listens on TCP too, and for TLS on the next port
      if (p != 0 && p < 65534 && tcp.listen(QHostAddress::LocalHost, p) && tls.listen(QHostAddress::LocalHost, p + 1))
        port_ = p;
    }
    QFile in(QStringLiteral(TARN_SOURCE_DIR "/devserver/demo/desk_phone/config.in"));
    if (port_ == 0 || !in.open(QIODevice::ReadOnly)) return;
    const QByteArray config = in.readAll().replace("@PHONE_PORT@", QByteArray::number(port_));
    if (!write(dir_.filePath(QStringLiteral("config")), config) ||
        !QFile::copy(QStringLiteral(TARN_SOURCE_DIR "/devserver/demo/desk_phone/accounts"),
                     dir_.filePath(QStringLiteral("accounts"))))
      return;
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.start(QStringLiteral("baresip"), {QStringLiteral("-f"), dir_.path()});
    // isRunning() tells the test whether it came up.
    ready_ =
        waitUntil([&] { return output().contains("baresip is ready") || process_.state() == QProcess::NotRunning; },
                  std::chrono::seconds(10));
  }
  ~EchoDeskPhone() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(2000);
  }
  bool isRunning() { return ready_ && process_.state() == QProcess::Running && output().contains("baresip is ready"); }
  quint16 port() const { return port_; }
  const QByteArray& output() {
    output_ += process_.readAll();
    return output_;
  }
  static bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  QByteArray output_;
  quint16 port_ = 0;
  bool ready_ = false;
};

class DemoWorld {
 public:
  DemoWorld()
      : proxy_(QStringLiteral("SHA-256"), QStringLiteral(TARN_SOURCE_DIR "/devserver/demo/kamailio.cfg.in"), [this] {
          return KamailioRunner::Placeholders{{QStringLiteral("@UDP_PORT@"), QString::number(freeUdpPort())},
                                              {QStringLiteral("@NG_PORT@"), QString::number(relay_.ngPort())},
                                              {QStringLiteral("@PHONE_PORT@"), QString::number(phone_.port())}};
        }) {}
  ~DemoWorld() { stop(); }
  // Empty when the world runs, else why not. With a stand-in server, the colleagues tell it their
  // presence (user ids as in the demo_world fixtures) and, with `chat`, the second demo account
  // (alex@example.com) answers in its direct rooms, with its MLS device "dev-alex-demo" in the
  // encrypted ones; "call me" makes 604 call 201.
  QString start(const QString& standIn = {}, bool chat = false) {
    if (!relay_.isRunning()) return QStringLiteral("rtpengine: ") + relay_.error();
    if (!phone_.isRunning()) return QStringLiteral("the desk phone: ") + QString::fromUtf8(phone_.output());
    if (!proxy_.isRunning()) return QStringLiteral("Kamailio: ") + proxy_.error();
    if (!write(certificatePath(), proxy_.certificate()) ||
        !write(dir_.filePath(QStringLiteral("password")), proxy_.password().toUtf8()))
      return QStringLiteral("cannot write the world's files");
    colleagues_.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral("--wss"),           proxy_.wssUrl().toString(),
                          QStringLiteral("--domain"),        QStringLiteral("pbx.demo.test"),
                          QStringLiteral("--certificate"),   certificatePath(),
                          QStringLiteral("--password-file"), dir_.filePath(QStringLiteral("password")),
                          QStringLiteral("--echo"),          QStringLiteral("600=u-echo"),
                          QStringLiteral("--tone"),          QStringLiteral("601=u-tone"),
                          QStringLiteral("--busy"),          QStringLiteral("602=u-busy"),
                          QStringLiteral("--noanswer"),      QStringLiteral("603=u-away"),
                          QStringLiteral("--callback"),      QStringLiteral("604=u-casey")};
    if (!standIn.isEmpty()) arguments << QStringLiteral("--stand-in") << standIn;
    if (chat) {
      if (!write(dir_.filePath(QStringLiteral("alex")), "alex"))
        return QStringLiteral("cannot write the chat password");
      arguments << QStringLiteral("--chat-login") << QStringLiteral("alex@example.com")
                << QStringLiteral("--chat-password-file") << dir_.filePath(QStringLiteral("alex"))
                << QStringLiteral("--call-me-number") << QStringLiteral("201") << QStringLiteral("--chat-device")
                << QStringLiteral("dev-alex-demo=u-alex");
    }
    colleagues_.start(QStringLiteral(TARN_BINARY_DIR "/bin/tarn_demo_colleagues"), arguments);
    const bool up = waitUntil([&] { return output().contains("colleagues: registered 600 601 602 603 604"); },
                              std::chrono::seconds(20));
    return up ? QString() : QStringLiteral("the colleagues did not register: ") + QString::fromUtf8(output());
  }
  // Ends the colleagues with a TERM (they unregister first); true when they ended by themselves.
  bool stop() {
    if (colleagues_.state() == QProcess::NotRunning) return true;
    colleagues_.terminate();
    if (colleagues_.waitForFinished(10000)) return colleagues_.exitStatus() == QProcess::NormalExit;
    colleagues_.kill();
    colleagues_.waitForFinished(2000);
    return false;
  }
  WssProxy& proxy() { return proxy_; }
  QString certificatePath() const { return dir_.filePath(QStringLiteral("cert.pem")); }
  const QByteArray& output() {
    output_ += colleagues_.readAll();
    return output_;
  }
  std::string log() {
    return (QString::fromUtf8(output()) + proxy_.log().right(6000) + relay_.log().right(3000) +
            QString::fromUtf8(phone_.output()).right(3000))
        .toStdString();
  }

 private:
  static bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  }
  RtpEngineProcess relay_{worldMediaAddress()};
  EchoDeskPhone phone_;
  WssProxy proxy_;
  QTemporaryDir dir_;
  QProcess colleagues_;
  QByteArray output_;
};

}  // namespace tarn::test
