// scripts/run as a user runs it, twice, on a machine without a display: the first starts the
// demo world (stand-in server, Kamailio, the demo colleagues), the second reuses it and ending
// it leaves the world up for the first window; ending the first run stops the world and every
// process the run started; a run after that starts the world again. The time from the start to
// the demo colleagues' registered lines is printed, and, for the app's own line, the time to its
// sign-in form and from its sign-in (typed into its window) to the registered line. A port held
// by some other program is named. The world keeps its sign-ins for the next run, unless that one
// starts it with --fresh.
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tests/host/xvfb_display.h"
#include "tests/support/free_ports.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/tone_share.h"

using tarn::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// The run's stand-in server shares its port with the relay's control socket (UDP), and the SIP
// port is followed by the desk phone's.
quint16 freePort(int span = 1, quint16 besides = 0) { return tarn::test::freeLocalPort(span, besides); }

// A request to the stand-in server at this port, as no client of ours makes it: its status (0
// when nothing answers) and body.
struct Answer {
  int status = 0;
  QByteArray body;
};
Answer http(quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray& body = {}) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  if (!s.waitForConnected(1000)) return {};
  s.write(method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
          (body.isEmpty()
               ? QByteArray()
               : "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n") +
          "\r\n" + body);
  QByteArray reply;
  while (s.waitForReadyRead(1000)) reply += s.readAll();
  const qsizetype end = reply.indexOf("\r\n\r\n");
  if (!reply.startsWith("HTTP/1.1 ") || end < 0) return {};
  return Answer{reply.mid(9, 3).toInt(), reply.mid(end + 4)};
}

// Whether the port answers HTTP with a stand-in server's control route.
bool serverAnswers(quint16 port) { return http(port, "GET", "/_control/requests").status == 200; }

bool listening(quint16 port) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  return s.waitForConnected(1000);
}

// Processes whose environment carries `marker` (every process a run starts inherits it).
QStringList processesWith(const QByteArray& marker) {
  QStringList found;
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    if (pid.toInt() <= 0) continue;
    QFile env(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!env.open(QIODevice::ReadOnly)) continue;
    if (!env.readAll().split('\0').contains(marker)) continue;
    QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
    cmd.open(QIODevice::ReadOnly);
    found << pid + u' ' + QString::fromUtf8(cmd.readAll().replace('\0', ' '));
  }
  return found;
}

