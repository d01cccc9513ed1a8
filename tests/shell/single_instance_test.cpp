// The single-instance handover between two instances of one user, and what it does with a
// socket or folder that another user planted: it sends nothing there and the app runs as the
// first instance. Cases that need a second user id fork a child that becomes "nobody"; they run
// only as root and are skipped otherwise.
#include "app/shell/single_instance.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtNetwork/QLocalServer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/support/qt_test_support.h"

using namespace tarn::shell;

namespace {

constexpr const char* kSecretLink = "velk://sso?code=secret-code&state=s";

uid_t otherUid() {
  const passwd* nobody = ::getpwnam("nobody");
  return nobody ? nobody->pw_uid : 65534;
}
gid_t otherGid() {
  const passwd* nobody = ::getpwnam("nobody");
  return nobody ? nobody->pw_gid : 65534;
}
bool asRoot() { return ::geteuid() == 0; }

mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The second instance runs in another thread, as it would in another process, while the
// first keeps its event loop turning.
HandoverResult handOverFromThread(const QString& path, const QString& link) {
  HandoverResult result = HandoverResult::primary;
  bool done = false;
  std::thread t([&] {
    result = handOverToRunningInstance(path, link);
    done = true;
  });
  EXPECT_TRUE(tarn::test::waitFor("the hand-over to answer", [&] { return done; }));
  t.join();
  return result;
}

// A process that listens at a path and answers "OK" to anything, reporting what it got. The
// socket file gets `fileOwner` and `mode`; the listener runs as `listenerUid`.
class Squatter {
 public:
  bool start(const QString& path, uid_t fileOwner, mode_t mode, uid_t listenerUid) {
    const QByteArray name = QFile::encodeName(path);
    int ready[2];
    int data[2];
    if (::pipe(ready) != 0 || ::pipe(data) != 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
    const gid_t gid = otherGid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(data[0]);
      const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (s < 0 || ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
      if (::chmod(address.sun_path, mode) != 0) ::_exit(3);
      if (fileOwner != ::geteuid() && ::chown(address.sun_path, fileOwner, gid) != 0) ::_exit(3);
      if (listenerUid != ::geteuid() && (::setgid(gid) != 0 || ::setuid(listenerUid) != 0)) ::_exit(4);
      if (::listen(s, 4) != 0) ::_exit(5);
      if (::write(ready[1], "R", 1) != 1) ::_exit(6);
      for (;;) {
        const int c = ::accept(s, nullptr, nullptr);
        if (c < 0) continue;
        char buffer[1024];
        const ssize_t n = ::read(c, buffer, sizeof buffer);
        if (n > 0 && ::write(data[1], buffer, static_cast<size_t>(n)) == n) (void)!::write(c, "OK\n", 3);
        ::close(c);
      }
    }
    ::close(ready[1]);
    ::close(data[1]);
    data_ = data[0];
    char r = 0;
    const bool listening = pid_ > 0 && ::read(ready[0], &r, 1) == 1 && r == 'R';
    ::close(ready[0]);
    return listening;
  }
  // Ends the process; what it received.
  QByteArray stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    QByteArray got;
    char buffer[1024];
    ssize_t n = 0;
    while (data_ >= 0 && (n = ::read(data_, buffer, sizeof buffer)) > 0) got.append(buffer, n);
    if (data_ >= 0) ::close(data_);
    data_ = -1;
    return got;
  }
  ~Squatter() { stop(); }

