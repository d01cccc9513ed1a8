#include "tests/peers/kamailio/kamailio_process.h"

#include "app/platform/crypto/crypto.h"
#include "tests/support/free_ports.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtNetwork/QTcpSocket>

#include <sys/prctl.h>

#include <csignal>

namespace tarn::test {
namespace {

bool accepting(quint16 port) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  return s.waitForConnected(200);
}

// Kamailio binds its sockets before it forks its first worker, and a bind error ends it before
// then: a child says the port it accepts on is its own.
bool forked(qint64 pid) {
  QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
  return children.open(QIODevice::ReadOnly) && !children.readAll().trimmed().isEmpty();
}

}  // namespace

// Below the ephemeral ports: one the kernel handed out and took back may be some connection's
// local end by the time Kamailio or SIPp binds it.
quint16 freeTcpPort() { return freeLocalPort(); }

quint16 freeUdpPort() { return freeLocalPort(); }

KamailioRunner::KamailioRunner(const QString& templatePath, const Placeholders& placeholders, quint16 listenPort) {
  QFile tpl(templatePath);
  if (!dir_.isValid() || !tpl.open(QIODevice::ReadOnly)) {
    error_ = QStringLiteral("no config template");
    return;
  }
  QString cfg = QString::fromUtf8(tpl.readAll());
  for (const auto& [name, value] : placeholders) cfg.replace(name, value);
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
  // If the test dies without its destructors, Kamailio goes with it.
  process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  // 256 MB of shared memory: each TLS connection keeps its OpenSSL state there until its worker
  // closes it, and a single TLS worker under load falls behind many clients arriving at once.
  process_->start(
      QStringLiteral("kamailio"),
      {QStringLiteral("-f"), cfgPath, QStringLiteral("-DD"), QStringLiteral("-E"), QStringLiteral("-Y"), dir_.path(),
       QStringLiteral("-P"), dir_.filePath(QStringLiteral("kamailio.pid")), QStringLiteral("-m"), QStringLiteral("256"),
       QStringLiteral("-M"), QStringLiteral("8"), QStringLiteral("-w"), dir_.path()});
  if (!process_->waitForStarted(5000)) {
    error_ = QStringLiteral("kamailio did not start");
    return;
  }
  // Another program may take a probed port before Kamailio binds it; then what accepts is not
  // Kamailio, which ends on its bind error.
  const qint64 pid = process_->processId();
  ready_ = waitUntil([&] { return process_->state() != QProcess::Running || (forked(pid) && accepting(listenPort)); },
                     std::chrono::seconds(10));
  portTaken_ = log().contains(QLatin1String("Address already in use"));
  ready_ = ready_ && !portTaken_ && process_->state() == QProcess::Running;
  if (!ready_) error_ = QStringLiteral("kamailio is not listening: ") + log();
}

QString KamailioRunner::log() {
  if (process_) log_ += process_->readAll();
  return QString::fromUtf8(log_);
}

KamailioRunner::~KamailioRunner() {
  if (!process_) return;
  process_->terminate();
  if (!process_->waitForFinished(5000)) {
    process_->kill();
    process_->waitForFinished(2000);
  }
}

KamailioProcess::KamailioProcess(Options options) : password_(platform::randomHex(12)) {
  for (int attempt = 0; attempt < 3 && (!runner_ || runner_->portTaken()); ++attempt) {
    runner_.reset();
    port_ = freeTcpPort();
    runner_ = std::make_unique<KamailioRunner>(
        QStringLiteral(TARN_SOURCE_DIR "/tests/peers/kamailio/kamailio.cfg.in"),
        KamailioRunner::Placeholders{
            {QStringLiteral("@PORT@"), QString::number(port_)},
            {QStringLiteral("@PASSWORD@"), password_},
            {QStringLiteral("@ALGORITHM@"), options.algorithm},
            {QStringLiteral("@STALE_ONCE@"), options.staleOnce ? QStringLiteral("1") : QStringLiteral("0")}},
        port_);
  }
}

KamailioProcess::~KamailioProcess() = default;

}  // namespace tarn::test
