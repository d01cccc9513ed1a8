/*
 * Does the operating-system work behind phone discovery: it lists addresses, probes a host over
 * TCP, exchanges SIP datagrams, reads the ARP table and runs an mDNS browse in a child process.
 * Input is cut to a size limit here, then goes to the parsers of lan_parsers.h. LanSocket owns one
 * bound UDP socket and feeds accepted datagrams to its handler; the probe socket and the
 * plug-and-play listener are both built on it. ProcessBrowse runs one child per service type, and
 * the end of one starts the next. Waiting is done through signals, timers and awaited tasks on the
 * event loop.
 */
#include "app/settings/deskphones/lan_tools.h"

#include "app/platform/async/promise.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroSignal>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tarn::settings {

using std::chrono::milliseconds;

namespace {

constexpr qsizetype kMaxHead = 16384;  // status line and headers

// Connected, refused, failed or timed out: whichever comes first (a refusal must not look like
// silence, the sweep tries https only after a quick refusal).
QCoro::Task<bool> connectWithin(QAbstractSocket& socket, const QHostAddress& host, quint16 port, milliseconds limit) {
  // The three handlers hold copies of this promise that share its one result, so the first to
  // resolve it decides what the await below returns.
  platform::Promise<bool> done;
  QTimer timer;
  timer.setSingleShot(true);
  // The handlers are connected before connectToHost, so that an error raised at once is not
  // missed.
  const QMetaObject::Connection up =
      QObject::connect(&socket, &QAbstractSocket::connected, [done]() mutable { done.resolve(true); });
  const QMetaObject::Connection failed = QObject::connect(
      &socket, &QAbstractSocket::errorOccurred, [done](QAbstractSocket::SocketError) mutable { done.resolve(false); });
  QObject::connect(&timer, &QTimer::timeout, [done]() mutable { done.resolve(false); });
  timer.start(limit);
  socket.connectToHost(host, port);
  const bool ok = co_await done;
  // The socket outlives this call while the timer does not: without the disconnects, a later error
  // during the read would still reach this finished wait.
  QObject::disconnect(up);
  QObject::disconnect(failed);
  co_return ok;
}

// Control goes from next() to the child's finished signal, to collect() and back to next(), until
// finish(). Between two children process_ is empty; output_ and flooded_ start afresh for each
// type.
class ProcessBrowse final : public MdnsBrowse {
 public:
  ProcessBrowse(std::function<void(const MdnsHit&)> hit, std::function<void()> ended)
      : hit_(std::move(hit)), ended_(std::move(ended)) {
    budget_.start();
    next();
  }
  ~ProcessBrowse() override {
    alive_ = false;
    if (!process_) return;
    // Killed without waiting on the event loop: the process object goes once its end is reaped.
    QProcess* process = process_.release();
    // The signal handlers point at this object, so they go first. The order matters: a disconnect
    // after the connect below would also remove the deleteLater, and the process object would
    // leak.
    process->disconnect();
    if (process->state() == QProcess::NotRunning) {
      delete process;
      return;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
  }

 private:
  static constexpr milliseconds kBudget{15000};
  static constexpr qsizetype kMaxOutput = 256 * 1024;
  milliseconds remaining() const { return std::max(milliseconds(0), kBudget - milliseconds(budget_.elapsed())); }

  void next() {
    static const char* const kTypes[] = {"_sip._udp", "_sip._tcp", "_http._tcp", "_https._tcp"};
    // The 4 must stay equal to the number of entries in kTypes. A spent budget ends the browse
    // even if types are left.
    if (typeIndex_ >= 4 || remaining() <= milliseconds(0)) return finish();
    type_ = QString::fromLatin1(kTypes[typeIndex_++]);
    process_ = std::make_unique<QProcess>();
    output_.clear();
    flooded_ = false;
    process_->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, [this] { take(); });
    QObject::connect(process_.get(), &QProcess::finished, [this] { collect(); });
    // Qt emits no finished for a program that could not start, so collect() would not run and the
    // browse would hang without this. Other errors, such as the crash reported after a kill, are
    // followed by finished and need nothing here.
    QObject::connect(process_.get(), &QProcess::errorOccurred, [this](QProcess::ProcessError e) {
      if (e == QProcess::FailedToStart) finish();  // no resolver on this machine: the browse ends quietly
    });
    // Each type gets at most 3 s, and less near the end of the budget: with 13 s gone it gets 2 s.
    // A killed child still emits finished, so what it printed until then is parsed.
    QTimer::singleShot(std::min(remaining(), milliseconds(3000)), process_.get(), [this] { process_->kill(); });
    // -t: the cache and what answers now, then exit; -r: resolved to addresses; -p: parsable.
    process_->start(QStringLiteral("avahi-browse"),
                    {QStringLiteral("-p"), QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("-k"), type_});
  }

