#pragma once
// LanTools: the operating-system side of desk-phone discovery. The machine's IPv4 addresses,
// one HTTP probe of a host, the UDP socket of SIP OPTIONS probes, the mDNS browse, the ARP
// table and the plug-and-play listener's socket. It keeps no state between calls; the
// discovery notifier (discovered_phones.h) holds one and calls nothing of the network itself.
// Tests substitute a subclass that records or replaces calls.
// Threading: event loop only; every socket lives on it.

#include "app/settings/deskphones/lan_parsers.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QUdpSocket;
class QProcess;

namespace tarn::settings {

struct LanDatagram {
  QString address;
  int port = 0;
  QString text;
};

// A bound UDP socket whose datagrams go to `onDatagram`; closing (or destroying) it stops them.
class LanSocket {
 public:
  explicit LanSocket(std::unique_ptr<QUdpSocket> socket, QString localAddress);
  ~LanSocket();
  LanSocket(const LanSocket&) = delete;
  LanSocket& operator=(const LanSocket&) = delete;
  QUdpSocket& socket() { return *socket_; }
  const QString& localAddress() const { return localAddress_; }
  int localPort() const;
  // `dropOver`: datagrams of more bytes are dropped unread (counted), else cut to it and decoded.
  void listen(std::function<void(const LanDatagram&)> onDatagram, std::optional<qsizetype> dropOver = std::nullopt);
  void close();
  int dropped() const { return dropped_; }

 private:
  void readAll();
  std::unique_ptr<QUdpSocket> socket_;
  QString localAddress_;
  std::function<void(const LanDatagram&)> onDatagram_;
  std::optional<qsizetype> dropOver_;
  int dropped_ = 0;
};

// A running mDNS browse; destroying it stops it.
class MdnsBrowse {
 public:
  virtual ~MdnsBrowse() = default;
};

class LanTools {
 public:
  virtual ~LanTools() = default;
  // IPv4 addresses of the interfaces, loopback and link-local left out, in the system's order.
  virtual QStringList listLanAddresses();
  // One GET "/" within twice the time-out; none on any failure. Whatever the status.
  virtual QCoro::Task<std::optional<ProbeAnswer>> httpProbe(QString address, int port,
                                                            std::chrono::milliseconds timeout);
  // Throws std::runtime_error when the system refuses the socket.
  virtual std::unique_ptr<LanSocket> openSipProbeSocket();
  virtual void sendSipOptions(LanSocket& socket, const QString& host);
  virtual QCoro::Task<QList<std::pair<QString, QString>>> readArpTable();
  // Port 5060 with address and port reuse, joined to 224.0.1.75; datagrams of 8193 bytes or more
  // are dropped. Throws std::runtime_error when binding or joining fails.
  virtual std::unique_ptr<LanSocket> startPnpListener(std::function<void(const LanDatagram&)> handler);
  // Hits as they are found; `ended` once, when the 15 s are over, the types are done or on error.
  virtual std::unique_ptr<MdnsBrowse> mdnsBrowsePhones(std::function<void(const MdnsHit&)> hit,
                                                       std::function<void()> ended);

  // Where the listener binds; tests move it off the well-known port.
  quint16 pnpPort = 5060;
};

}  // namespace tarn::settings