// The ends of the world's logs, found through the folder the run names, for a failure's message.
std::string worldLogs(const QByteArray& out) {
  const qsizetype at = out.indexOf("(logs in ");
  if (at < 0) return {};
  const qsizetype end = out.indexOf(')', at);
  const QString dir = QString::fromUtf8(out.mid(at + 9, end - at - 9));
  std::string logs;
  for (const char* name : {"colleagues.log", "kamailio.log", "desk-phone.log"}) {
    QFile f(dir + u'/' + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    logs += std::string("\n--- ") + name + "\n" + f.readAll().right(3000).toStdString();
  }
  return logs;
}

// The stand-in server's request log at this port ([] when it does not answer).
QJsonArray requestLog(quint16 port) {
  return QJsonDocument::fromJson(http(port, "GET", "/_control/requests").body).array();
}

// Whether the log holds a request of this method to this path whose body contains `text`.
bool logged(quint16 port, const QString& method, const QString& path, const QString& text = {}) {
  for (const QJsonValue& v : requestLog(port)) {
    const QJsonObject r = v.toObject();
    if (r.value("method").toString() == method && r.value("path").toString() == path &&
        r.value("body_text").toString().contains(text))
      return true;
  }
  return false;
}

// The text of `out` between `before` and the next character of `stops` (or the end).
QString between(const QByteArray& out, const QByteArray& before, const char* stops) {
  const qsizetype at = out.indexOf(before);
  if (at < 0) return {};
  qsizetype end = at + before.size();
  while (end < out.size() && !std::strchr(stops, out.at(end))) ++end;
  return QString::fromUtf8(out.mid(at + before.size(), end - at - before.size()));
}

// The sound devices of a run without a display, reached through its sound server: a tone
// played into the sink "microphone-in" (what the app's microphone hears) and what the app
// plays on its speaker.
class RunSound {
 public:
  explicit RunSound(const QString& server) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PULSE_SERVER", server);
    for (QProcess* p : {&microphone_, &speaker_}) p->setProcessEnvironment(env);
    const QStringList raw{"--raw", "--rate=48000", "--channels=1", "--format=s16le"};
    speaker_.start(QStringLiteral("parec"), QStringList{"--device=speaker.monitor"} + raw);
    microphone_.start(QStringLiteral("pacat"), QStringList{"--playback", "--device=microphone-in"} + raw);
    ready_ = speaker_.waitForStarted(5000) && microphone_.waitForStarted(5000);
  }
  ~RunSound() {
    for (QProcess* p : {&microphone_, &speaker_}) {
      p->kill();
      p->waitForFinished(5000);
    }
  }
  bool ready() const { return ready_; }
  // Plays `hz` on the microphone from now on (a minute of it, played out as it goes).
  void speak(double hz) {
    QByteArray pcm(48000 * 60 * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < 48000 * 60; ++i) out[i] = qint16(8000 * std::sin(2 * M_PI * hz * i / 48000));
    microphone_.write(pcm);
  }
  // What the speaker plays over the next `d`.
  QByteArray listen(std::chrono::milliseconds d) {
    speaker_.readAll();
    QByteArray pcm;
    const qsizetype wanted = qsizetype(d.count()) * 96;
    if (!waitUntil(
            [&] {
              pcm += speaker_.readAll();
              return pcm.size() >= wanted;
            },
            d + 5s))
      return {};  // a speaker that fell behind hears nothing
    return pcm;
  }
  // Whether the speaker plays `hz`, in one of the windows of the next `limit`.
  bool hears(double hz, std::chrono::milliseconds limit = 20s, const std::function<void()>& meanwhile = {}) {
    return waitUntil(
        [&] {
          if (meanwhile) meanwhile();
          const QByteArray pcm = listen(600ms);
          return loud(pcm) && tarn::test::toneShare(pcm, hz) > 0.3;
        },
        limit);
  }
  bool silent(std::chrono::milliseconds limit = 20s) {
    return waitUntil([&] { return !loud(listen(600ms)); }, limit);
  }

 private:
  static bool loud(const QByteArray& pcm) {
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    double sum = 0;
    for (qsizetype i = 0; i < pcm.size() / 2; ++i) sum += double(s[i]) * s[i];
    return pcm.size() >= 2 && std::sqrt(sum / double(pcm.size() / 2)) / 32768.0 > 0.01;
  }
  QProcess microphone_, speaker_;
  bool ready_ = false;
};

