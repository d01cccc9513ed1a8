// A real restart on the real key store: gnome-keyring on a private D-Bus session, the stand-in
// server, a first run that signs in through its window, and then the host program as a process
// of its own. The second run's requests carry the saved session's token; a message queued while
// the server was away, by a first run killed with SIGKILL, is posted once by the next run.
// The first run of the crash case is this program again, started on its child test alone.
// Each case is a program of its own (TARN_HOST_CRASH_CASE picks the crash case): a process has
// one session bus connection, and each case has a bus and a keyring of its own.

// The host's library brings Qt Widgets, but this program's application is a QGuiApplication:
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QUrlQuery>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <string>

#include "app/auth/ui/sign_in_screen_state.h"
#include "app/core/accounts/secret_service_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/offline/blob_store.h"
#include "app/core/offline/offline_services.h"
#include "app/core/offline/outbox.h"
#include "app/platform/async/clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "app/shell/app_entry.h"
#include "app/shell/app_shell.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_status.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/core/accounts/private_session.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/window_support.h"

using tarn::test::waitUntil;

namespace {

const QString kMessages = QStringLiteral("/api/v1/chat/rooms/room-ops/messages");
const QString kQueuedText = QStringLiteral("Queued before the crash");
constexpr const char* kChildFlag = "TARN_RESTART_CHILD_SERVER";

QString signInLink(const QString& server) {
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("server"), server);
  return QStringLiteral("velk://signin?") + q.toString(QUrl::FullyEncoded);
}

// What the key store holds now, read as a later run would.
std::optional<QString> storedValue(const QString& key) {
  tarn::core::SecureStore store(std::make_shared<tarn::core::SecretServiceKeyStore>());
  return tarn::test::runTask(store.read(key));
}

// Starts the app in this process on the real key store and signs in as the demo user through
// the sign-in form; returns once the session is in the key store.
void signInThroughTheForm(QQmlApplicationEngine& engine, const QString& server) {
  tarn::shell::AppStartOptions options;
  options.singleInstance = false;
  options.keyStore = std::make_shared<tarn::core::SecretServiceKeyStore>();
  options.arguments = {signInLink(server)};
  ASSERT_EQ(tarn::shell::runApp(engine, options), tarn::shell::AppStartResult::running);
  tarn::shell::AppShell* shell = tarn::shell::AppShell::instance();
  ASSERT_NE(shell, nullptr);
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/login"; }, std::chrono::seconds(20)));
  // The link asks before it sets the server: say yes.
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
  ASSERT_NE(window, nullptr);
  QQuickItem* yes = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    yes = tarn::test::visibleItem(window->contentItem(), QStringLiteral("link-signin-confirm"));
    return yes != nullptr;
  }));
  QMetaObject::invokeMethod(yes, "clicked");
  ASSERT_TRUE(waitUntil(
      [&] { return !tarn::test::visibleItem(window->contentItem(), QStringLiteral("link-signin-confirm")); }));
  tarn::auth::SignInScreenState& form = shell->signInState();
  form.setEmail(QStringLiteral("demo@example.com"));
  form.setPassword(QStringLiteral("demo"));
  ASSERT_TRUE(tarn::test::runTask(form.signIn()));
  ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }, std::chrono::seconds(20)));
  ASSERT_TRUE(
      waitUntil([&] { return tarn::test::runTask(shell->secureStore().read("velk.acct.a1.session")).has_value(); }));
}

#ifdef TARN_HOST_CRASH_CASE
// The messages waiting in account a1's outbox on disk (the addresses they go to), read as the
// next run would; other writes (read markers) may wait beside them.
QStringList storedOutbox() {
  using namespace tarn::core;
  const QString root = QDir::homePath() + QStringLiteral("/.local/share/TarnPhone/TarnPhone/offline");
  SecureStore secure(std::make_shared<SecretServiceKeyStore>());
  BlobKeyring ring(secure);
  Outbox::Deps d;
  d.store = std::make_shared<FileBlobStore>(QStringLiteral("a1"), root, ring, tarn::platform::systemClock());
  d.reactions = std::make_shared<ReactionCache>();
  d.netState = [] { return tarn::types::NetState::offline; };
  auto outbox = std::make_shared<Outbox>(std::move(d));
  outbox->start();
  tarn::test::runTask(outbox->loaded());
  QStringList urls;
  for (const OutboxEntry& e : outbox->entries())
    if (e.method == u"POST" && e.url.endsWith(u"/rooms/room-ops/messages")) urls.append(e.url);
  outbox->dispose();
  return urls;
}
#endif

class HostRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString why = session.start(tarn::test::PrivateSession::Mode::keyring);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    // The runs start once the key store is on the bus, as on a desktop that is logged in.
    ASSERT_TRUE(waitUntil([] {
      return QDBusConnection::sessionBus()
          .interface()
          ->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))
          .value();
    }));
  }
  void TearDown() override {
    if (host.state() != QProcess::NotRunning) {
      host.kill();
      host.waitForFinished(5000);
    }
  }

  // The first run, in this process: signs in and ends once the session is in the key store.
  void firstRunSignsIn() {
    auto engine = std::make_unique<QQmlApplicationEngine>();
    ASSERT_NO_FATAL_FAILURE(signInThroughTheForm(*engine, server.baseUrl()));
    // What the signed-in app still waits for ends while the app is whole.
    tarn::platform::endRequestsInFlight();
    engine.reset();
    tarn::test::spin();
    ASSERT_TRUE(storedValue(QStringLiteral("velk.acct.a1.session")).has_value());
  }

  // The host program on the same key store and home folder.
  // Its offline files live in the private home folder, as a user's would.
  static QProcessEnvironment runEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("USER", QStringLiteral("restart-%1").arg(QCoreApplication::applicationPid()));
    env.remove("TARN_TEST_HARNESS");
    return env;
  }
  void startHost() {
    host.setProcessEnvironment(runEnvironment());
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(TARN_HOST_PATH, {});
    ASSERT_TRUE(host.waitForStarted(10000));
  }

  // The requests of the host to routes of the signed-in user (the account's own data).
  QJsonArray userRequests() {
    QJsonArray out;
    for (const QJsonValue& v : server.requests()) {
      const QString path = v.toObject().value("path").toString();
      if (path == u"/api/v1/me" || path.startsWith(u"/api/v1/me/") || path.startsWith(u"/api/v1/rooms") ||
          path.startsWith(u"/api/v1/calls"))
        out.append(v);
    }
    return out;
  }
  static bool carriesToken(const QJsonValue& request) {
    return request.toObject().value("headers").toObject().value("authorization").toString().startsWith("Bearer ");
  }

  // The posts of the queued message that the server took (with the user's token).
  int posts() {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      if (v["method"].toString() == "POST" && v["path"].toString() == kMessages &&
          v["body_text"].toString().contains(kQueuedText) && carriesToken(v))
        ++n;
    return n;
  }

  tarn::test::PrivateSession session;
  tarn::test::DevServerProcess server;
  QProcess host;
};

}  // namespace

#ifndef TARN_HOST_CRASH_CASE
TEST_F(HostRestart, TheSavedSessionSignsTheNextRunsRequests) {
  ASSERT_NO_FATAL_FAILURE(firstRunSignsIn());
  server.clearRequests();
  ASSERT_NO_FATAL_FAILURE(startHost());
  QByteArray output;
  ASSERT_TRUE(waitUntil(
      [&] {
        output += host.readAll();
        const QJsonArray requests = userRequests();
        return std::any_of(requests.begin(), requests.end(), carriesToken);
      },
      std::chrono::seconds(30)))
      << "no request of the signed-in user carried its token:\n"
      << output.toStdString();
  // None went out without it.
  for (const QJsonValue& r : userRequests())
    EXPECT_TRUE(carriesToken(r)) << r.toObject().value("path").toString().toStdString();
  EXPECT_EQ(host.state(), QProcess::Running);
}