 private:
  pid_t pid_ = -1;
  int data_ = -1;
};

// Each test gets its own runtime folder and temporary folder.
class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime.isValid() && temp.isValid());
    savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    savedTemp = qgetenv("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
  }
  void TearDown() override {
    restore("XDG_RUNTIME_DIR", savedRuntime);
    restore("TMPDIR", savedTemp);
  }
  static void restore(const char* name, const QByteArray& value) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
  // The runtime folder and the fallback the tests use in place of the user's own.
  InstanceFolders folders() const { return {runtime.path(), temp.path() + QStringLiteral("/velk-instance")}; }
  QString socketIn(const QString& dir) const { return dir + QStringLiteral("/velk-instance-47001.sock"); }

  // A real instance takes the socket and a good second one hands its link over.
  void expectAGoodHandover(const QString& path) {
    QStringList links;
    SingleInstanceServer server(path, [&](const QString& l) { links << l; }, {});
    ASSERT_TRUE(server.start());
    EXPECT_EQ(handOverFromThread(path, "tel:+15550100"), HandoverResult::handedOver);
    ASSERT_TRUE(tarn::test::waitUntil([&] { return links.size() == 1; }));
    EXPECT_EQ(links.first(), "tel:+15550100");
  }

  // Short names: the folders nest, and a socket path in them must fit in 107 bytes.
  static QString shortTemplate() { return QDir::tempPath() + QStringLiteral("/s-XXXXXX"); }
  QTemporaryDir runtime{shortTemplate()};
  QTemporaryDir temp{shortTemplate()};
  QByteArray savedRuntime;
  QByteArray savedTemp;
};

}  // namespace

TEST_F(SingleInstance, TheKeyFollowsTheHashOfUserAndFlavour) {
  EXPECT_EQ(fnv1a32(""), 2166136261u);
  EXPECT_EQ(fnv1a32("a"), 0xe40c292cu);
  const quint16 key = instanceKey("alice", "prod");
  EXPECT_EQ(key, 47000 + fnv1a32("alice|prod") % 1000);
  EXPECT_GE(key, 47000);
  EXPECT_LT(key, 48000);
  EXPECT_NE(instanceKey("alice", "prod"), instanceKey("bob", "prod"));
  EXPECT_EQ(instanceSocketPath(key, folders()), runtime.path() + QStringLiteral("/velk-instance-%1.sock").arg(key));
}

TEST_F(SingleInstance, SecondInstanceHandsItsLinkToTheFirst) {
  const QString path = instanceSocketPath(47001, folders());
  QStringList links;
  int activations = 0;
  SingleInstanceServer server(
      path, [&](const QString& l) { links << l; }, [&] { ++activations; });
  ASSERT_TRUE(server.start());
  EXPECT_EQ(modeOf(path) & 077, 0u);  // only this user may connect

  EXPECT_EQ(handOverFromThread(path, kSecretLink), HandoverResult::handedOver);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return links.size() == 1; }));
  EXPECT_EQ(links.first(), kSecretLink);
  EXPECT_EQ(activations, 1);

  EXPECT_EQ(handOverFromThread(path, ""), HandoverResult::handedOver);  // no link: just come forward
  ASSERT_TRUE(tarn::test::waitUntil([&] { return activations == 2; }));
  EXPECT_EQ(links.size(), 1);
}

// The first instance's event loop is busy when the link comes (a loaded computer, a long
// layout): the second waits for its answer instead of starting as a second first instance.
TEST_F(SingleInstance, ASecondStartWaitsForABusyFirstInstancesAnswer) {
  const QString path = instanceSocketPath(47001, folders());
  QStringList links;
  SingleInstanceServer server(path, [&](const QString& l) { links << l; }, {});
  ASSERT_TRUE(server.start());
  QTimer::singleShot(0, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); });
  EXPECT_EQ(handOverFromThread(path, kSecretLink), HandoverResult::handedOver);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return links.size() == 1; }));
}

TEST_F(SingleInstance, NoRunningInstanceMeansThisOneIsPrimary) {
  EXPECT_EQ(handOverToRunningInstance(instanceSocketPath(47001, folders()), "tel:1"), HandoverResult::primary);
  EXPECT_EQ(handOverToRunningInstance(QString(), "tel:1"), HandoverResult::primary);
  // A socket left by an instance that crashed is replaced.
  {
    QLocalServer stale;
    ASSERT_TRUE(stale.listen(socketIn(runtime.path())));
    stale.close();
  }
  EXPECT_EQ(handOverToRunningInstance(socketIn(runtime.path()), "tel:1"), HandoverResult::primary);
  expectAGoodHandover(socketIn(runtime.path()));
}