class RunScript : public ::testing::Test {
 protected:
  // A run of scripts/run with this build's binaries, no display and a user name of its own
  // (the single-instance handover is per user name).
  void TearDown() override {
    // Stopped with a signal the script handles, so that it ends what it started.
    for (const auto& p : started)
      if (p->state() != QProcess::NotRunning) {
        p->terminate();
        p->waitForFinished(20000);
      }
  }
  QProcess* run(quint16 port, quint16 sipPort = 0, const QStringList& args = {}) {
    started.push_back(std::make_unique<QProcess>());
    QProcess* p = started.back().get();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"})
      env.remove(var);
    if (!display.isEmpty()) env.insert("DISPLAY", display);
    env.insert("TARN_RUN_BIN_DIR", QStringLiteral(TARN_BINARY_DIR "/bin"));
    env.insert("TARN_DEV_PORT", QString::number(port));
    env.insert("TARN_SIP_PORT", QString::number(sipPort ? sipPort : freePort(3, port)));
    env.insert("USER", user);
    env.insert("TMPDIR", tmp.path());
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QStringLiteral(TARN_SOURCE_DIR "/scripts/run"), args);
    return p;
  }
  // Stops waiting when the run ends without printing it (its output then says why).
  static bool printed(QProcess& p, QByteArray& seen, const QByteArray& what, std::chrono::milliseconds limit = 60s) {
    const bool settled = waitUntil(
        [&] {
          seen += p.readAll();
          return seen.contains(what) || p.state() == QProcess::NotRunning;
        },
        limit);
    seen += p.readAll();
    return settled && seen.contains(what);
  }
  // The run's own session, read from what it prints when it has no display.
  struct Session {
    QString display, auth, scratch, pulse;
  };
  static Session sessionOf(const QByteArray& out) {
    Session s;
    s.display = between(out, "the window runs unseen on the Xvfb display ", ";\n");
    s.auth = between(out, "(x11vnc -display " + s.display.toUtf8() + " -auth ", ")\n");
    s.scratch = QFileInfo(s.auth).path();
    s.pulse = between(out, "of its own (PULSE_SERVER=", ")");
    return s;
  }
  // xdotool on the run's display; its output, or none when it failed.
  static std::optional<QByteArray> xdotool(const Session& session, const QStringList& args) {
    QProcess x;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", session.display);
    env.insert("XAUTHORITY", session.auth);
    x.setProcessEnvironment(env);
    x.start(QStringLiteral("xdotool"), args);
    if (!x.waitForFinished(30000) || x.exitCode() != 0) return std::nullopt;
    return x.readAllStandardOutput().trimmed();
  }
  // The keyboard to the app's window (no window manager hands it over), as soon as it takes it.
  static bool focusWindow(const Session& session) {
    const std::optional<QByteArray> window =
        xdotool(session, {"search", "--sync", "--onlyvisible", "--class", QStringLiteral("TarnPhone")});
    if (!window || window->isEmpty()) return false;
    const QString id = QString::fromUtf8(window->split('\n').first());
    return waitUntil(
        [&] {
          return xdotool(session, {"windowfocus", id}) &&
                 xdotool(session, {"getwindowfocus"}).value_or(QByteArray()) == id.toUtf8();
        },
        20s);
  }
  // Signs the run's app in as a user does, by keyboard in its window: the link's question
  // answered, the e-mail and password typed. Returns when the sign-in went to the server.
  void signInByKeyboard(const Session& session, quint16 port, QProcess& p, QByteArray& out) {
    ASSERT_FALSE(session.display.isEmpty()) << out.toStdString();
    ASSERT_FALSE(session.auth.isEmpty()) << out.toStdString();
    ASSERT_TRUE(focusWindow(session)) << out.toStdString();
    // The link's question holds the keyboard on its Cancel: Tab to Sign in, Return. The form then
    // asks for the server's ways to sign in, and the keyboard is in its server field.
    ASSERT_TRUE(xdotool(session, {"key", "Tab", "Return"}).has_value());
    ASSERT_TRUE(waitUntil([&] { return logged(port, "GET", "/api/v1/auth/oidc/providers"); }, 30s))
        << (out += p.readAll()).toStdString();
    // Return in the server field goes on to the e-mail, Return there to the password.
    ASSERT_TRUE(xdotool(session, {"key", "Return"}).has_value());
    ASSERT_TRUE(xdotool(session, {"type", "--delay", "20", "demo@example.com"}).has_value());
    ASSERT_TRUE(xdotool(session, {"key", "Return"}).has_value());
    ASSERT_TRUE(xdotool(session, {"type", "--delay", "20", "demo"}).has_value());
    ASSERT_TRUE(xdotool(session, {"key", "Return"}).has_value());
    ASSERT_TRUE(waitUntil([&] { return logged(port, "POST", "/api/v1/auth/login", "demo@example.com"); }, 30s))
        << (out += p.readAll()).toStdString();
  }
  // Asks the app's window to close, as a window manager's close button does (WM_DELETE_WINDOW).
  static bool askWindowToClose(const Session& session) {
    const std::optional<QByteArray> window =
        xdotool(session, {"search", "--onlyvisible", "--class", QStringLiteral("TarnPhone")});
    if (!window || window->isEmpty()) return false;
    const QByteArray oldAuth = qgetenv("XAUTHORITY");
    qputenv("XAUTHORITY", session.auth.toLocal8Bit());
    xcb_connection_t* x = xcb_connect(session.display.toLatin1().constData(), nullptr);
    if (oldAuth.isNull())
      qunsetenv("XAUTHORITY");
    else
      qputenv("XAUTHORITY", oldAuth);
    const auto atom = [x](const char* name) {
      xcb_intern_atom_reply_t* r =
          xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr);
      const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
      std::free(r);
      return a;
    };
    const bool connected = !xcb_connection_has_error(x);
    if (connected) {
      xcb_client_message_event_t e{};
      e.response_type = XCB_CLIENT_MESSAGE;
      e.format = 32;
      e.window = window->split('\n').first().toUInt();
      e.type = atom("WM_PROTOCOLS");
      e.data.data32[0] = atom("WM_DELETE_WINDOW");
      e.data.data32[1] = XCB_CURRENT_TIME;
      xcb_send_event(x, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
      free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));  // a round trip: the event went out
    }
    xcb_disconnect(x);
    return connected;
  }
  std::vector<std::unique_ptr<QProcess>> started;
  QString display;  // the display the run finds, none by default
  // A short path: the run's sockets (the app's single-instance one among them) must fit in 107 bytes.
  QTemporaryDir tmp{QDir::tempPath() + QStringLiteral("/r-XXXXXX")};
  QString user = QStringLiteral("tarn-run-test-%1").arg(QCoreApplication::applicationPid());
};

}  // namespace

