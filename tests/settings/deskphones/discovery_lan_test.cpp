// Discovery on a private /24 with real sockets: phones answering HTTP (a Server header, a 401
// realm), SIPp answering OPTIONS with its User-Agent, ARP entries, plug-and-play SUBSCRIBEs to
// 224.0.1.75, a host refusing port 80 and a silent one; what a probe sends. All inside the test's own network
// namespace (lan_namespace.h); never the host's network.
#include "app/platform/async/detach.h"
#include "app/settings/deskphones/discovered_phones.h"
#include "tests/settings/deskphones/lan_namespace.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>

#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <set>

using namespace tarn::settings;
using namespace std::chrono_literals;
using tarn::test::addPhoneAddress;
using tarn::test::ip;
using tarn::test::kLanPrefix;
using tarn::test::runTask;
using tarn::test::waitUntil;
using S = DiscoverySource;
using V = tarn::types::PhoneVendor;

namespace {

// host(20) is the LAN prefix followed by ".20".
QString host(int n) { return kLanPrefix + u'.' + QString::number(n); }

// Answers every request on address:port with `reply`; counts the connections and keeps what
// they sent.
class TinyHttp {
 public:
  // The address must already exist on an interface, because listening starts here; a failed bind
  // shows only in ok().
  TinyHttp(const QString& address, quint16 port, QByteArray reply) : reply_(std::move(reply)) {
    ok_ = server_.listen(QHostAddress(address), port);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* c = server_.nextPendingConnection()) {
        ++connections_;
        // The socket itself is the context object, so this handler goes away with it.
        QObject::connect(c, &QTcpSocket::readyRead, c, [this, c] {
          received_ += c->readAll();
          // A request may arrive in pieces, so the answer waits for the blank line that ends its
          // headers. An empty `reply` means a host that accepts the connection and says nothing.
          if (!received_.contains("\r\n\r\n") || reply_.isEmpty()) return;
          c->write(reply_);
          c->disconnectFromHost();
        });
        // Without this, finished sockets would stay as children of the server until it is
        // destroyed.
        QObject::connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
      }
    });
  }
  bool ok() const { return ok_; }
  int connections() const { return connections_; }
  const QByteArray& received() const { return received_; }

 private:
  QTcpServer server_;
  QByteArray reply_;
  QByteArray received_;
  bool ok_ = false;
  int connections_ = 0;
};

// The real tools, with every HTTP probe noted.
class RecordingTools : public LanTools {
 public:
  QCoro::Task<std::optional<ProbeAnswer>> httpProbe(QString address, int port, std::chrono::milliseconds t) override {
    probes.insert({address, port});
    return LanTools::httpProbe(address, port, t);
  }
  // A set, so a count of 1 says that the address and port were probed, not how many times.
  std::set<std::pair<QString, int>> probes;
};

// SIPp answering one OPTIONS on address:5060 with a vendor's User-Agent.
class SippOptionsPhone {
 public:
  SippOptionsPhone(const QString& address, const QString& userAgent) {
    QFile f(dir_.filePath(QStringLiteral("uas.xml")));
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("<?xml version=\"1.0\"?>\n<scenario name=\"options\">\n<recv request=\"OPTIONS\"/>\n"
                           "<send><![CDATA[\nSIP/2.0 200 OK\n[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]\n"
                           "[last_Call-ID:]\n[last_CSeq:]\nUser-Agent: %1\nContent-Length: 0\n\n]]></send>\n"
                           "</scenario>\n")
                .arg(userAgent)
                .toUtf8());
    // Closed before SIPp starts, so that the buffered scenario is on disk when SIPp reads it.
    f.close();
    process_.setWorkingDirectory(dir_.path());
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // `-m 1` makes SIPp exit after one call, which answered() relies on; `-timeout 60` ends it if
    // no call comes. The arguments are kept so that keepRunning() can start the same phone again.
    args_ = {QStringLiteral("-sf"),      f.fileName(),
             QStringLiteral("-i"),       address,
             QStringLiteral("-p"),       QStringLiteral("5060"),
             QStringLiteral("-m"),       QStringLiteral("1"),
             QStringLiteral("-nostdin"), QStringLiteral("-timeout"),
             QStringLiteral("60")};
    process_.start(QStringLiteral("sipp"), args_);
    started_ = process_.waitForStarted(5000);
  }
  // Before it answered: a SIPp that ended early (its address not usable yet on a loaded machine)
  // is started again; what it said is kept for the failure message.
  void keepRunning() {
    if (process_.state() != QProcess::NotRunning) return;
    said_ += QString::fromLocal8Bit(process_.readAll());
    process_.start(QStringLiteral("sipp"), args_);
    process_.waitForStarted(5000);
  }
  std::string said() { return (said_ + QString::fromLocal8Bit(process_.readAll())).toStdString(); }
  ~SippOptionsPhone() {
    // A SIPp still waiting for its call is killed, and the wait lets it end before its working
    // directory is removed with dir_.
    process_.kill();
    process_.waitForFinished(3000);
  }
  bool started() const { return started_; }
  // The exit stands for the reply: SIPp ends with code 0 once its single call went through, so
  // this is false while it still waits.
  bool answered() { return process_.state() == QProcess::NotRunning && process_.exitCode() == 0; }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  QStringList args_;
  QString said_;
  bool started_ = false;
};

