// What a screen reader reads of the running app: each main screen's accessibility tree, read over
// AT-SPI by a separate walker process (as Orca reads it), holds no interactive element without a
// name and no list row without a name or an action to open it; the rows say what a sighted user
// reads in them. Runs on an X display with the accessibility bus on the test's own session bus.
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

using tarn::test::waitUntil;

namespace {

struct Tree {
  QJsonArray nodes;
  QStringList findings;
  bool has(const QString& role, const QRegularExpression& name) const {
    for (const auto& n : nodes) {
      const QJsonObject o = n.toObject();
      if (o.value("role").toString() == role && name.match(o.value("name").toString()).hasMatch()) return true;
    }
    return false;
  }
  QStringList names(const QString& role) const {
    QStringList out;
    for (const auto& n : nodes)
      if (n.toObject().value("role").toString() == role) out << n.toObject().value("name").toString();
    return out;
  }
};

class ScreenReaderEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  ScreenReaderEndToEnd() { shotPrefix = QStringLiteral("screen-reader"); }

  // The tree as the walker read it; the event loop runs meanwhile, since the app answers it.
  Tree walk(const QString& screen) {
    Tree tree;
    QProcess walker;
    const QString out = QStringLiteral("%1/tarn-screen-reader-%2.json")
                            .arg(qEnvironmentVariable("TARN_SCREENSHOT_DIR", QStringLiteral("/tmp")), screen);
    walker.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TARN_SOURCE_DIR "/tests/shell/atspi_walk.py"),
                                                      QString::number(QCoreApplication::applicationPid()), out});
    const bool ended = waitUntil([&] { return walker.state() == QProcess::NotRunning; }, std::chrono::seconds(90));
    if (!ended) walker.kill();
    EXPECT_TRUE(ended) << screen.toStdString();
    EXPECT_EQ(walker.exitCode(), 0) << screen.toStdString() << ": " << walker.readAllStandardError().toStdString();
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly)) {
      ADD_FAILURE() << "no tree read for " << screen.toStdString();
      return tree;
    }
    const QJsonObject doc = QJsonDocument::fromJson(file.readAll()).object();
    tree.nodes = doc.value("nodes").toArray();
    for (const auto& f : doc.value("findings").toArray()) tree.findings << f.toString();
    EXPECT_GT(tree.nodes.size(), 5) << screen.toStdString() << ": " << doc.value("error").toString().toStdString();
    return tree;
  }
  // Walks the screen at both widths; every finding fails the test, named with its screen.
  Tree check(const QString& screen) {
    Tree wide;
    for (const int width : {420, 1440}) {
      window->resize(width, 860);
      tarn::test::spin(std::chrono::milliseconds(400));
      Tree t = walk(QStringLiteral("%1-%2").arg(screen).arg(width));
      for (const QString& f : t.findings)
        ADD_FAILURE() << screen.toStdString() << " at " << width << ": " << f.toStdString();
      screenshot(QStringLiteral("%1-%2").arg(screen).arg(width));
      if (width == 1440) wide = t;
    }
    return wide;
  }
};

}  // namespace

TEST_F(ScreenReaderEndToEnd, EveryMainScreenNamesItsControlsAndOpensItsRows) {
  ASSERT_TRUE(qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
  ASSERT_NO_FATAL_FAILURE(start());
  Tree signIn = check(QStringLiteral("sign-in"));
  EXPECT_TRUE(signIn.has(QStringLiteral("password text"), QRegularExpression(QStringLiteral("^Password"))))
      << signIn.names(QStringLiteral("password text")).join(" | ").toStdString();

  tarn::auth::SignInScreenState& form = shell->signInState();
  form.setEmail(QStringLiteral("demo@example.com"));
  form.setPassword(QStringLiteral("demo"));
  ASSERT_TRUE(tarn::test::runTask(form.signIn()));
  ASSERT_TRUE(at(QStringLiteral("/home")));
  window->resize(1440, 860);

  click("shell-tab-calls");
  ASSERT_TRUE(shown("calls-seg-all"));
  Tree calls = check(QStringLiteral("calls"));
  // A call row says who, which way, how long and when; the tab says its count.
  EXPECT_TRUE(
      calls.has(QStringLiteral("list item"), QRegularExpression(QStringLiteral("(Missed|Incoming|Outgoing).*, .*\\d"))))
      << calls.names(QStringLiteral("list item")).join(" | ").toStdString();
  EXPECT_TRUE(calls.has(QStringLiteral("page tab"), QRegularExpression(QStringLiteral("^Calls, \\d"))))
      << calls.names(QStringLiteral("page tab")).join(" | ").toStdString();
  const QStringList buttons = calls.names(QStringLiteral("push button"));
  EXPECT_EQ(buttons.count(QStringLiteral("Settings")), 1) << buttons.join(" | ").toStdString();

  click("calls-seg-voicemail");
  ASSERT_TRUE(shown("calls-vm-vm-1"));
  check(QStringLiteral("voicemail"));

  click("shell-tab-messages");
  ASSERT_TRUE(waitUntil([&] { return location().contains(QStringLiteral("messages")) || showsNow("messages-new"); }));
  ASSERT_TRUE(shown("messages-new"));
  Tree messages = check(QStringLiteral("messages"));
  EXPECT_GE(messages.names(QStringLiteral("list item")).size(), 2)
      << messages.names(QStringLiteral("list item")).join(" | ").toStdString();

  click("shell-tab-people");
  ASSERT_TRUE(shown("people-list"));
  Tree people = check(QStringLiteral("people"));
  EXPECT_GE(people.names(QStringLiteral("list item")).size(), 2)
      << people.names(QStringLiteral("list item")).join(" | ").toStdString();

  click("shell-tab-keypad");
  ASSERT_TRUE(shown("dialer-number"));
  check(QStringLiteral("keypad"));
}