TEST_F(SingleInstance, TheSocketGoesAwayWithTheServerAndASecondServerDoesNotTakeIt) {
  const QString path = instanceSocketPath(47001, folders());
  {
    SingleInstanceServer server(path, {}, {});
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(QFileInfo::exists(path));
    SingleInstanceServer second(path, {}, {});
    EXPECT_FALSE(second.start());
    EXPECT_TRUE(server.isListening());
    EXPECT_EQ(handOverFromThread(path, ""), HandoverResult::handedOver);  // still the first one's
  }
  EXPECT_FALSE(QFileInfo::exists(path));
}

// Which folder holds the socket, by the state of the user's runtime folder and of the fallback
// folder in the user's cache folder.
TEST_F(SingleInstance, OnlyAPrivateFolderOfThisUserHoldsTheSocket) {
  enum class Expect { runtime, fallback, none };
  struct Case {
    const char* name;
    bool needsRoot;
    std::function<void(InstanceFolders&)> plant;
    Expect expect;
  };
  const auto chmodPath = [](const QString& p, mode_t m) { ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), m), 0); };
  const auto chownPath = [](const QString& p) {
    ASSERT_EQ(::chown(QFile::encodeName(p).constData(), otherUid(), otherGid()), 0);
  };
  const Case cases[] = {
      {"a private runtime folder", false, [](InstanceFolders&) {}, Expect::runtime},
      {"no runtime folder", false, [](InstanceFolders& f) { f.runtime += QStringLiteral("/missing"); },
       Expect::fallback},
      {"a runtime folder others may enter", false, [&](InstanceFolders& f) { chmodPath(f.runtime, 0755); },
       Expect::fallback},
      {"a runtime folder that is a link", false,
       [](InstanceFolders& f) {
         const QString link = QFileInfo(f.fallback).path() + "/run-link";
         ASSERT_TRUE(QFile::link(f.runtime, link));
         f.runtime = link;
       },
       Expect::fallback},
      {"a runtime folder of another user", true, [&](InstanceFolders& f) { chownPath(f.runtime); }, Expect::fallback},
      {"a fallback folder others may enter", false,
       [&](InstanceFolders& f) {
         f.runtime.clear();
         ASSERT_TRUE(QDir().mkpath(f.fallback));
         chmodPath(f.fallback, 0777);
       },
       Expect::none},
      {"a fallback folder that is a link to a private folder", false,
       [](InstanceFolders& f) {
         ASSERT_TRUE(QFile::link(f.runtime, f.fallback));
         f.runtime.clear();
       },
       Expect::none},
      {"a fallback folder of another user", true,
       [&](InstanceFolders& f) {
         f.runtime.clear();
         ASSERT_EQ(::mkdir(QFile::encodeName(f.fallback).constData(), 0700), 0);
         chownPath(f.fallback);
       },
       Expect::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !asRoot()) continue;
    // Short paths: a socket's path has at most 107 bytes.
    QTemporaryDir caseRuntime{shortTemplate()};
    QTemporaryDir caseCache{shortTemplate()};
    ASSERT_TRUE(caseRuntime.isValid() && caseCache.isValid());
    InstanceFolders f{caseRuntime.path(), caseCache.path() + QStringLiteral("/velk-instance")};
    const InstanceFolders given = f;
    c.plant(f);
    const QString dir = instanceDirectory(f);
    switch (c.expect) {
      case Expect::runtime:
        EXPECT_EQ(dir, given.runtime);
        break;
      case Expect::fallback:
        EXPECT_EQ(dir, given.fallback);
        EXPECT_EQ(modeOf(given.fallback), 0700u);
        break;
      case Expect::none:
        EXPECT_EQ(dir, QString());
        break;
    }
    const QString path = instanceSocketPath(47001, f);
    if (c.expect == Expect::none) {
      // No handover at all: the app runs as the first instance, without a server.
      EXPECT_EQ(path, QString());
      EXPECT_EQ(handOverToRunningInstance(path, kSecretLink), HandoverResult::primary);
      SingleInstanceServer server(path, {}, {});
      EXPECT_FALSE(server.start());
    } else {
      expectAGoodHandover(path);
    }
    // The planted owners and modes must not keep the folders from being cleaned up.
    ::chown(QFile::encodeName(given.runtime).constData(), ::geteuid(), ::getegid());
    ::chmod(QFile::encodeName(given.runtime).constData(), 0700);
  }
}

