/*
 * Runs the external programs the call tests talk to. The proxy side makes a password, picks free
 * ports and fills them into the Kamailio template, with new ports when one was taken meanwhile.
 * The SIPp side runs one scenario in a temporary folder, reports started once its UDP port is
 * bound or the process has ended, and turns the exit code into the verdict. Its log files live in
 * that folder, so they must be read before the object goes.
 */
#include "tests/peers/sip_calls/call_peers.h"

#include "app/platform/crypto/crypto.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

namespace tarn::test {

namespace {
const QString kDir = QStringLiteral(TARN_SOURCE_DIR "/tests/peers/sip_calls/");
}  // namespace

ProxyProcess::ProxyProcess(const QString& algorithm) {
  password_ = platform::randomHex(12);
  // A port that was free when asked for can be taken before Kamailio binds it, so a start that
  // failed for that reason is repeated with fresh ports, three tries in all. Another kind of
  // failure ends the loop and stays readable through error().
  for (int attempt = 0; attempt < 3 && (!runner_ || runner_->portTaken()); ++attempt) {
    runner_.reset();
    wsPort_ = freeTcpPort();
    udpPort_ = freeUdpPort();
    // The two lookups are independent and may give the same number, but the proxy and SIPp need a
    // UDP port each.
    do sippPort_ = freeUdpPort();
    while (sippPort_ == udpPort_);
    runner_ = std::make_unique<KamailioRunner>(
        kDir + QStringLiteral("kamailio_proxy.cfg.in"),
        KamailioRunner::Placeholders{{QStringLiteral("@WS_PORT@"), QString::number(wsPort_)},
                                     {QStringLiteral("@UDP_PORT@"), QString::number(udpPort_)},
                                     {QStringLiteral("@SIPP_PORT@"), QString::number(sippPort_)},
                                     {QStringLiteral("@PASSWORD@"), password_},
                                     {QStringLiteral("@ALGORITHM@"), algorithm}},
        wsPort_);
  }
}

ProxyProcess::~ProxyProcess() = default;

namespace {

// Whether a UDP socket of this machine is bound to the port (the kernel's own table).
bool udpPortBound(quint16 port) {
  QFile table(QStringLiteral("/proc/net/udp"));
  if (!table.open(QIODevice::ReadOnly)) return false;
  // The table writes ports as four upper-case hex digits after the address: 5060 is looked for as
  // ":13C4 ". The closing space pins the match to the end of the field.
  const QByteArray wanted = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + ' ';
  for (const QByteArray& line : table.readAll().split('\n')) {
    // Field 1 is the local address; the size check skips the empty piece after the last newline.
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() > 1 && (fields[1] + ' ').endsWith(wanted)) return true;
  }
  return false;
}

}  // namespace

SippProcess::SippProcess(const QString& scenario, quint16 port, const QString& remote, const QString& service,
                         const QStringList& extra) {
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.setWorkingDirectory(dir_.path());
  QStringList args;
  if (!remote.isEmpty()) args << remote;
  // One call ends the run (-m 1), and after 40 s the time-out counts as an error, so a stalled
  // scenario gives a failing exit code instead of hanging.
  args << QStringLiteral("-sf") << kDir + QStringLiteral("scenarios/") + scenario << QStringLiteral("-i")
       << QStringLiteral("127.0.0.1") << QStringLiteral("-p") << QString::number(port) << QStringLiteral("-m")
       << QStringLiteral("1") << QStringLiteral("-nostdin") << QStringLiteral("-timeout") << QStringLiteral("40")
       << QStringLiteral("-timeout_error") << QStringLiteral("-trace_err") << QStringLiteral("-error_file")
       << dir_.filePath(QStringLiteral("errors.log")) << QStringLiteral("-trace_msg") << QStringLiteral("-message_file")
       << dir_.filePath(QStringLiteral("messages.log"));
  if (!service.isEmpty()) args << QStringLiteral("-s") << service;
  args << extra;
  process_.start(QStringLiteral("sipp"), args);
  started_ = process_.waitForStarted(5000);
  // A caller's peer must find SIPp's port bound: the wait ends when the kernel lists it (or SIPp
  // has ended, which its log then tells).
  if (started_)
    started_ = waitUntil([&] { return udpPortBound(port) || process_.state() == QProcess::NotRunning; },
                         std::chrono::seconds(10));
}

// When the limit passes, SIPp is left running, so its log can still be read; the destructor kills
// it.
bool SippProcess::succeeded(std::chrono::milliseconds limit) {
  if (!started_) return false;
  if (!waitUntil([&] { return process_.state() == QProcess::NotRunning; }, limit)) return false;
  return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

QString SippProcess::log() {
  // readAll() empties the process's buffer, so a later call has just the newer output; the two
  // files are read afresh, which lets a test poll log() for a message.
  QString text = QString::fromUtf8(process_.readAll()).right(2000);
  for (const char* name : {"errors.log", "messages.log"}) {
    QFile f(dir_.filePath(QString::fromLatin1(name)));
    if (f.open(QIODevice::ReadOnly))
      text += QStringLiteral("\n--- %1\n").arg(QLatin1String(name)) + QString::fromUtf8(f.readAll()).right(6000);
  }
  return text;
}

SippProcess::~SippProcess() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(2000);
}

}  // namespace tarn::test