// `found` is kept as a bare pointer in the callback, so the list must outlive the notifier. The
// LAN check is the real one, here run against the namespace's interfaces.
DiscoveryInputs inputs(std::shared_ptr<LanTools> tools, QList<FoundPhone>* found = nullptr) {
  DiscoveryInputs in;
  in.capabilities.mdns = false;  // no mDNS responder runs inside the namespace
  in.tools = std::move(tools);
  in.lanCheck = lanConnectionCheck;
  if (found) in.onFound = [found](const FoundPhone& p) { found->append(p); };
  return in;
}

// The pointer leads into s.items and holds only while that list is unchanged. Several records can
// share an address, as when two MACs announce themselves from one; the first is returned.
const FoundPhone* byAddress(const DiscoveredPhoneState& s, const QString& address) {
  for (const FoundPhone& p : s.items)
    if (p.addr == address) return &p;
  return nullptr;
}

// lanUnavailable() gives the reason the namespace can't be used, or an empty string. Skipping in
// SetUp keeps the test's body from running, so no test of this fixture sends anything outside the
// namespace.
class DiscoveryLan : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarn::test::lanUnavailable().isEmpty()) GTEST_SKIP() << tarn::test::lanUnavailable().toStdString();
  }
};

// Each host shows one way to be found or passed over: .20 by HTTP and ARP, .22 by SIP, .23 by ARP
// alone, .26 by its 401 realm. The others, .21 with a mute port 443, .24 with nothing and .27 with
// an unknown MAC, must stay off the list.
TEST_F(DiscoveryLan, SweepProbesArpAndSipFoldIntoOneList) {
  for (int n : {20, 21, 22, 26}) ASSERT_TRUE(addPhoneAddress(host(n)));
  TinyHttp yealink(host(20), 80, "HTTP/1.1 200 OK\r\nServer: Yealink SIP-T46S 66.86.0.15\r\nContent-Length: 0\r\n\r\n");
  TinyHttp https(host(21), 443, {});  // 80 refused at once: 443 must be tried
  TinyHttp gigaset(
      host(26), 80,
      "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"Gigaset N510 IP PRO\", nonce=\"1\"\r\n"
      "Content-Length: 0\r\n\r\n");
  ASSERT_TRUE(yealink.ok() && https.ok() && gigaset.ok());
  SippOptionsPhone grandstream(host(22), QStringLiteral("Grandstream GXP2170 1.0.11.23"));
  ASSERT_TRUE(grandstream.started());
  // SIPp is up once its port is taken.
  ASSERT_TRUE(tarn::test::waitFor("SIPp's port", [&] {
    // Called on each round of the wait, so a SIPp that ended early gets another start before the
    // port is tried.
    grandstream.keepRunning();
    QUdpSocket probe;
    // The bind succeeds while the port is still free, so its failure is the sign that SIPp holds
    // it. A socket that did get the port is closed at the end of the round, leaving it for SIPp.
    return !probe.bind(QHostAddress(host(22)), 5060);
  })) << grandstream.said();
  // The ARP table: a snom that answers nothing, an unknown device, and a MAC for the Yealink.
  ASSERT_TRUE(ip({"neigh", "add", host(23), "lladdr", "00:04:13:aa:bb:cc", "dev", "v0"}));
  ASSERT_TRUE(ip({"neigh", "add", host(27), "lladdr", "a0:b1:c2:d3:e4:f5", "dev", "v0"}));
  // `replace` works whether or not the kernel already has an entry for this address; `add` would
  // fail on an existing one.
  ASSERT_TRUE(ip({"neigh", "replace", host(20), "lladdr", "a4:b1:c2:d3:e4:f5", "dev", "v0"}));

  auto tools = std::make_shared<RecordingTools>();
  QList<FoundPhone> found;
  DiscoveredPhonesNotifier notifier(inputs(tools, &found));
  runTask(notifier.scan(), 60s);
  const DiscoveredPhoneState& s = notifier.state();
  EXPECT_FALSE(s.scanning);
  // A /24 has 254 host addresses, 1 to 254; without the machine's own, 253 are left to probe.
  EXPECT_EQ(s.total, 253);
  EXPECT_EQ(s.probed, 253);
  EXPECT_EQ(s.subnet, kLanPrefix);
  EXPECT_EQ(tools->probes.count({tarn::test::kOwnAddress, 80}), 0u);

  const FoundPhone* y = byAddress(s, host(20));
  ASSERT_TRUE(y);
  EXPECT_EQ(y->vendor, V::yealink);
  EXPECT_EQ(y->model, QStringLiteral("SIP-T46S"));
  EXPECT_EQ(y->firmware, QStringLiteral("66.86.0.15"));
  EXPECT_EQ(y->httpPort, 80);
  EXPECT_EQ(y->mac, QStringLiteral("a4b1c2d3e4f5"));  // from the ARP table, though its prefix is not listed
  // The HTTP answer and the ARP entry share the address .20, so they end up in one record that
  // names both sources.
  EXPECT_EQ(y->sources, (QSet<S>{S::probe, S::arp}));
  EXPECT_EQ(y->displayId(), QStringLiteral("a4b1c2d3e4f5"));

  EXPECT_EQ(tools->probes.count({host(21), 443}), 1u);
  // The connection arrived, but the host sent nothing back, so there is no answer to recognise a
  // phone by.
  EXPECT_EQ(https.connections(), 1);
  EXPECT_EQ(tools->probes.count({host(24), 80}), 1u);  // silent for 600 ms: not tried again
  EXPECT_EQ(tools->probes.count({host(24), 443}), 0u);

  // Nothing listens for HTTP on .22, so the vendor and model can only come from the User-Agent of
  // the OPTIONS reply.
  const FoundPhone* g = byAddress(s, host(22));
  ASSERT_TRUE(g) << "SIPp's reply was not heard";
  EXPECT_EQ(g->vendor, V::grandstream);
  EXPECT_EQ(g->model, QStringLiteral("GXP2170"));
  EXPECT_TRUE(grandstream.answered());

  const FoundPhone* snom = byAddress(s, host(23));
  ASSERT_TRUE(snom);
  // This host answers no probe: the vendor is read from the MAC's prefix, 00:04:13.
  EXPECT_EQ(snom->vendor, V::snom);
  EXPECT_EQ(snom->sourceWire(), QStringLiteral("arp"));
  // An ARP entry with an unlisted prefix is not enough for a record. The prefix of .20 is unlisted
  // too, but that host was recognised by its HTTP answer.
  EXPECT_EQ(byAddress(s, host(27)), nullptr);

  const FoundPhone* realm = byAddress(s, host(26));
  ASSERT_TRUE(realm);
  EXPECT_EQ(realm->vendor, V::gigaset);
  EXPECT_EQ(realm->model, QStringLiteral("N510"));
  // The four are .20, .22, .23 and .26.
  EXPECT_EQ(s.items.size(), 4);
  // The callback saw each merge; the last record it saw of the Yealink carries the MAC.
  EXPECT_FALSE(found.isEmpty());
}

