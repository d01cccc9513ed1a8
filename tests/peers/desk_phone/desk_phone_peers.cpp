#include "tests/peers/desk_phone/desk_phone_peers.h"

#include "tests/support/qt_test_support.h"
#include "tests/support/tone_share.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QRandomGenerator>
#include <QtCore/QtEndian>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <sys/prctl.h>

#include <csignal>

namespace tarn::test {

using namespace std::chrono_literals;

namespace {

// The child goes with the test, even when the test dies without its destructors.
void startChild(QProcess& p, const QString& program, const QStringList& args) {
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  p.start(program, args);
}

void stopChild(QProcess* p) {
  if (!p || p->state() == QProcess::NotRunning) return;
  p->terminate();
  if (!p->waitForFinished(5000)) {
    p->kill();
    p->waitForFinished(2000);
  }
}

// A free port whose neighbour is free too (baresip listens for TLS on the SIP port + 1).
quint16 freeSipPort() {
  for (int i = 0; i < 20; ++i) {
    const quint16 p = freeUdpPort();
    if (p == 0 || p >= 65534) continue;
    QTcpServer sip, tls;
    if (sip.listen(QHostAddress::LocalHost, p) && tls.listen(QHostAddress::LocalHost, p + 1)) return p;
  }
  return 0;
}

}  // namespace

// ---- rtpengine

RtpEngineProcess::RtpEngineProcess(QString address) : address_(std::move(address)) {
  for (int attempt = 0; attempt < 3 && !ready_; ++attempt) ready_ = start();
}

bool RtpEngineProcess::start() {
  stopChild(process_.get());
  process_ = std::make_unique<QProcess>();
  log_.clear();
  ngPort_ = freeUdpPort();
  // Media ports below the kernel's ephemeral ones (from 32768), so that no socket the system
  // hands out lands in them, and apart from the TURN test's relay ports (20000-29999). Each
  // relay takes 200 of them from a random start: two relays counting up from one first port
  // have shared a port, and one then heard the other's media. The relay sends to the addresses
  // the SDP gives and learns none from what arrives: a phone of a test that ended may still be
  // sending to a port of these, and a relay that learned it from that stray packet sent the
  // call's audio there instead of to its own phone.
  firstMediaPort_ = 30000 + kMediaPorts * int(QRandomGenerator::global()->bounded(13));
  startChild(
      *process_, QStringLiteral("rtpengine"),
      {QStringLiteral("--config-file=none"), QStringLiteral("--foreground"), QStringLiteral("--log-stderr"),
       QStringLiteral("--table=-1"), QStringLiteral("--interface=") + address_,
       QStringLiteral("--listen-ng=127.0.0.1:%1").arg(ngPort_), QStringLiteral("--port-min=%1").arg(firstMediaPort_),
       QStringLiteral("--port-max=%1").arg(firstMediaPort_ + kMediaPorts - 1), QStringLiteral("--log-level=6"),
       QStringLiteral("--endpoint-learning=off"),
       QStringLiteral("--pidfile=") + dir_.filePath(QStringLiteral("rtpengine.pid"))});
  if (!process_->waitForStarted(5000)) {
    error_ = QStringLiteral("rtpengine did not start (is the rtpengine-daemon package installed?)");
    return false;
  }
  const bool up = waitUntil(
      [&] { return log().contains(QLatin1String("Startup complete")) || process_->state() != QProcess::Running; }, 10s);
  if (up && process_->state() == QProcess::Running) return true;
  error_ = QStringLiteral("rtpengine is not running: ") + log();
  return false;
}

QString RtpEngineProcess::log() {
  if (process_) log_ += process_->readAll();
  return QString::fromUtf8(log_);
}

RtpEngineProcess::~RtpEngineProcess() { stopChild(process_.get()); }

// ---- Kamailio with the relay

RelayProxy::RelayProxy(quint16 ngPort) : RelayProxy(ngPort, std::make_shared<Ports>()) {}

RelayProxy::RelayProxy(quint16 ngPort, std::shared_ptr<Ports> ports)
    : WssProxy(QStringLiteral("MD5"), QStringLiteral(TARN_SOURCE_DIR "/tests/peers/desk_phone/kamailio_relay.cfg.in"),
               [ngPort, ports] {
                 ports->udp = freeUdpPort();
                 do ports->sipp = freeUdpPort();
                 while (ports->sipp == ports->udp);
                 return KamailioRunner::Placeholders{{QStringLiteral("@UDP_PORT@"), QString::number(ports->udp)},
                                                     {QStringLiteral("@SIPP_PORT@"), QString::number(ports->sipp)},
                                                     {QStringLiteral("@NG_PORT@"), QString::number(ngPort)}};
               }),
      ports_(std::move(ports)) {}

// ---- baresip

DeskPhone::DeskPhone(Options options) : options_(std::move(options)) {
  const quint16 sipPort = freeSipPort();
  quint16 controlPort = 0;
  do controlPort = freeTcpPort();
  while (controlPort == sipPort || controlPort == sipPort + 1);
  QStringList modules = options_.codecs;
  if (modules.isEmpty()) {
    if (!options_.pcmuOnly) modules << QStringLiteral("opus.so");
    modules << QStringLiteral("g711.so");
  }
  modules << QStringLiteral("ausine.so") << QStringLiteral("alsa.so") << QStringLiteral("sndfile.so");
  QString config = QStringLiteral(
                       "poll_method epoll\n"
                       "sip_listen 127.0.0.1:%1\n"
                       // The tone is the microphone. The received audio is kept as WAV files
                       // (the sound file filter writes them as it decodes) and played into the
                       // test's null sink, which takes it in real time: without a player
                       // that drains it, baresip stops decoding once its buffer is full.
                       "audio_source ausine,%2\n"
                       "audio_player alsa,pulse\n"
                       "audio_alert alsa,pulse\n"
                       "ausrc_srate 48000\nausrc_channels 2\n"
                       "rtp_timeout 0\n"
                       "module_path /usr/lib/baresip/modules\n"
                       "ctrl_tcp_listen 127.0.0.1:%3\n"
                       "snd_path %4\n")
                       .arg(sipPort)
                       .arg(int(options_.toneHz))
                       .arg(controlPort)
                       .arg(dir_.path());
  for (const QString& m : modules) config += QStringLiteral("module ") + m + u'\n';
  config += QStringLiteral("module_app account.so\nmodule_app menu.so\nmodule_app ctrl_tcp.so\n");
  const QString account = QStringLiteral(
                              "<sip:%1@example.test>;auth_user=%1;auth_pass=%2;"
                              "outbound=\"sip:127.0.0.1:%3\";regint=600;answermode=manual\n")
                              .arg(options_.user, options_.password)
                              .arg(options_.proxyPort);
  for (const auto& [name, text] : {std::pair{"config", config}, std::pair{"accounts", account}}) {
    QFile f(dir_.filePath(QString::fromLatin1(name)));
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0) {
      error_ = QStringLiteral("cannot write the baresip configuration");
      return;
    }
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // it holds the password
  }
  process_ = std::make_unique<QProcess>();
  process_->setStandardInputFile(QProcess::nullDevice());
  startChild(*process_, QStringLiteral("baresip"), {QStringLiteral("-f"), dir_.path()});
  if (!process_->waitForStarted(5000)) {
    error_ = QStringLiteral("baresip did not start (is the baresip package installed?)");
    return;
  }
  auto socket = std::make_unique<QTcpSocket>();
  const bool connected = waitUntil(
      [&] {
        if (process_->state() != QProcess::Running) return true;
        socket->abort();
        socket->connectToHost(QHostAddress::LocalHost, controlPort);
        return socket->waitForConnected(200);
      },
      10s);
  if (!connected || socket->state() != QAbstractSocket::ConnectedState) {
    error_ = QStringLiteral("baresip's control socket does not answer: ") + log();
    return;
  }
  control_ = std::move(socket);
  QObject::connect(control_.get(), &QTcpSocket::readyRead, [this] { readControl(); });
}