  // Read as it comes and never past the bound: a flood ends the browse of this type early.
  void take() {
    if (flooded_) return;
    // Asking for one byte more than the bound tells an output of exactly 256 KiB, which is kept
    // whole, from a longer one.
    output_ += process_->read(kMaxOutput + 1 - output_.size());
    if (output_.size() <= kMaxOutput) return;
    flooded_ = true;
    output_.truncate(output_.lastIndexOf('\n') + 1);  // whole lines only
    process_->kill();
  }

  void collect() {
    // The child may end with output still unread, so the rest is fetched before parsing. After a
    // flood this does nothing and the truncated output is used.
    take();
    const QString out = decodeUtf8(output_);
    output_.clear();
    // This runs inside a signal of the process object, which therefore must not be deleted on the
    // spot. The release also leaves process_ empty for the next type.
    process_.release()->deleteLater();
    int taken = 0;
    for (const MdnsHit& h : parseAvahiBrowse(out, type_)) {
      if (++taken > 64 || !alive_) break;
      hit_(h);
    }
    if (alive_) next();
  }

  void finish() {
    if (done_) return;
    done_ = true;
    // Posted rather than called, since the constructor can get here through next() and the caller
    // would not yet hold the browse. The lambda carries its own copy of the callback and does not
    // touch this object.
    QTimer::singleShot(0, [ended = ended_] { ended(); });
  }

  std::function<void(const MdnsHit&)> hit_;
  std::function<void()> ended_;
  std::unique_ptr<QProcess> process_;
  QByteArray output_;
  bool flooded_ = false;
  QElapsedTimer budget_;
  QString type_;
  int typeIndex_ = 0;
  bool done_ = false;
  bool alive_ = true;
};

}  // namespace

LanSocket::LanSocket(std::unique_ptr<QUdpSocket> socket, QString localAddress)
    : socket_(std::move(socket)), localAddress_(std::move(localAddress)) {}

LanSocket::~LanSocket() { close(); }

int LanSocket::localPort() const { return socket_ ? socket_->localPort() : 0; }

// Needs an open socket, so it must not follow close(). The handler can already run during this
// call, before the caller gets control back.
void LanSocket::listen(std::function<void(const LanDatagram&)> onDatagram, std::optional<qsizetype> dropOver) {
  onDatagram_ = std::move(onDatagram);
  dropOver_ = dropOver;
  QObject::connect(socket_.get(), &QUdpSocket::readyRead, socket_.get(), [this] { readAll(); });
  // Datagrams that came in between bind and the connect above have no signal left to announce
  // them, so they are drained here.
  readAll();
}

void LanSocket::readAll() {
  while (socket_ && socket_->hasPendingDatagrams()) {
    const qint64 size = socket_->pendingDatagramSize();
    // A datagram of exactly dropOver bytes still passes. The size is checked before reading, so an
    // oversized one is never copied.
    if (dropOver_ && size > *dropOver_) {
      socket_->readDatagram(nullptr, 0);  // discards it
      ++dropped_;
      continue;
    }
    const QNetworkDatagram d = socket_->receiveDatagram(kMaxPnpDatagram + 1);
    bool ok = false;
    // Senders without an IPv4 form are skipped. Building the text from the number gives plain
    // dotted form even for an IPv4 address mapped into IPv6.
    const quint32 v4 = d.senderAddress().toIPv4Address(&ok);
    if (!ok || !onDatagram_) continue;
    onDatagram_(LanDatagram{QHostAddress(v4).toString(), d.senderPort(), decodeDatagram(d.data())});
  }
}