TEST_F(RunScript, ASecondRunReusesTheWorldAndLeavesItToTheFirst) {
  const quint16 port = freePort();
  const quint16 sipPort = freePort(3, port);
  QElapsedTimer sinceStart;
  sinceStart.start();
  QProcess* first = run(port, sipPort);
  QByteArray firstOut;
  ASSERT_TRUE(printed(*first, firstOut, "run: demo colleagues registered"))
      << firstOut.toStdString() << worldLogs(firstOut);
  const qint64 registeredMs = sinceStart.elapsed();
  std::cout << "scripts/run (already built) to registered demo lines: " << registeredMs << " ms" << std::endl;
  RecordProperty("registered_lines_ms", int(registeredMs));
  ASSERT_TRUE(printed(*first, firstOut, "[start] first frame")) << firstOut.toStdString();
  std::cout << "scripts/run (already built) to the window's first frame: " << sinceStart.elapsed() << " ms"
            << std::endl;
  EXPECT_TRUE(firstOut.contains("run: stand-in server at http://127.0.0.1:" + QByteArray::number(port)));
  EXPECT_TRUE(firstOut.contains("run: Kamailio at wss://127.0.0.1:" + QByteArray::number(sipPort)));
  // Without a display it says where the window is and how to see it.
  EXPECT_TRUE(firstOut.contains("run: no display: the window runs unseen on the Xvfb display :"))
      << firstOut.toStdString();
  EXPECT_FALSE(firstOut.contains("XDG_RUNTIME_DIR not set")) << firstOut.toStdString();
  ASSERT_TRUE(serverAnswers(port));
  ASSERT_TRUE(listening(sipPort));

  QProcess* second = run(port, sipPort);
  QByteArray secondOut;
  ASSERT_TRUE(printed(*second, secondOut, "run: reusing the demo world")) << secondOut.toStdString();
  // It hands its link to the first window and ends, or shows a window of its own: either way
  // it is ended here, and the first window's server must stay.
  ASSERT_TRUE(waitUntil(
      [&] {
        secondOut += second->readAll();
        return second->state() == QProcess::NotRunning || secondOut.contains("[start] first frame");
      },
      60s))
      << secondOut.toStdString();
  if (second->state() != QProcess::NotRunning) {
    second->terminate();
    ASSERT_TRUE(second->waitForFinished(20000));
  }
  EXPECT_TRUE(serverAnswers(port)) << secondOut.toStdString();
  EXPECT_EQ(first->state(), QProcess::Running);

  // Ending the first run ends its window and its world: nothing it started is left.
  first->terminate();
  ASSERT_TRUE(first->waitForFinished(20000));
  EXPECT_FALSE(serverAnswers(port));
  EXPECT_FALSE(listening(sipPort));
  firstOut += first->readAll();
  EXPECT_FALSE(firstOut.contains("Internal problem")) << firstOut.toStdString();
  const QByteArray marker = "TMPDIR=" + tmp.path().toUtf8();
  EXPECT_TRUE(waitUntil([&] { return processesWith(marker).isEmpty(); }, 10s))
      << processesWith(marker).join(u'\n').toStdString();
  EXPECT_TRUE(QDir(tmp.path())
                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden)
                  .filter(QStringLiteral("tarn-run."))
                  .isEmpty());

  // A run after that starts the world again.
  QProcess* again = run(port, sipPort);
  QByteArray againOut;
  ASSERT_TRUE(printed(*again, againOut, "run: demo colleagues registered")) << againOut.toStdString();
  EXPECT_TRUE(againOut.contains("run: stand-in server at")) << againOut.toStdString();
  again->terminate();
  ASSERT_TRUE(again->waitForFinished(20000));
  EXPECT_TRUE(waitUntil([&] { return processesWith(marker).isEmpty(); }, 10s))
      << processesWith(marker).join(u'\n').toStdString();
}