DeskPhone::~DeskPhone() {
  control_.reset();
  stopChild(process_.get());
}

QString DeskPhone::log() {
  if (process_) log_ += process_->readAll();
  return QString::fromUtf8(log_);
}

QString DeskPhone::uri() const { return QStringLiteral("sip:%1@example.test").arg(options_.user); }

// Netstrings ("12:{...json...},") in both directions.
void DeskPhone::readControl() {
  controlBuffer_ += control_->readAll();
  for (;;) {
    const qsizetype colon = controlBuffer_.indexOf(':');
    if (colon <= 0) return;
    bool ok = false;
    const qsizetype length = controlBuffer_.left(colon).toLongLong(&ok);
    if (!ok) {
      controlBuffer_.clear();
      return;
    }
    if (controlBuffer_.size() < colon + 1 + length + 1) return;
    const QJsonObject o = QJsonDocument::fromJson(controlBuffer_.mid(colon + 1, length)).object();
    controlBuffer_.remove(0, colon + 1 + length + 1);
    if (o.value(QStringLiteral("event")).toBool())
      events_ << o;
    else if (o.value(QStringLiteral("response")).toBool())
      responses_ << o;
  }
}

bool DeskPhone::command(const QString& name, const QString& params) {
  if (!control_) return false;
  const QString token = QString::number(++token_);
  QJsonObject o{{QStringLiteral("command"), name}, {QStringLiteral("token"), token}};
  if (!params.isEmpty()) o.insert(QStringLiteral("params"), params);
  const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
  control_->write(QByteArray::number(json.size()) + ':' + json + ',');
  control_->flush();
  std::optional<QJsonObject> answer;
  const bool answered = waitUntil(
      [&] {
        for (const QJsonObject& r : responses_)
          if (r.value(QStringLiteral("token")).toString() == token) answer = r;
        return answer.has_value();
      },
      10s);
  lastReply_ = answered ? answer->value(QStringLiteral("data")).toString() : QString();
  return answered && answer->value(QStringLiteral("ok")).toBool();
}

