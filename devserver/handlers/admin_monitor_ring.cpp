// A monitor request rings the supervisor: when state "supervisor.ring" is {proxy: "host:port",
// line: user, scenario: path of a SIPp caller scenario}, each new supervision starts SIPp as the
// far end, calling that line through the proxy (Kamailio), with "x-velk-supervision" naming the
// supervision's leg. Without the state nothing rings. The SIPp process ends with its call (at
// most 40 s) and is reaped with the server.
#include "devserver/dev_server.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QUdpSocket>

namespace tarn::devserver {

void ringSupervisor(DevServer& server, const QJsonObject& supervision) {
  const QVariantMap ring = server.state().value(QStringLiteral("supervisor.ring")).toMap();
  const QString proxy = ring.value(QStringLiteral("proxy")).toString();
  const QString line = ring.value(QStringLiteral("line")).toString();
  const QString scenario = ring.value(QStringLiteral("scenario")).toString();
  if (proxy.isEmpty() || line.isEmpty() || scenario.isEmpty()) return;
  // A free local port for SIPp: bound, read, released.
  quint16 port = 0;
  {
    QUdpSocket probe;
    if (probe.bind(QHostAddress::LocalHost, 0)) port = probe.localPort();
  }
  if (port == 0) return;
  auto* process = new QProcess(&server);
  process->setProcessChannelMode(QProcess::MergedChannels);
  process->setWorkingDirectory(QDir::tempPath());
  const QString leg = supervision.value(QStringLiteral("supervisor_call_id")).toString();
  process->start(QStringLiteral("sipp"), {proxy,
                                          QStringLiteral("-sf"),
                                          scenario,
                                          QStringLiteral("-i"),
                                          QStringLiteral("127.0.0.1"),
                                          QStringLiteral("-p"),
                                          QString::number(port),
                                          QStringLiteral("-m"),
                                          QStringLiteral("1"),
                                          QStringLiteral("-nostdin"),
                                          QStringLiteral("-timeout"),
                                          QStringLiteral("40"),
                                          QStringLiteral("-timeout_error"),
                                          QStringLiteral("-s"),
                                          line,
                                          QStringLiteral("-key"),
                                          QStringLiteral("leg"),
                                          leg,
                                          QStringLiteral("-trace_msg"),
                                          QStringLiteral("-message_file"),
                                          QDir::temp().filePath(QStringLiteral("tarn-monitor-ring-%1.log").arg(port))});
  QObject::connect(process, &QProcess::finished, process, [process, &server, port](int code, QProcess::ExitStatus) {
    QVariantMap& st = server.state();
    st.insert(QStringLiteral("supervisor.ring_results"), st.value(QStringLiteral("supervisor.ring_results")).toList()
                                                             << QVariant(code));
    // What SIPp said, for a failing test to show.
    QFile messages(QDir::temp().filePath(QStringLiteral("tarn-monitor-ring-%1.log").arg(port)));
    QString text = QString::fromUtf8(process->readAll().right(1500));
    if (messages.open(QIODevice::ReadOnly)) text += QString::fromUtf8(messages.readAll().right(6000));
    messages.remove();
    st.insert(QStringLiteral("supervisor.ring_log"), text);
    process->deleteLater();
  });
}

}  // namespace tarn::devserver