// The world keeps what its users did for the next run: a sign-in made in one run still refreshes
// in the next, once the first has ended and the second has started the world again; a run with
// --fresh starts the world from the fixtures, where that sign-in is unknown.
TEST_F(RunScript, TheNextRunKeepsTheWorldsSignInsAndAFreshRunForgetsThem) {
  const quint16 port = freePort();
  const quint16 sipPort = freePort(3, port);
  // A run that started the world, and its sign-in's refresh through the server's API; the run is
  // ended after.
  const auto refreshInARun = [&](const QStringList& args, const QByteArray& path, const QByteArray& body) {
    QProcess* p = run(port, sipPort, args);
    QByteArray out;
    EXPECT_TRUE(printed(*p, out, "run: stand-in server at")) << out.toStdString();
    const Answer answer = http(port, "POST", path, body);
    p->terminate();
    EXPECT_TRUE(p->waitForFinished(20000));
    out += p->readAll();
    EXPECT_FALSE(serverAnswers(port)) << out.toStdString();
    return std::pair(answer, out);
  };
  const auto refreshTokenOf = [](const Answer& a) {
    return QJsonDocument::fromJson(a.body).object().value("refresh_token").toString();
  };
  const auto refreshBody = [](const QString& token) {
    return QJsonDocument(QJsonObject{{"refresh_token", token}}).toJson(QJsonDocument::Compact);
  };

  const auto [signIn, firstOut] =
      refreshInARun({}, "/api/v1/auth/login", R"({"login":"demo@example.com","password":"demo"})");
  ASSERT_EQ(signIn.status, 200) << firstOut.toStdString();
  const auto [refreshed, secondOut] = refreshInARun({}, "/api/v1/auth/refresh", refreshBody(refreshTokenOf(signIn)));
  EXPECT_TRUE(secondOut.contains("run: stand-in server at")) << secondOut.toStdString();
  ASSERT_EQ(refreshed.status, 200) << "the first run's sign-in was forgotten: " << refreshed.body.toStdString();
  const auto [afresh, freshOut] =
      refreshInARun({"--fresh"}, "/api/v1/auth/refresh", refreshBody(refreshTokenOf(refreshed)));
  EXPECT_TRUE(freshOut.contains("run: starting the demo world afresh")) << freshOut.toStdString();
  EXPECT_EQ(afresh.status, 401) << freshOut.toStdString();
}