#else
// The first run of the crash case (only as the child of the test below): signs in, opens a
// room and, once told the server is away, sends a message, waits until the outbox and the key
// store hold it and says "queued". It is killed there.
TEST(HostRestartChild, QueuesAMessageAndWaitsToBeKilled) {
  const QString server = qEnvironmentVariable(kChildFlag);
  if (server.isEmpty()) GTEST_SKIP() << "the first run of HostRestart.AMessageQueuedBeforeACrashIsPostedOnce";
  // Its home folder is the test's own: the outbox goes to disk there, in the data folder the
  // host program uses, as a user's would.
  qunsetenv("TARN_TEST_HARNESS");
  QCoreApplication::setOrganizationName(QStringLiteral("TarnPhone"));
  QCoreApplication::setApplicationName(QStringLiteral("TarnPhone"));
  QQmlApplicationEngine engine;
  ASSERT_NO_FATAL_FAILURE(signInThroughTheForm(engine, server));
  tarn::shell::AppShell* shell = tarn::shell::AppShell::instance();
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
  ASSERT_NE(window, nullptr);
  window->resize(1440, 900);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  window->requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/room-ops")));
  QQuickItem* input = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (input = tarn::test::visibleItem(window->contentItem(), "chat-composer-input")); },
                        std::chrono::seconds(20)));
  std::cout << "ready" << std::endl;
  std::string line;
  std::getline(std::cin, line);  // the server is away now
  ASSERT_TRUE(waitUntil([&] {
    input->forceActiveFocus();
    return input->hasActiveFocus();
  }));
  for (const QChar c : kQueuedText) QTest::keyClick(window, c.toLatin1());
  QTest::keyClick(window, Qt::Key_Return);
  const auto outbox = [&] { return shell->status()->offline().outbox(); };
  ASSERT_TRUE(waitUntil(
      [&] {
        return outbox() && std::any_of(outbox()->entries().begin(), outbox()->entries().end(),
                                       [](const tarn::core::OutboxEntry& e) { return e.url.endsWith("/messages"); });
      },
      std::chrono::seconds(20)));
  tarn::test::runTask(outbox()->saved());
  tarn::test::runTask(shell->secureStore().read(QStringLiteral("velk.accounts")));  // after every earlier write
  ASSERT_NE(shell->secureStore().loadState(), tarn::core::SecureStore::LoadState::memoryOnly);
  std::cout << "queued" << std::endl;
  // The parent ends this run now; one still here at the limit was forgotten.
  if (!tarn::test::waitUntil([] { return false; }, std::chrono::minutes(5)))
    ADD_FAILURE() << "the parent never ended this run";
}

TEST_F(HostRestart, AMessageQueuedBeforeACrashIsPostedOnce) {
  QProcess first;
  QProcessEnvironment env = runEnvironment();
  env.insert(kChildFlag, server.baseUrl());
  first.setProcessEnvironment(env);
  first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  first.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=HostRestartChild.QueuesAMessageAndWaitsToBeKilled")});
  ASSERT_TRUE(first.waitForStarted(10000));
  QByteArray said;
  const auto says = [&](const QByteArray& word) {
    return waitUntil(
               [&] {
                 said += first.readAllStandardOutput();
                 return said.contains(word) || first.state() == QProcess::NotRunning;
               },
               std::chrono::seconds(60)) &&
           said.contains(word);
  };
  ASSERT_TRUE(says("ready\n")) << said.toStdString();
  server.setAvailable(false);
  first.write("send\n");
  ASSERT_TRUE(says("queued\n")) << said.toStdString();
  EXPECT_EQ(posts(), 0);
  ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGKILL), 0);
  ASSERT_TRUE(first.waitForFinished(10000));
  EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
  // What the killed run queued is on disk, sealed with the key in the key store.
  ASSERT_EQ(storedOutbox().size(), 1) << storedOutbox().join(u' ').toStdString();

  server.setAvailable(true);
  ASSERT_NO_FATAL_FAILURE(startHost());
  QByteArray output;
  ASSERT_TRUE(waitUntil(
      [&] {
        output += host.readAll();
        return posts() > 0;
      },
      std::chrono::seconds(60)))
      << output.toStdString();
  // Sent, it leaves the outbox on disk: nothing is left to send a second time.
  ASSERT_TRUE(waitUntil([&] { return storedOutbox().isEmpty(); }, std::chrono::seconds(60)));
  EXPECT_EQ(posts(), 1);
  EXPECT_EQ(host.state(), QProcess::Running);
}
#endif
