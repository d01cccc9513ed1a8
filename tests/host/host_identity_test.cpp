// The program's identity on the desktop: the product's icon at every size of the icon theme
// (built and in memory), the tray's icon, the desktop entry, and — on a real X display — the
// window's icon and a window class that matches the desktop entry's StartupWMClass.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtGui/QImage>
#include <QtQuick/QQuickWindow>

#include <gtest/gtest.h>

#include "host/app_icon.h"
#include "host/tray.h"
#include "tests/host/xvfb_display.h"
#include "tests/support/qt_test_support.h"

using tarn::test::waitUntil;

namespace {

// The value of one key of the desktop entry's main group.
QString desktopEntry(const QString& key) {
  QFile file(QStringLiteral(TARN_SOURCE_DIR "/host/tarnphone.desktop"));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.startsWith(key + u'=')) return line.mid(key.size() + 1);
  }
  return {};
}

// The drawing's look at any size: a transparent rounded corner, the dark tile, the light
// strokes of the mark.
void expectTheMark(const QImage& image) {
  const int n = image.width();
  ASSERT_EQ(image.size(), QSize(n, n));
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << n;
  const QColor tile = image.pixelColor(n / 2, n / 16);
  EXPECT_EQ(tile.alpha(), 255) << n;
  EXPECT_LT(tile.lightness(), 40) << n;
  // The left leg of the mark, two thirds down.
  const QColor stroke = image.pixelColor(n * 224 / 1024, n * 640 / 1024);
  EXPECT_GT(stroke.lightness(), 200) << n;
}

}  // namespace

TEST(HostIdentity, TheIconComesAtEveryThemeSize) {
  EXPECT_EQ(tarn::host::iconSizes(), (QList<int>{16, 22, 24, 32, 48, 64, 128, 256}));
  const QIcon icon = tarn::host::productIcon();
  ASSERT_FALSE(icon.isNull());
  for (int size : tarn::host::iconSizes()) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    expectTheMark(icon.pixmap(size, size).toImage());
    // The icon theme's PNG of the build, drawn from the same drawing.
    const QString png = QStringLiteral(TARN_BINARY_DIR "/host/icons/hicolor/%1x%1/apps/tarnphone.png").arg(size);
    const QImage built(png);
    ASSERT_FALSE(built.isNull()) << png.toStdString();
    expectTheMark(built);
  }
  // Something that is not a drawing gives no image.
  EXPECT_TRUE(tarn::host::renderIcon(QStringLiteral(TARN_SOURCE_DIR "/host/tarnphone.desktop"), 32).isNull());
}

TEST(HostIdentity, TheTrayShowsTheProductsIcon) {
  QQuickWindow window;
  tarn::host::Tray tray(&window);
  ASSERT_FALSE(tray.icon().isNull());
  EXPECT_EQ(tray.icon().availableSizes(), tarn::host::productIcon().availableSizes());
}

TEST(HostIdentity, TheDesktopEntryNamesTheIconAndTheWindowClass) {
  EXPECT_EQ(desktopEntry(QStringLiteral("Icon")).toStdString(), tarn::host::kIconName);
  // Qt names the window class after the application, which the host sets to this.
  EXPECT_EQ(desktopEntry(QStringLiteral("StartupWMClass")).toStdString(), "TarnPhone");
}

// The host program on a virtual X display: the window carries the icon and the class that the
// desktop entry names.
TEST(HostIdentity, OnAnXDisplayTheWindowHasTheIconAndTheEntrysClass) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
  if (xvfb.isEmpty() || xprop.isEmpty()) GTEST_SKIP() << "needs Xvfb and xprop (scripts/setup installs them)";
  QProcess server;
  const QString display = tarn::test::startXvfb(server, QStringLiteral("1280x800x24"));
  ASSERT_FALSE(display.isEmpty()) << "no Xvfb display could be started: "
                                  << server.readAllStandardError().toStdString();
  const std::shared_ptr<void> stopServer(nullptr, [&server](void*) {
    server.terminate();
    server.waitForFinished(3000);
  });

  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("QT_QUICK_BACKEND", "software");
  env.insert("HOME", home.path());
  env.insert("XDG_CONFIG_HOME", home.path() + "/config");
  env.insert("XDG_DATA_HOME", home.path() + "/data");
  env.insert("USER", QStringLiteral("identity-%1").arg(QCoreApplication::applicationPid()));
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  QProcess host;
  host.setProcessEnvironment(env);
  host.setProcessChannelMode(QProcess::MergedChannels);
  host.start(QStringLiteral(TARN_HOST_PATH), {});
  ASSERT_TRUE(host.waitForStarted(10000));
  const std::shared_ptr<void> stopHost(nullptr, [&host](void*) {
    host.kill();
    host.waitForFinished(3000);
  });

  auto ask = [&](const QStringList& args) {
    QProcess p;
    p.start(xprop, QStringList{QStringLiteral("-display"), display} + args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
  };
  // The window is found by its title (no server is known, so the product's name).
  QString wmClass;
  ASSERT_TRUE(waitUntil(
      [&] {
        wmClass = ask({QStringLiteral("-name"), QStringLiteral("TarnPhone"), QStringLiteral("WM_CLASS")});
        return wmClass.contains(QStringLiteral("WM_CLASS(STRING)"));
      },
      std::chrono::seconds(20)))
      << wmClass.toStdString() << host.readAll().toStdString()
      << (host.state() == QProcess::Running ? std::string("(the program runs; ")
          : host.exitStatus() == QProcess::CrashExit
              ? "(the program died of signal " + std::to_string(host.exitCode()) + "; "
              : "(the program ended with " + std::to_string(host.exitCode()) + "; ")
      << "Xvfb on " << display.toStdString() << (server.state() == QProcess::Running ? " runs" : " has ended") << ": "
      << server.readAllStandardError().toStdString() << ")";
  EXPECT_EQ(
      wmClass.trimmed().toStdString(),
      QStringLiteral("WM_CLASS(STRING) = \"TarnPhone\", \"%1\"").arg(desktopEntry("StartupWMClass")).toStdString());

  // The icon comes with the window's first frame.
  QString icon;
  EXPECT_TRUE(waitUntil(
      [&] {
        icon = ask({QStringLiteral("-name"), QStringLiteral("TarnPhone"), QStringLiteral("-len"), QStringLiteral("64"),
                    QStringLiteral("_NET_WM_ICON")});
        return icon.startsWith(QStringLiteral("_NET_WM_ICON(CARDINAL) ="));
      },
      std::chrono::seconds(20)))
      << icon.toStdString();
}
