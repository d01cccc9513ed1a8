#pragma once
// What a screen reader reads of the running app: a window test whose walk() reads the app's
// accessibility tree over AT-SPI in a separate walker process (tests/support/atspi_walk.py, as
// Orca reads it), and check() walks a screen at 420 and 1440 px and fails on every finding (an
// interactive element without a name, a row without a name, or without an action and controls).
// Needs an X display and the accessibility bus on the test's session bus (dbus-run-session, xvfb-run,
// QT_QPA_PLATFORM=xcb, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1) and TARN_SOURCE_DIR: declare the test
// with tarn_add_screen_reader_test (tests/support/CMakeLists.txt), which sets them all.
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

namespace tarn::test {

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

class ScreenReaderWindowTest : public SignInWindowTest {
 protected:
  using SignInWindowTest::SignInWindowTest;
  // The tree as the walker read it; the event loop runs meanwhile, since the app answers it.
  Tree walk(const QString& screen) {
    Tree tree;
    QProcess walker;
    const QString out = QStringLiteral("%1/tarn-screen-reader-%2.json").arg(tarn::test::screenshotDir(), screen);
    walker.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TARN_SOURCE_DIR "/tests/support/atspi_walk.py"),
                                                      QString::number(QCoreApplication::applicationPid()), out});
    const bool ended =
        tarn::test::waitUntil([&] { return walker.state() == QProcess::NotRunning; }, std::chrono::seconds(90));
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
      EXPECT_TRUE(settle());
      Tree t = walk(QStringLiteral("%1-%2").arg(screen).arg(width));
      for (const QString& f : t.findings)
        ADD_FAILURE() << screen.toStdString() << " at " << width << ": " << f.toStdString();
      screenshot(QStringLiteral("%1-%2").arg(screen).arg(width));
      if (width == 1440) wide = t;
    }
    return wide;
  }
};

}  // namespace tarn::test
