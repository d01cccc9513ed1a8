// The desktop's wish for less motion: kdeglobals' factor on KDE, GNOME's enable-animations
// elsewhere (changed by gsettings, another program, while it is followed), and the portal's
// reduced-motion over both where the portal carries it (a portal without it leaves them to
// decide). Every change is told once.
#include "app/platform/desktopsettings/desktop_motion.h"

#include "tests/support/private_session_bus.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

#include <gtest/gtest.h>

#include <optional>

using tarn::platform::DesktopMotion;
using tarn::test::waitUntil;

namespace {

// Drives DesktopMotion through its three sources: a kdeglobals file in a temporary folder,
// enable-animations written by the gsettings program, and a portal object served on a private bus.
// The fixture sets up schema and environment once for the suite and turns animations back on
// before each test, because that setting outlives a test. A followed change is checked by
// connecting listen() before start(), changing a source and waiting until told equals the whole
// expected sequence, so a repeated notice spoils the next comparison.
constexpr const char* kInterfaceSchema = R"(<schemalist>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="enable-animations" type="b"><default>true</default></key>
  </schema>
</schemalist>
)";

// org.freedesktop.portal.Settings: "reduced-motion" where `carries`, else NotFound as older
// portals answer.
class SettingsPortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  bool carries = true;
  uint value = 0;
  // Counted before the refusal below, so a test can also wait for a Read that ends in NotFound.
  int reads = 0;
 public slots:
  QDBusVariant Read(const QString& ns, const QString& key) {
    ++reads;
    if (!carries || ns != u"org.freedesktop.appearance" || key != u"reduced-motion") {
      // sendErrorReply marks the call as answered by hand, so QtDBus does not send the empty
      // variant returned below as a second reply.
      sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                     QStringLiteral("Requested setting not found"));
      return {};
    }
    // Read wraps the value twice.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
  }
};

struct DesktopMotionTest : ::testing::Test {
  // The order matters: the schema is compiled and both variables are set before gsettings or GIO
  // in this process first looks for them. Child processes inherit the variables from here.
  static void SetUpTestSuite() {
    // GNOME's schema in a folder of the suite's own, read by GIO once per process.
    schemas = new QTemporaryDir();
    QFile schema(schemas->filePath(QStringLiteral("org.gnome.desktop.interface.gschema.xml")));
    ASSERT_TRUE(schema.open(QIODevice::WriteOnly));
    schema.write(kInterfaceSchema);
    schema.close();
    // A machine without the tool fails here, because execute() returns -2 for a program that
    // cannot be started.
    ASSERT_EQ(QProcess::execute(QStringLiteral("glib-compile-schemas"), {schemas->path()}), 0);
    qputenv("GSETTINGS_SCHEMA_DIR", schemas->path().toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");
  }
  static void TearDownTestSuite() { delete schemas; }
  void SetUp() override { setAnimations(true); }

  // Returns once gsettings has exited, so the value is written by then, but a follower's notice
  // still has to be waited for. A failed assertion leaves this helper, not the test body that
  // called it.
  static void setAnimations(bool on) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("gsettings"),
                                {"set", "org.gnome.desktop.interface", "enable-animations", on ? "true" : "false"}),
              0);
  }
  // KConfig's way: a new file renamed over the old one.
  void writeKdeglobals(const QByteArray& text) {
    QFile next(kdeglobals() + ".new");
    ASSERT_TRUE(next.open(QIODevice::WriteOnly));
    next.write(text);
    next.close();
    // rename() swaps the file in one step, so a reader sees the old text or the new one, never
    // half of it. The path then leads to a new file, and a watch on the old file alone would miss
    // the next write.
    ASSERT_EQ(::rename(QFile::encodeName(next.fileName()).constData(), QFile::encodeName(kdeglobals()).constData()), 0);
  }
  QString kdeglobals() const { return config.filePath(QStringLiteral("kdeglobals")); }
  // Follows `motion`'s changes into `told`.
  void listen(DesktopMotion& motion) {
    QObject::connect(&motion, &DesktopMotion::changed, &motion, [this](bool reduce) { told.append(reduce); });
  }

  static inline QTemporaryDir* schemas = nullptr;
  // GoogleTest builds a new fixture for each test, so the folder starts empty and kdeglobals is
  // absent until a test writes it.
  QTemporaryDir config;
  QList<bool> told;
};

}  // namespace