// The probe asks a stranger on the LAN (over TLS without checking who it is), so it carries
// no credential: its request holds only these four headers.
TEST_F(DiscoveryLan, TheProbeSendsNoCredential) {
  ASSERT_TRUE(addPhoneAddress(host(30)));
  TinyHttp phone(host(30), 80, "HTTP/1.1 200 OK\r\nServer: Yealink SIP-T46S\r\nContent-Length: 0\r\n\r\n");
  ASSERT_TRUE(phone.ok());
  const std::optional<ProbeAnswer> answer = runTask(LanTools().httpProbe(host(30), 80, 2s));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->headers.value("server"), "Yealink SIP-T46S");
  // Only the part before the blank line is split. Splitting at '\n' leaves a '\r' at the end of a
  // line, hence the trimming below.
  const QList<QByteArray> lines = phone.received().left(phone.received().indexOf("\r\n\r\n")).split('\n');
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.first().trimmed(), "GET / HTTP/1.1");
  QStringList names;
  for (qsizetype i = 1; i < lines.size(); ++i)
    names.append(QString::fromLatin1(lines[i].left(lines[i].indexOf(':'))).trimmed().toLower());
  // Sorted because the order in which the headers are sent doesn't matter, only which ones there
  // are.
  names.sort();
  EXPECT_EQ(names.join(u','), "accept,connection,host,user-agent") << phone.received().toStdString();
}