// May be called repeatedly, and the destructor calls it too. Afterwards localPort() gives 0 and
// socket() must not be used, as it dereferences the emptied pointer.
void LanSocket::close() {
  if (!socket_) return;
  socket_->disconnect();
  socket_->close();
  socket_.reset();
}

QStringList LanTools::listLanAddresses() {
  QStringList out;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    if (!(iface.flags() & QNetworkInterface::IsUp) || (iface.flags() & QNetworkInterface::IsLoopBack)) continue;
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
      const QHostAddress a = entry.ip();
      if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback() || a.isLinkLocal()) continue;
      out << a.toString();
    }
  }
  return out;
}

QCoro::Task<std::optional<ProbeAnswer>> LanTools::httpProbe(QString address, int port, milliseconds timeout) {
  const QHostAddress host(address);
  // QHostAddress parses literals only, so a host name ends here and no name lookup takes place.
  if (host.protocol() != QAbstractSocket::IPv4Protocol) co_return std::nullopt;
  QElapsedTimer clock;
  clock.start();
  // One budget covers connecting, the TLS handshake and reading. With a timeout of 1000 ms it is
  // 2000 ms; if connecting took 900 ms, left() gives 1100. left() never goes below 1 ms, so each
  // wait has a positive limit.
  const milliseconds whole = 2 * timeout;
  auto left = [&] { return std::max(milliseconds(1), whole - milliseconds(clock.elapsed())); };
  const bool tls = port == 443;
  std::unique_ptr<QTcpSocket> socket;
  if (tls) {
    auto ssl = std::make_unique<QSslSocket>();
    // A probe only reads who answers; the phone's self-signed certificate is expected. Whoever
    // answers is unverified, so the request below carries no credential of any kind (no
    // Authorization, no cookie, no token) and must never gain one.
    ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
    socket = std::move(ssl);
  } else {
    socket = std::make_unique<QTcpSocket>();
  }
  // A phone on this LAN is reached directly: asking the system proxy for each of a sweep's
  // hosts costs more CPU than the probe itself.
  socket->setProxy(QNetworkProxy::NoProxy);
  QCoro::Task<bool> connecting = connectWithin(*socket, host, static_cast<quint16>(port), std::min(timeout, left()));
  if (!co_await std::move(connecting)) co_return std::nullopt;
  if (tls) {
    auto* ssl = static_cast<QSslSocket*>(socket.get());
    ssl->startClientEncryption();
    auto encrypting = qCoro(ssl, &QSslSocket::encrypted, left());
    // A failed handshake never emits encrypted, so it ends as a time-out and gives no answer.
    if (!ssl->isEncrypted() && !(co_await std::move(encrypting)).has_value()) co_return std::nullopt;
  }
  // "Connection: close" asks the server to end its answer by closing, which lets the loop below
  // read to the end without looking at Content-Length.
  const QByteArray request = "GET / HTTP/1.1\r\nHost: " + address.toLatin1() + "\r\nUser-Agent: TarnPhone\r\n" +
                             "Accept: */*\r\nConnection: close\r\n\r\n";
  socket->write(request);
  QByteArray data;
  qsizetype headEnd = -1;
  // The loop ends with an answer when the body limit is reached or the peer closes, and with none
  // on a time-out or when the headers do not end within kMaxHead.
  while (true) {
    if (headEnd < 0) {
      headEnd = data.indexOf("\r\n\r\n");
      if (headEnd < 0 && data.size() > kMaxHead) co_return std::nullopt;
    }
    // The body starts four bytes after headEnd, past the blank line: with headEnd 200 and 704
    // bytes read, the body so far has 500.
    if (headEnd >= 0 && data.size() - (headEnd + 4) >= kMaxProbeBody) break;
    // Buffered bytes are looked at before the connection state, because a peer that has already
    // closed may have left data to read.
    if (socket->bytesAvailable() == 0) {
      if (socket->state() != QAbstractSocket::ConnectedState) break;
      if (milliseconds(clock.elapsed()) >= whole) co_return std::nullopt;
      QCoro::Task<bool> reading = qCoro(*socket).waitForReadyRead(left());
      if (!co_await std::move(reading) && socket->bytesAvailable() == 0) {
        if (socket->state() == QAbstractSocket::ConnectedState) co_return std::nullopt;  // time-out
        break;                                                                           // closed by the peer
      }
    }
    data += socket->read(kMaxHead + kMaxProbeBody + 4 - data.size());
  }
  socket->abort();
  co_return readProbeAnswer(port, data);
}

