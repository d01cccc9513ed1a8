#include "tests/support/free_ports.h"

#include <QtCore/QRandomGenerator>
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
  for (int attempt = 0; attempt < 500; ++attempt) {
    const quint16 port = quint16(10000 + QRandomGenerator::global()->bounded(10000 - span));
    if (besides >= port && besides < port + span) continue;
    bool free = true;
    for (int i = 0; i < span && free; ++i) free = portFree(quint16(port + i));
    if (free) return port;
  }
  return 0;
}

}  // namespace tarn::test