TEST(DesktopMotionText, KdeglobalsAndThePortalAreRead) {
  // Only the factor 0 under [KDE] gives true; 0.5 is shorter but still motion. The key in another
  // group, a value that is no number and empty text give nullopt, which leaves the question open
  // instead of answering no.
  const std::pair<const char*, std::optional<bool>> kde[] = {
      {"[KDE]\nAnimationDurationFactor=0\n", true},
      {"[General]\nfont=x\n\n[KDE]\nSingleClick=false\nAnimationDurationFactor=0.5\n", false},
      {"[KDE]\n AnimationDurationFactor = 0 \n", true},
      {"[General]\nAnimationDurationFactor=0\n", std::nullopt},
      {"[KDE]\nAnimationDurationFactor=slow\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, reduce] : kde) EXPECT_EQ(tarn::platform::kdeReducesMotion(text), reduce) << text;

  // The number is taken bare or wrapped in one more variant. 2 and a string give nullopt, so an
  // unknown value does not decide.
  const std::pair<QVariant, std::optional<bool>> portal[] = {
      {QVariant(uint(1)), true},
      {QVariant::fromValue(QDBusVariant(uint(0))), false},
      {QVariant(uint(2)), std::nullopt},
      {QVariant(QStringLiteral("reduce")), std::nullopt},
  };
  for (const auto& [value, reduce] : portal)
    EXPECT_EQ(tarn::platform::portalReducesMotion(value), reduce) << value.toString().toStdString();
}

TEST_F(DesktopMotionTest, KdeFollowsItsAnimationFactor) {
  qputenv("XDG_CURRENT_DESKTOP", "KDE");
  // GNOME's setting is not KDE's.
  setAnimations(false);
  writeKdeglobals("[KDE]\nAnimationDurationFactor=1\n");
  DesktopMotion motion(QDBusConnection(QString()), kdeglobals());
  listen(motion);
  motion.start();
  // The starting value false is not told: the list awaited below begins with the true of the next
  // write.
  EXPECT_FALSE(motion.reduce());
  writeKdeglobals("[KDE]\nAnimationDurationFactor=0\n");
  ASSERT_TRUE(waitUntil([&] { return told == QList<bool>{true}; }));
  writeKdeglobals("[KDE]\nAnimationDurationFactor=0.25\n");
  ASSERT_TRUE(waitUntil([&] { return told == (QList<bool>{true, false}); }));
  EXPECT_FALSE(motion.reduce());
}

TEST_F(DesktopMotionTest, GnomeFollowsEnableAnimations) {
  qputenv("XDG_CURRENT_DESKTOP", "GNOME");
  setAnimations(false);
  DesktopMotion motion(QDBusConnection(QString()), kdeglobals());
  listen(motion);
  motion.start();
  // start() reads the setting at once, so reduce() and told are right before the event loop has
  // run.
  EXPECT_TRUE(motion.reduce());
  EXPECT_EQ(told, QList<bool>{true});
  setAnimations(true);
  ASSERT_TRUE(waitUntil([&] { return told == (QList<bool>{true, false}); }));
  setAnimations(false);
  ASSERT_TRUE(waitUntil([&] { return told == (QList<bool>{true, false, true}); }));
}

TEST_F(DesktopMotionTest, ThePortalDecidesWhereItCarriesTheSetting) {
  qputenv("XDG_CURRENT_DESKTOP", "GNOME");
  QProcess daemon;
  const QString address = tarn::test::startPrivateSessionBus(daemon);
  ASSERT_FALSE(address.isEmpty());
  {
    QDBusConnection desk = QDBusConnection::connectToBus(address, QStringLiteral("desk"));
    SettingsPortal portal;
    // The object is registered before the service name, so a caller who finds the name finds the
    // object too.
    ASSERT_TRUE(desk.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                    QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desk.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    QDBusConnection app = QDBusConnection::connectToBus(address, QStringLiteral("app"));

    // Without the key, GNOME's animations (off) decide; the portal's answer changes nothing.
    portal.carries = false;
    setAnimations(false);
    {
      DesktopMotion motion(app, kdeglobals());
      motion.start();
      EXPECT_TRUE(motion.reduce());
      ASSERT_TRUE(waitUntil([&] { return portal.reads == 1; }));
      // A second reader's answer, which the portal now carries, comes after the first's on the
      // same connection: the barrier for it.
      portal.carries = true;
      DesktopMotion again(app, kdeglobals());
      listen(again);
      again.start();
      // GNOME's "off" tells true first, then the portal's 0 tells false.
      ASSERT_TRUE(waitUntil([&] { return told == (QList<bool>{true, false}); }));
      EXPECT_TRUE(motion.reduce());
    }

    // With it, the portal's "no" is over GNOME's "reduce", and its changes are followed.
    told.clear();
    portal.carries = true;
    portal.value = 0;
    DesktopMotion motion(app, kdeglobals());
    listen(motion);
    motion.start();
    ASSERT_TRUE(waitUntil([&] { return told == (QList<bool>{true, false}); }));
    // Both signals go out without a wait between them, so 1 and then 0 must arrive as two notices
    // in that order.
    for (const uint value : {1u, 0u}) {
      QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                        QStringLiteral("org.freedesktop.portal.Settings"),
                                                        QStringLiteral("SettingChanged"));
      changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("reduced-motion")
              << QVariant::fromValue(QDBusVariant(value));
      desk.send(changed);
    }
    ASSERT_TRUE(waitUntil([&] { return told == (QList<bool>{true, false, true, false}); }));
    desk.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
  }
  // A named connection stays open until it is dropped by name, and only closes once no
  // QDBusConnection object refers to it; hence the inner scope above.
  QDBusConnection::disconnectFromBus(QStringLiteral("app"));
  QDBusConnection::disconnectFromBus(QStringLiteral("desk"));
  daemon.terminate();
  daemon.waitForFinished();
}

#include "desktop_motion_test.moc"