std::unique_ptr<LanSocket> LanTools::openSipProbeSocket() {
  auto socket = std::make_unique<QUdpSocket>();
  // Port 0 lets the system pick a free port; sendSipOptions() later reads it through localPort()
  // and puts it into the request.
  if (!socket->bind(QHostAddress::AnyIPv4, 0)) throw std::runtime_error(socket->errorString().toStdString());
  const std::optional<LanSubnet> subnet = buildLanSubnet(listLanAddresses());
  return std::make_unique<LanSocket>(std::move(socket), subnet ? subnet->ownAddress : QStringLiteral("0.0.0.0"));
}

void LanTools::sendSipOptions(LanSocket& socket, const QString& host) {
  const QHostAddress to(host);
  if (to.protocol() != QAbstractSocket::IPv4Protocol) return;
  const QString text = buildSipOptions(host, socket.localAddress(), socket.localPort(), randomToken);
  socket.socket().writeDatagram(text.toUtf8(), to, 5060);
}

QCoro::Task<QList<std::pair<QString, QString>>> LanTools::readArpTable() {
  // The kernel's table as text (what "arp -an" prints it from); bounded like the tool's output.
  QFile table(QStringLiteral("/proc/net/arp"));
  // A system without this file gives an empty list, the same as an empty table.
  if (!table.open(QIODevice::ReadOnly)) co_return {};
  co_return parseArpTable(decodeUtf8(table.read(1024 * 1024)));
}

std::unique_ptr<LanSocket> LanTools::startPnpListener(std::function<void(const LanDatagram&)> handler) {
  // Another softphone may hold the port too: both reuse options must be set before bind.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw std::runtime_error("socket");
  const int one = 1;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(pnpPort);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    ::close(fd);
    throw std::runtime_error("bind");
  }
  auto socket = std::make_unique<QUdpSocket>();
  // Until this call succeeds the descriptor belongs to this method and is closed by hand;
  // afterwards the QUdpSocket closes it, also when the join below throws.
  if (!socket->setSocketDescriptor(fd, QAbstractSocket::BoundState)) {
    ::close(fd);
    throw std::runtime_error("socket descriptor");
  }
  if (!socket->joinMulticastGroup(QHostAddress(QStringLiteral("224.0.1.75"))))
    throw std::runtime_error(socket->errorString().toStdString());
  auto listener = std::make_unique<LanSocket>(std::move(socket), QStringLiteral("0.0.0.0"));
  // Datagrams that have already arrived are delivered inside this call, so the handler can run
  // before the caller holds the listener.
  listener->listen(std::move(handler), kMaxPnpDatagram);
  return listener;
}

std::unique_ptr<MdnsBrowse> LanTools::mdnsBrowsePhones(std::function<void(const MdnsHit&)> hit,
                                                       std::function<void()> ended) {
  return std::make_unique<ProcessBrowse>(std::move(hit), std::move(ended));
}

}  // namespace tarn::settings