// A phone on the LAN is asked directly, whatever proxy the app is set to use.
TEST_F(DiscoveryLan, TheProbeGoesPastTheAppsProxy) {
  ASSERT_TRUE(addPhoneAddress(host(31)));
  TinyHttp phone(host(31), 80, "HTTP/1.1 200 OK\r\nServer: Yealink SIP-T46S\r\nContent-Length: 0\r\n\r\n");
  ASSERT_TRUE(phone.ok());
  // The application proxy is shared by the whole process, so the earlier one is kept to be put
  // back.
  const QNetworkProxy before = QNetworkProxy::applicationProxy();
  // Nothing listens there: a probe sent through it would fail.
  QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
  const std::optional<ProbeAnswer> answer = runTask(LanTools().httpProbe(host(31), 80, 2s));
  // Restored before the assertion: a failing ASSERT_TRUE returns at once and would leave the dead
  // proxy set for the tests that follow.
  QNetworkProxy::setApplicationProxy(before);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->headers.value("server"), "Yealink SIP-T46S");
}

// A silent address holds its probe for 600 ms, so a budget of 700 ms lets the first probes end and
// cuts off the rest. The total stays 253, which lets a reader of the state tell a sweep cut short
// from a complete one.
TEST_F(DiscoveryLan, DeadlineLeavesProbedBelowTotal) {
  auto in = inputs(std::make_shared<LanTools>());
  in.tuning.sweepBudget = 700ms;
  DiscoveredPhonesNotifier notifier(std::move(in));
  runTask(notifier.scan(), 30s);
  EXPECT_FALSE(notifier.state().scanning);
  EXPECT_EQ(notifier.state().total, 253);
  EXPECT_GT(notifier.state().probed, 0);
  EXPECT_LT(notifier.state().probed, 253);
}

TEST_F(DiscoveryLan, StopEndsAScanAndASecondScanWaits) {
  DiscoveredPhonesNotifier notifier(inputs(std::make_shared<LanTools>()));
  bool ended = false;
  // The lambda has a name because its coroutine reads the captures from the closure after it
  // resumes; a temporary closure would be gone by then.
  auto scanning = [&]() -> QCoro::Task<void> {
    co_await notifier.scan();
    ended = true;
  };
  tarn::platform::detach(scanning());
  // Sixteen probed addresses show that the sweep is under way, with most of the 253 still to come.
  ASSERT_TRUE(waitUntil([&] { return notifier.state().probed >= 16; }));
  // If this call waited for the first scan or replaced it, `scanning` could already be false at
  // the next check.
  runTask(notifier.scan());  // does nothing while scanning
  EXPECT_TRUE(notifier.state().scanning);
  runTask(notifier.stopAll());
  EXPECT_FALSE(notifier.state().scanning);
  // The first scan() must itself return after the stop; waiting for it also keeps its coroutine
  // from outliving the notifier and `ended`.
  ASSERT_TRUE(waitUntil([&] { return ended; }));
  EXPECT_LT(notifier.state().probed, 253);
  EXPECT_FALSE(notifier.state().scanning);
}

// The text holds %3a, an encoded colon, next to the marker %1. arg() fills only the
// lowest-numbered marker, in all its places, so one call gives "MAC%3a805EC0A1B2C3" and leaves %3
// alone; a second arg() would write into the %3.
QByteArray subscribeFrom(const QString& mac) {
  return QStringLiteral(
             "SUBSCRIBE sip:MAC%3a%1@224.0.1.75 SIP/2.0\r\n"
             "Via: SIP/2.0/UDP 192.168.77.25:5060;branch=z9hG4bK%1\r\n"
             "From: <sip:MAC%3a%1@224.0.1.75>;tag=1\r\nTo: <sip:MAC%3a%1@224.0.1.75>\r\n"
             "Call-ID: %1@192.168.77.25\r\nCSeq: 1 SUBSCRIBE\r\n"
             "Event: ua-profile;profile-type=\"device\";vendor=\"Yealink\";model=\"T46U\"\r\n"
             "Contact: <sip:192.168.77.25:5060>;+sip.instance=\"<urn:uuid:00100000-0000-1000-8000-%1>\"\r\n"
             "User-Agent: Yealink SIP-T46U 108.86.0.20\r\nExpires: 0\r\nContent-Length: 0\r\n\r\n")
      .arg(mac)
      .toUtf8();
}