// The app of a run signs in as a user does, by keyboard in its window (the run's own Xvfb): the
// link's question answered, the e-mail and password typed; its line then registers with the
// world's Kamailio. The times to the sign-in form and from the sign-in to the line are printed.
TEST_F(RunScript, TheAppsOwnLineRegistersOnceItIsSignedInByKeyboard) {
  const quint16 port = freePort();
  QElapsedTimer sinceStart;
  sinceStart.start();
  QProcess* p = run(port, freePort(3, port));
  QByteArray out;
  ASSERT_TRUE(printed(*p, out, "[start] first frame")) << out.toStdString() << worldLogs(out);
  const qint64 formMs = sinceStart.elapsed();
  const Session session = sessionOf(out);
  ASSERT_NO_FATAL_FAILURE(signInByKeyboard(session, port, *p, out));
  const qint64 signedInMs = sinceStart.elapsed();
  ASSERT_TRUE(printed(*p, out, "run: the demo line 201 is registered (")) << out.toStdString() << worldLogs(out);
  // The run says when the line registered, counted from its own start (a few milliseconds after
  // this test's), which the test's polling of the output would only see later.
  bool ok = false;
  const qint64 registeredMs = between(out, "run: the demo line 201 is registered (", " ").toLongLong(&ok);
  ASSERT_TRUE(ok) << out.toStdString();
  const qint64 lineMs = registeredMs - signedInMs;
  std::cout << "scripts/run (already built) to the app's sign-in form: " << formMs
            << " ms; from the sign-in's Return to the app's registered line: " << lineMs << " ms" << std::endl;
  RecordProperty("sign_in_form_ms", int(formMs));
  RecordProperty("sign_in_to_registered_line_ms", int(lineMs));
  p->terminate();
  ASSERT_TRUE(p->waitForFinished(20000));
  const QByteArray marker = "TMPDIR=" + tmp.path().toUtf8();
  EXPECT_TRUE(waitUntil([&] { return processesWith(marker).isEmpty(); }, 10s))
      << processesWith(marker).join(u'\n').toStdString();
}

// The README's first calls, as a newcomer makes them in the app of a run: nothing but what
// scripts/run starts, the app's media as a user's (the machine's own interfaces, the run's own
// sound devices). Signed in by keyboard, 600 is dialled on the keypad, and the tone on the microphone comes back out of
// the speaker; 601 plays its own tone; the desk phone behind the relay (606) sends ours back; 604 answers with its
// tone, hangs up and calls back, and the call-back answered by keyboard carries its tone too.
TEST_F(RunScript, TheDemoLinesCarrySoundInTheAppOfARun) {
  constexpr double kOurTone = 1000, kToneLine = 440, kCallBackTone = 660;
  const quint16 port = freePort();
  QProcess* p = run(port, freePort(3, port));
  QByteArray out;
  ASSERT_TRUE(printed(*p, out, "[start] first frame")) << out.toStdString() << worldLogs(out);
  const Session session = sessionOf(out);
  ASSERT_FALSE(session.pulse.isEmpty()) << "no sound server of the run's own: " << out.toStdString();
  ASSERT_NO_FATAL_FAILURE(signInByKeyboard(session, port, *p, out));
  ASSERT_TRUE(printed(*p, out, "run: the demo line 201 is registered (")) << out.toStdString() << worldLogs(out);
  RunSound sound(session.pulse);
  ASSERT_TRUE(sound.ready());
  sound.speak(kOurTone);
  const auto key = [&](const char* name) { return xdotool(session, {"key", name}).has_value(); };
  // The keypad takes the link's number; Return in its field (which has the keyboard) calls it.
  // The keypad opened by pointer takes the keyboard in its number; Return there calls it. (The
  // window is at the display's corner in its first size, the navigation rail at its left, the
  // keypad the rail's fourth entry.)
  const auto dial = [&](const QString& number) {
    ASSERT_TRUE(xdotool(session, {"mousemove", "40", "245", "click", "1"}).has_value());
    ASSERT_TRUE(xdotool(session, {"key", "ctrl+a", "BackSpace"}).has_value());
    ASSERT_TRUE(xdotool(session, {"type", "--delay", "20", number}).has_value());
    ASSERT_TRUE(key("Return"));
  };

  struct Line {
    const char* number;
    double heard;
  };
  for (const Line line : {Line{"600", kOurTone}, Line{"601", kToneLine}, Line{"606", kOurTone}}) {
    SCOPED_TRACE(line.number);
    ASSERT_NO_FATAL_FAILURE(dial(QString::fromLatin1(line.number)));
    EXPECT_TRUE(sound.hears(line.heard)) << (out += p->readAll()).toStdString() << worldLogs(out);
    // The call screen has the keyboard: x hangs up, and the speaker falls silent.
    ASSERT_TRUE(key("x"));
    ASSERT_TRUE(sound.silent());
  }

  ASSERT_NO_FATAL_FAILURE(dial(QStringLiteral("604")));
  EXPECT_TRUE(sound.hears(kCallBackTone)) << worldLogs(out);
  // It hangs up; its call back rings (no sound before the answer) and is answered with a.
  ASSERT_TRUE(sound.silent());
  EXPECT_TRUE(sound.hears(kCallBackTone, 30s, [&] { key("a"); })) << worldLogs(out);
  p->terminate();
  ASSERT_TRUE(p->waitForFinished(20000));
}