// The user's own folders, not what the environment of one run says: two starts with other
// runtime and temporary folders meet at the same socket, and the fallback lies in the cache
// folder of the user, never in the shared temporary folder.
TEST_F(SingleInstance, TheFoldersOfTheUserDoNotFollowTheRuntimeOrTemporaryFolderOfARun) {
  const InstanceFolders first = InstanceFolders::ofThisUser();
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temp.path()));
  qputenv("TMPDIR", QFile::encodeName(runtime.path()));
  const InstanceFolders second = InstanceFolders::ofThisUser();
  EXPECT_EQ(first.runtime, second.runtime);
  EXPECT_EQ(first.fallback, second.fallback);
  EXPECT_EQ(first.runtime, QStringLiteral("/run/user/%1").arg(::geteuid()));
  EXPECT_FALSE(first.fallback.startsWith(QDir::tempPath()));
  // (A test's own cache folder may lie under /tmp, when the build does.)
  if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME")) {
    EXPECT_FALSE(first.fallback.startsWith(QStringLiteral("/tmp/")));
  }
  EXPECT_TRUE(first.fallback.endsWith(QStringLiteral("/.cache/velk-instance")) ||
              first.fallback.startsWith(qEnvironmentVariable("XDG_CACHE_HOME")));
}

// Something planted at the socket's path gets no link, and the app starts as the first
// instance, replacing it.
TEST_F(SingleInstance, APlantedSocketGetsNothingAndTheAppStartsAsTheFirstInstance) {
  struct Case {
    const char* name;
    bool needsRoot;
    uid_t fileOwner;
    mode_t mode;
    uid_t listener;
  };
  const uid_t us = ::geteuid();
  const Case cases[] = {
      {"a socket others may connect to", false, us, 0777, us},
      {"a socket of another user", true, otherUid(), 0700, otherUid()},
      {"a socket of ours with another user listening", true, us, 0700, otherUid()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !asRoot()) continue;
    const QString path = socketIn(runtime.path());
    Squatter squatter;
    ASSERT_TRUE(squatter.start(path, c.fileOwner, c.mode, c.listener));
    EXPECT_EQ(handOverFromThread(path, kSecretLink), HandoverResult::primary);
    EXPECT_EQ(squatter.stop(), QByteArray());
    expectAGoodHandover(path);
  }
  // Not a socket at all.
  const QString path = socketIn(runtime.path());
  QFile planted(path);
  ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
  planted.close();
  EXPECT_EQ(handOverToRunningInstance(path, kSecretLink), HandoverResult::primary);
  expectAGoodHandover(path);
}

// A process of another user that reaches the socket anyway (it keeps the right to pass file
// permissions) is turned away by the first instance.
TEST_F(SingleInstance, AConnectionFromAnotherUserIsDropped) {
  if (!asRoot()) GTEST_SKIP() << "needs a second user id";
  const QString path = instanceSocketPath(47001, folders());
  QStringList links;
  SingleInstanceServer server(path, [&](const QString& l) { links << l; }, {});
  ASSERT_TRUE(server.start());
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const uid_t uid = otherUid();
  const gid_t gid = otherGid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    // Become "nobody" but keep the right to pass file permissions, so the peer check is what
    // stands in the way.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    caps[0].effective = caps[0].permitted = 1u << CAP_DAC_OVERRIDE;
    // The child reports through the pipe: its outcome byte, then any reply it got. Something
    // else in this process may reap children, so its exit status is not waited for.
    const auto finish = [&](char outcome, const char* reply, ssize_t n) {
      (void)!::write(report[1], &outcome, 1);
      if (n > 0) (void)!::write(report[1], reply, static_cast<size_t>(n));
      ::_exit(0);
    };
    if (::prctl(PR_SET_KEEPCAPS, 1) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) finish('C', nullptr, 0);
    if (::syscall(SYS_capset, &header, caps) != 0) finish('C', nullptr, 0);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (s < 0 || ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      finish('U', nullptr, 0);
    // The first instance may have closed the connection already: no SIGPIPE for that.
    const char message[] = "LINK velk://sso?code=stolen&state=s\n";
    (void)::send(s, message, sizeof message - 1, MSG_NOSIGNAL);
    pollfd p{s, POLLIN, 0};
    char reply[16] = {};
    const ssize_t n = ::poll(&p, 1, 3000) == 1 ? ::read(s, reply, sizeof reply) : -1;
    finish('K', reply, n);
  }
  ::close(report[1]);
  // Everything the child wrote, up to its end (the pipe's end of file).
  QByteArray got;
  const bool ended = tarn::test::waitUntil(
      [&] {
        pollfd p{report[0], POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) return false;
        char chunk[32];
        const ssize_t n = ::read(report[0], chunk, sizeof chunk);
        if (n > 0) got.append(chunk, static_cast<int>(n));
        return n == 0;
      },
      std::chrono::seconds(20));
  ::close(report[0]);
  int status = 0;
  (void)::waitpid(pid, &status, WNOHANG);
  ASSERT_TRUE(ended) << "the other user's process did not finish";
  ASSERT_FALSE(got.isEmpty());
  if (got.at(0) == 'C') GTEST_SKIP() << "this machine does not let a process keep its capabilities across setuid";
  ASSERT_EQ(got.at(0), 'K') << "the other user could not reach the socket";
  EXPECT_EQ(got.size(), 1) << "the other user got an answer";
  tarn::test::drainEvents();  // what reached the socket has been read
  EXPECT_TRUE(links.isEmpty());
}

