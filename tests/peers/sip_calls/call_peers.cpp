#include "tests/peers/sip_calls/call_peers.h"

#include "app/platform/crypto/crypto.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>

namespace tarn::test {

namespace {
const QString kDir = QStringLiteral(TARN_SOURCE_DIR "/tests/peers/sip_calls/");

bool accepting(quint16 port) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  return s.waitForConnected(200);
}
}  // namespace

quint16 freeTcpPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

quint16 freeUdpPort() {
  QUdpSocket probe;
  probe.bind(QHostAddress::LocalHost, 0);
  return probe.localPort();
}

ProxyProcess::ProxyProcess() {
  QFile tpl(kDir + QStringLiteral("kamailio_proxy.cfg.in"));
  if (!dir_.isValid() || !tpl.open(QIODevice::ReadOnly)) {
    error_ = QStringLiteral("no config template");
    return;
  }
  wsPort_ = freeTcpPort();
  udpPort_ = freeUdpPort();
  do sippPort_ = freeUdpPort();
  while (sippPort_ == udpPort_);
  password_ = platform::randomHex(12);
  QString cfg = QString::fromUtf8(tpl.readAll());
  cfg.replace(QStringLiteral("@WS_PORT@"), QString::number(wsPort_))
      .replace(QStringLiteral("@UDP_PORT@"), QString::number(udpPort_))
      .replace(QStringLiteral("@SIPP_PORT@"), QString::number(sippPort_))
      .replace(QStringLiteral("@PASSWORD@"), password_);
  const QString cfgPath = dir_.filePath(QStringLiteral("kamailio.cfg"));
  QFile out(cfgPath);
  if (!out.open(QIODevice::WriteOnly) || out.write(cfg.toUtf8()) < 0) {
    error_ = QStringLiteral("cannot write config");
    return;
  }
  out.close();
  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->setWorkingDirectory(dir_.path());
  process_->start(QStringLiteral("kamailio"),
                  {QStringLiteral("-f"), cfgPath, QStringLiteral("-DD"), QStringLiteral("-E"), QStringLiteral("-Y"), dir_.path(),
                   QStringLiteral("-P"), dir_.filePath(QStringLiteral("kamailio.pid")), QStringLiteral("-m"), QStringLiteral("64"),
                   QStringLiteral("-M"), QStringLiteral("8"), QStringLiteral("-w"), dir_.path()});
  if (!process_->waitForStarted(5000)) {
    error_ = QStringLiteral("kamailio did not start");
    return;
  }
  ready_ = waitUntil([&] { return process_->state() == QProcess::Running && accepting(wsPort_); }, std::chrono::seconds(10));
  if (!ready_) error_ = QStringLiteral("kamailio is not listening: ") + log();
}

QString ProxyProcess::log() {
  if (process_) log_ += process_->readAll();
  return QString::fromUtf8(log_);
}

ProxyProcess::~ProxyProcess() {
  if (!process_) return;
  process_->terminate();
  if (!process_->waitForFinished(5000)) {
    process_->kill();
    process_->waitForFinished(2000);
  }
}

SippProcess::SippProcess(const QString& scenario, quint16 port, const QString& remote, const QString& service) {
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.setWorkingDirectory(dir_.path());
  QStringList args;
  if (!remote.isEmpty()) args << remote;
  args << QStringLiteral("-sf") << kDir + QStringLiteral("scenarios/") + scenario << QStringLiteral("-i") << QStringLiteral("127.0.0.1")
       << QStringLiteral("-p") << QString::number(port) << QStringLiteral("-m") << QStringLiteral("1") << QStringLiteral("-nostdin")
       << QStringLiteral("-timeout") << QStringLiteral("40") << QStringLiteral("-timeout_error") << QStringLiteral("-trace_err")
       << QStringLiteral("-error_file") << dir_.filePath(QStringLiteral("errors.log")) << QStringLiteral("-trace_msg")
       << QStringLiteral("-message_file") << dir_.filePath(QStringLiteral("messages.log"));
  if (!service.isEmpty()) args << QStringLiteral("-s") << service;
  process_.start(QStringLiteral("sipp"), args);
  started_ = process_.waitForStarted(5000);
  // SIPp binds its port right after start; a caller's peer must find it there.
  tarn::test::spin(std::chrono::milliseconds(300));
}

bool SippProcess::succeeded(std::chrono::milliseconds limit) {
  if (!started_) return false;
  if (!waitUntil([&] { return process_.state() == QProcess::NotRunning; }, limit)) return false;
  return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

QString SippProcess::log() {
  QString text = QString::fromUtf8(process_.readAll()).right(2000);
  for (const char* name : {"errors.log", "messages.log"}) {
    QFile f(dir_.filePath(QString::fromLatin1(name)));
    if (f.open(QIODevice::ReadOnly)) text += QStringLiteral("\n--- %1\n").arg(QLatin1String(name)) + QString::fromUtf8(f.readAll()).right(6000);
  }
  return text;
}

SippProcess::~SippProcess() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(2000);
}

}  // namespace tarn::test