qsizetype DeskPhone::waitForEvent(const QString& type, qsizetype from, std::chrono::milliseconds limit) {
  qsizetype found = -1;
  const bool seen = waitUntil(
      [&] {
        for (qsizetype i = from; i < events_.size(); ++i)
          if (events_[i].value(QStringLiteral("type")).toString() == type) {
            found = i;
            return true;
          }
        return false;
      },
      limit);
  return seen ? found : -1;
}

bool DeskPhone::registered() {
  // The first registration may be over before the control socket is: ask as well.
  return waitUntil(
      [&] {
        for (const QJsonObject& e : events_)
          if (e.value(QStringLiteral("type")).toString() == u"REGISTER_OK") return true;
        return command(QStringLiteral("reginfo")) && lastReply_.contains(QStringLiteral("OK"));
      },
      10s);
}

DeskPhone::Recording DeskPhone::latestRecording() const {
  const QFileInfoList files = QDir(dir_.path()).entryInfoList({QStringLiteral("*-dec.wav")}, QDir::Files, QDir::Time);
  if (files.isEmpty()) return {};
  Recording r{files.first().filePath()};
  QFile f(r.path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = f.read(44);
  if (head.size() < 44 || !head.startsWith("RIFF")) return {};
  r.channels = qFromLittleEndian<quint16>(head.constData() + 22);
  r.rate = int(qFromLittleEndian<quint32>(head.constData() + 24));
  return r;
}

double DeskPhone::heardShare(double hz, std::chrono::milliseconds limit) {
  // The newest recording grows while audio arrives: measure what it gains over half a second.
  Recording r = latestRecording();
  const qint64 start = r.path.isEmpty() ? 0 : QFileInfo(r.path).size();
  QByteArray pcm;
  const bool grew = waitUntil(
      [&] {
        const Recording now = latestRecording();
        if (now.path.isEmpty() || now.rate <= 0) return false;
        const qint64 from = now.path == r.path ? std::max<qint64>(start, 44) : 44;
        const qint64 want = qint64(now.rate) * now.channels;  // half a second of 16-bit samples
        if (QFileInfo(now.path).size() < from + want) return false;
        QFile f(now.path);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) return false;
        const QByteArray raw = f.read(want);
        // The first channel of each frame, as mono.
        const auto* s = reinterpret_cast<const qint16*>(raw.constData());
        pcm.clear();
        for (qsizetype i = 0; i + now.channels <= raw.size() / 2; i += now.channels)
          pcm.append(reinterpret_cast<const char*>(&s[i]), 2);
        r = now;
        return true;
      },
      limit);
  return !grew || pcm.isEmpty() ? 0 : toneShare(pcm, hz, r.rate);
}

bool DeskPhone::hears(double hz) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const double share = heardShare(hz);
    qInfo("phone hears %.0f Hz: share %.3f", hz, share);
    if (share > 0.4) return true;
  }
  return false;
}

bool DeskPhone::hearsNo(double hz) {
  // Silence comes once the change has taken (later on a busy machine), then holds over a few
  // windows in a row.
  const auto deadline = std::chrono::steady_clock::now() + scaled(std::chrono::seconds(8));
  while (heardShare(hz, 1500ms) > 0.2)
    if (std::chrono::steady_clock::now() > deadline) return false;
  for (int i = 0; i < 3; ++i) {
    const double share = heardShare(hz, 1500ms);
    qInfo("phone hears %.0f Hz: share %.3f (silence expected)", hz, share);
    if (share > 0.2) return false;
  }
  return true;
}

}  // namespace tarn::test