TEST_F(SingleInstance, ASecondStartWithFilesHandsThemToTheFirst) {
  const QString path = instanceSocketPath(47001, folders());
  QList<HandedShare> shares;
  QStringList links;
  int activations = 0;
  SingleInstanceServer server(
      path, [&](const QString& l) { links << l; }, [&] { ++activations; });
  server.setShareHandler([&](const HandedShare& s) { shares << s; });
  ASSERT_TRUE(server.start());
  const QStringList files = {"/home/u/Pictures/harbour view.png", "/home/u/notes \"draft\".txt"};
  HandoverResult result = HandoverResult::primary;
  bool done = false;
  std::thread t([&] {
    result = handOverShare(path, files, QStringLiteral("two lines\nof text"));
    done = true;
  });
  ASSERT_TRUE(tarn::test::waitFor("the hand-over to answer", [&] { return done; }));
  t.join();
  EXPECT_EQ(result, HandoverResult::handedOver);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return shares.size() == 1; }));
  EXPECT_EQ(shares.first().files, files);
  EXPECT_EQ(shares.first().text, QStringLiteral("two lines\nof text"));
  EXPECT_EQ(activations, 1);
  EXPECT_TRUE(links.isEmpty());
}

TEST(ShareMessage, OnlyAbsolutePathsOfPrintableTextWithSomethingToShareAreTaken) {
  const struct {
    const char* what;
    QByteArray json;
    bool taken;
  } cases[] = {
      {"files", R"({"files":["/a/b.png","/c d.txt"]})", true},
      {"a text alone", R"({"files":[],"text":"hello"})", true},
      {"nothing to share", R"({"files":[],"text":"  "})", false},
      {"a relative path", R"({"files":["b.png"]})", false},
      {"a control character in a path", R"({"files":["/a\nb"]})", false},
      {"a path that is not text", R"({"files":[7]})", false},
      {"files not a list", R"({"files":"/a"})", false},
      {"a text that is not text", R"({"files":["/a"],"text":3})", false},
      {"not an object", R"(["/a"])", false},
      {"not JSON", "/a /b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readShareMessage(c.json).has_value(), c.taken);
  }
  QStringList many;
  for (int i = 0; i < 101; ++i) many.append(QStringLiteral("/f%1").arg(i));
  EXPECT_FALSE(readShareMessage(shareMessage(many, {})));
  many.removeLast();
  EXPECT_EQ(readShareMessage(shareMessage(many, {}))->files.size(), 100);
  EXPECT_FALSE(readShareMessage(shareMessage({"/a"}, QString(65537, u'x'))));
  EXPECT_FALSE(shareMessage({"/a"}, QStringLiteral("x\ny")).contains('\n'));  // one line on the wire
}