TEST_F(DiscoveryLan, PlugAndPlayListenerHearsTheGroup) {
  ASSERT_TRUE(addPhoneAddress(host(25)));
  // Another program holding the port with both reuse options does not keep the listener out.
  const int other = ::socket(AF_INET, SOCK_DGRAM, 0);
  // The two options have to be set before bind() to count for this socket.
  const int one = 1;
  ::setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ::setsockopt(other, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(5060);
  ASSERT_EQ(::bind(other, reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);

  DiscoveredPhonesNotifier notifier(inputs(std::make_shared<LanTools>()));
  runTask(notifier.startListening());
  ASSERT_TRUE(notifier.state().listening);
  runTask(notifier.startListening());  // a second start keeps the one listener
  EXPECT_TRUE(notifier.state().listening);

  QUdpSocket phone;
  ASSERT_TRUE(phone.bind(QHostAddress(host(25)), 5062));
  // The route to a multicast group doesn't follow from the sender's address, so the interface is
  // named; otherwise the kernel would choose one.
  phone.setMulticastInterface(QNetworkInterface::interfaceFromName(QStringLiteral("v1")));
  const QHostAddress group(QStringLiteral("224.0.1.75"));
  // writeDatagram() returns the bytes sent or -1, so this is true only when the whole datagram
  // went out.
  auto send = [&](const QByteArray& bytes) { return phone.writeDatagram(bytes, group, 5060) == bytes.size(); };
  ASSERT_TRUE(send(subscribeFrom(QStringLiteral("805EC0A1B2C3"))));
  ASSERT_TRUE(send(subscribeFrom(QStringLiteral("805EC0A1B2C4"))));  // a second MAC at the same address
  ASSERT_TRUE(send(QByteArray(9000, 'x')));                          // too big: dropped unread
  ASSERT_TRUE(send(QByteArray("SUBSCRIBE nonsense\r\n\r\n")));
  // Datagrams arrive only as the event loop runs, hence the wait. The two valid ones differ in MAC
  // but not in address and must give two records; the oversized one and the malformed one make the
  // two drops.
  ASSERT_TRUE(waitUntil([&] { return notifier.state().items.size() == 2 && notifier.droppedDatagrams() == 2; }))
      << notifier.state().items.size() << " " << notifier.droppedDatagrams();
  const FoundPhone& p = notifier.state().items[0];
  // Sent in capitals, kept in lower case, so the same phone matches its MAC from other sources.
  EXPECT_EQ(p.mac, QStringLiteral("805ec0a1b2c3"));
  EXPECT_EQ(p.addr, host(25));
  // The port is the one the datagram really came from, 5062, although the message's Via and
  // Contact say 5060.
  EXPECT_EQ(p.sipPort, 5062);
  // The Event header says "T46U" and the User-Agent "SIP-T46U"; the latter is what the record
  // takes.
  EXPECT_EQ(p.model, QStringLiteral("SIP-T46U"));
  EXPECT_EQ(p.sourceWire(), QStringLiteral("pnp_multicast"));
  EXPECT_TRUE(p.sipMessage->startsWith(QLatin1String("SUBSCRIBE ")));
  EXPECT_EQ(notifier.state().items[1].addr, host(25));

  runTask(notifier.stopListening());
  EXPECT_FALSE(notifier.state().listening);
  ::close(other);
}

TEST(Discovery, RefusalsStartNothing) {
  struct NoAddresses : LanTools {
    QStringList listLanAddresses() override { return {QStringLiteral("203.0.113.5")}; }
  };
  const std::pair<bool, LanRefusal> cases[] = {{false, LanRefusal::notLan}, {true, LanRefusal::noPrivateAddress}};
  for (const auto& [lan, refusal] : cases) {
    DiscoveryInputs in;
    in.tools = std::make_shared<NoAddresses>();
    in.lanCheck = [lan]() -> QCoro::Task<bool> { co_return lan; };
    DiscoveredPhonesNotifier notifier(std::move(in));
    runTask(notifier.startListening());
    runTask(notifier.scan());
    // One refusal is expected after both calls, so listening and scanning must come to the same
    // reason.
    EXPECT_EQ(notifier.state().refusal, refusal);
    EXPECT_FALSE(notifier.state().listening);
    EXPECT_FALSE(notifier.state().scanning);
  }
}

// A sighting can come in late, after its page is closed. The record has a MAC and a source, so it
// is the dispose() before it that keeps the list empty.
TEST(Discovery, DisposedNotifierIgnoresSightings) {
  DiscoveryInputs in;
  in.tools = std::make_shared<LanTools>();
  DiscoveredPhonesNotifier notifier(std::move(in));
  notifier.dispose();
  FoundPhone p;
  p.mac = QStringLiteral("805ec0a1b2c3");
  p.sources = {S::label};
  notifier.merge(p);
  EXPECT_TRUE(notifier.state().items.isEmpty());
}

}  // namespace
