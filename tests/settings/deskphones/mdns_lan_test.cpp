// mDNS discovery against a real avahi daemon: before main the test process moves into network and
// mount namespaces of its own (needs root: the daemon hands its folder to the "avahi" user, which
// a user namespace cannot map), builds the private /24, mounts a private /run and starts a system
// bus of its own and avahi-daemon on it. Phones publish their address and services with
// avahi-publish; the app's browse (avahi-browse) finds them. Where any of it is missing the test
// skips with the reason. The host's network and its buses are never touched.
#include "app/settings/deskphones/lan_tools.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace tarn::settings;

namespace {

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

const char* const kBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/tarn-mdns/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";

const char* const kAvahiConfig = R"([server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=v0
[publish]
publish-hinfo=no
publish-workstation=no
)";

QString enter() {
  if (std::getenv("TARN_LAN_NS_OFF")) return QStringLiteral("TARN_LAN_NS_OFF is set");
  if (::geteuid() != 0) return QStringLiteral("avahi-daemon needs root in the namespace (not root)");
  for (const char* tool : {"avahi-daemon", "avahi-browse", "avahi-publish", "dbus-daemon", "ip"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty() &&
        QStandardPaths::findExecutable(QString::fromLatin1(tool),
                                       {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
            .isEmpty())
      return QStringLiteral("%1 is not installed (avahi-daemon, avahi-utils)").arg(QLatin1String(tool));
  if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
    return QStringLiteral("no network and mount namespaces (unshare failed)");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
    return QStringLiteral("no private /run");
  if (!run("ip link set lo up && ip link add v1 type veth peer name v0 && ip addr add 192.168.77.10/24 dev v0 && "
           "ip link set v0 up && ip link set v1 up"))
    return QStringLiteral("the veth pair could not be made");
  QDir().mkpath(QStringLiteral("/run/tarn-mdns"));
  QDir().mkpath(QStringLiteral("/run/avahi-daemon"));
  QFile bus(QStringLiteral("/run/tarn-mdns/bus.conf"));
  QFile avahi(QStringLiteral("/run/tarn-mdns/avahi.conf"));
  if (!bus.open(QIODevice::WriteOnly) || bus.write(kBusConfig) < 0 || !avahi.open(QIODevice::WriteOnly) ||
      avahi.write(kAvahiConfig) < 0)
    return QStringLiteral("the daemons' settings could not be written");
  bus.close();
  avahi.close();
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/run/tarn-mdns/bus", 1);
  if (!run("dbus-daemon --config-file=/run/tarn-mdns/bus.conf --fork --print-pid > /run/tarn-mdns/bus.pid"))
    return QStringLiteral("the private system bus did not start");
  // -D returns once the daemon is up (or failed).
  if (!run("avahi-daemon -f /run/tarn-mdns/avahi.conf --no-drop-root --no-chroot --no-rlimits -D 2>/dev/null"))
    return QStringLiteral("avahi-daemon did not start");
  return {};
}

const QString kUnavailable = enter();

// The daemons go with the test process: they would keep the namespace alive.
struct StopDaemons {
  ~StopDaemons() {
    if (!kUnavailable.isEmpty()) return;
    run("avahi-daemon -k 2>/dev/null; kill $(cat /run/tarn-mdns/bus.pid) 2>/dev/null");
  }
} stopDaemons;

class MdnsLan : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kUnavailable.isEmpty()) GTEST_SKIP() << kUnavailable.toStdString();
  }
  // A phone's announcement, kept up while the test runs.
  void publish(const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral("avahi-publish"), args);
    ASSERT_TRUE(p->waitForStarted());
    publishers.push_back(std::move(p));
  }
  void TearDown() override {
    for (auto& p : publishers) {
      p->terminate();
      p->waitForFinished(2000);
    }
  }
  std::vector<std::unique_ptr<QProcess>> publishers;
};

TEST_F(MdnsLan, TheBrowseFindsThePhonesServicesWithTheirAddresses) {
  publish({"-a", "-R", "yealink-t46u.local", "192.168.77.31"});
  publish({"-s", "-H", "yealink-t46u.local", "Yealink T46U", "_sip._udp", "5060"});
  publish({"-a", "-R", "snom-d785.local", "192.168.77.32"});
  publish({"-s", "-H", "snom-d785.local", "snom D785", "_http._tcp", "80"});
  LanTools tools;
  QList<MdnsHit> hits;
  bool ended = false;
  // Announcements take a moment to settle; each browse reads what answers then.
  ASSERT_TRUE(tarn::test::waitUntil(
      [&] {
        hits.clear();
        ended = false;
        auto browse = tools.mdnsBrowsePhones([&](const MdnsHit& h) { hits.append(h); }, [&] { ended = true; });
        // A browse that does not end is tried again.
        return tarn::test::waitUntil([&] { return ended; }, std::chrono::seconds(20)) && hits.size() >= 2;
      },
      std::chrono::seconds(60)));
  QStringList found;
  for (const MdnsHit& h : hits) found.append(h.name + " @ " + h.address);
  found.sort();
  found.removeDuplicates();
  EXPECT_EQ(found, (QStringList{"Yealink T46U @ 192.168.77.31", "snom D785 @ 192.168.77.32"}));
}

}  // namespace