// The window closed as a user closes it, with the own status page open (it holds the picture's
// crop screen): the app ends, the run with it, and nothing in QML complained on the way out.
TEST_F(RunScript, ClosingTheWindowEndsTheRunWithoutQmlErrors) {
  const quint16 port = freePort();
  QProcess* p = run(port, freePort(3, port));
  QByteArray out;
  ASSERT_TRUE(printed(*p, out, "[start] first frame")) << out.toStdString() << worldLogs(out);
  const Session session = sessionOf(out);
  ASSERT_NO_FATAL_FAILURE(signInByKeyboard(session, port, *p, out));
  ASSERT_TRUE(printed(*p, out, "run: the demo line 201 is registered (")) << out.toStdString() << worldLogs(out);
  // By pointer, in the window's first size: People in the navigation rail, the own avatar beside
  // the search field (the own status page), then its "Away" chip, which the server hears.
  const auto click = [&](int x, int y) {
    return xdotool(session, {"mousemove", QString::number(x), QString::number(y), "click", "1"}).has_value();
  };
  ASSERT_TRUE(click(40, 180));
  ASSERT_TRUE(waitUntil(
      [&] {
        click(447, 124);
        return waitUntil([&] { return logged(port, "GET", "/api/v1/me/status"); }, 2s);
      },
      30s))
      << (out += p->readAll()).toStdString();
  ASSERT_TRUE(waitUntil(
      [&] {
        click(367, 281);
        return waitUntil([&] { return logged(port, "PATCH", "/api/v1/me/status"); }, 2s);
      },
      30s))
      << (out += p->readAll()).toStdString();
  ASSERT_TRUE(askWindowToClose(session));
  ASSERT_TRUE(p->waitForFinished(60000)) << (out += p->readAll()).toStdString();
  out += p->readAll();
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_FALSE(out.contains("TypeError")) << out.toStdString();
  EXPECT_FALSE(out.contains(".qml:")) << out.toStdString();
}

// On a display of a desktop without a session bus, the run brings a bus and key store of its own
// and stops them, with everything else it started, when it ends.
TEST_F(RunScript, WithADisplayButNoSessionBusNothingIsLeftRunning) {
  QProcess xvfb;
  // Xvfb names the display it took: a number chosen here could be one another test takes too.
  display = tarn::test::startXvfb(xvfb, QStringLiteral("1280x800x24"));
  ASSERT_FALSE(display.isEmpty()) << "no Xvfb";
  QProcess* p = run(freePort());
  QByteArray out;
  ASSERT_TRUE(printed(*p, out, "[start] first frame")) << out.toStdString();
  EXPECT_FALSE(out.contains("no display")) << out.toStdString();
  p->terminate();
  ASSERT_TRUE(p->waitForFinished(20000));
  const QByteArray marker = "TMPDIR=" + tmp.path().toUtf8();
  EXPECT_TRUE(waitUntil([&] { return processesWith(marker).isEmpty(); }, 10s))
      << processesWith(marker).join(u'\n').toStdString();
  xvfb.terminate();
  xvfb.waitForFinished(5000);
}

TEST_F(RunScript, APortHeldByAnotherProgramIsNamed) {
  QTcpServer other;  // takes connections, never answers as the stand-in server
  ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
  QProcess* p = run(other.serverPort());
  ASSERT_TRUE(waitUntil([&] { return p->state() == QProcess::NotRunning; }, 60s));
  const QByteArray out = p->readAll();
  EXPECT_EQ(p->exitCode(), 1) << out.toStdString();
  EXPECT_TRUE(out.contains("is taken by another program; choose another one with TARN_DEV_PORT")) << out.toStdString();
}
