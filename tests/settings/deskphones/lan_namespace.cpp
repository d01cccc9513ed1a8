/*
 * Moves the test process into fresh user and network namespaces, wires up a veth pair there and
 * tells the tests whether that worked. The outcome is one string worked out during static
 * initialisation: empty means ready, otherwise it holds the reason to skip. lanUnavailable() hands
 * it out, and ip(), which addPhoneAddress() goes through, refuses to run while it is non-empty.
 */
#include "tests/settings/deskphones/lan_namespace.h"

#include <QtCore/QProcess>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarn::test {

namespace {

bool writeFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

bool run(const char* command) { return std::system(command) == 0; }

// Before main: no thread runs yet, so unshare() may still change the process's user namespace.
QString enter() {
  if (std::getenv("TARN_LAN_NS_OFF")) return QStringLiteral("TARN_LAN_NS_OFF is set");
  // Read before unshare(): in the new user namespace nothing is mapped yet, and both calls would
  // return the overflow id.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
    return QStringLiteral("this machine allows no user and network namespaces (unshare failed)");
  // Order matters: without root, the kernel refuses gid_map until setgroups is denied. For uid
  // 1000 the map reads "0 1000 1", which makes that one user root inside.
  if (!writeFile("/proc/self/setgroups", "deny") ||
      !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
    return QStringLiteral("the namespace's id maps could not be written");
  if (!run("ip link set lo up && ip link add v1 type veth peer name v0 && ip addr add 192.168.77.10/24 dev v0 && "
           "ip link set v0 up && ip link set v1 up && ip route add 224.0.0.0/4 dev v0 2>/dev/null"))
    return QStringLiteral("the veth pair could not be made (ip from iproute2 is needed)");
  // Phones' datagrams come from addresses of this same namespace (on v1): let v0 take them.
  if (!run("echo 1 > /proc/sys/net/ipv4/conf/v0/accept_local && echo 0 > /proc/sys/net/ipv4/conf/v0/rp_filter && "
           "echo 0 > /proc/sys/net/ipv4/conf/all/rp_filter"))
    return QStringLiteral("the namespace's address checks could not be relaxed");
  return {};
}

const QString kUnavailable = enter();

}  // namespace

QString lanUnavailable() { return kUnavailable; }

bool ip(const QStringList& args) {
  // After a failed unshare() the process is still on the host's network, and ip would act on that.
  if (!kUnavailable.isEmpty()) return false;
  QProcess p;
  p.start(QStringLiteral("ip"), args);
  return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool addPhoneAddress(const QString& address) {
  return ip({QStringLiteral("addr"), QStringLiteral("add"), address + QStringLiteral("/32"), QStringLiteral("dev"),
             QStringLiteral("v1")});
}

}  // namespace tarn::test
