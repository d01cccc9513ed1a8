#include "tests/support/free_ports.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>

namespace tarn::test {

bool portFree(quint16 port) {
  QTcpSocket tcp;
  QUdpSocket udp;
  return tcp.bind(QHostAddress::LocalHost, port, QAbstractSocket::DontShareAddress) &&
         udp.bind(QHostAddress::LocalHost, port, QAbstractSocket::DontShareAddress);
}

quint16 freeLocalPort(int span, quint16 besides) {
  // Never the same port twice in one program: two servers of a test are picked before either binds.
  static QSet<quint16> given;
  for (int attempt = 0; attempt < 500; ++attempt) {
    const quint16 port = quint16(10000 + QRandomGenerator::global()->bounded(10000 - span));
    if (besides >= port && besides < port + span) continue;
    bool free = true;
    for (int i = 0; i < span && free; ++i) free = !given.contains(quint16(port + i)) && portFree(quint16(port + i));
    if (!free) continue;
    for (int i = 0; i < span; ++i) given.insert(quint16(port + i));
    return port;
  }
  return 0;
}

}  // namespace tarn::test
