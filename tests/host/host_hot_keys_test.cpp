// Global hot keys on a real X server (Xvfb): a registered combination pressed and released
// through XTEST reaches App once each way, also with Caps Lock or Num Lock on; one another X
// client holds is reported by its name while the others work; released, none stays grabbed.
#include "host/hot_keys.h"

#include "app/platform/channels/channels.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QVariantMap>

#include <gtest/gtest.h>

#include "tests/host/xvfb_display.h"
#include "tests/support/qt_test_support.h"

// Last: X11's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

using namespace tarn::host;
using tarn::platform::ChannelError;
using tarn::platform::ChannelHub;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

const QString kChannel = QString::fromLatin1(kHotKeysChannel);
int otherErrors = 0;

// XTEST from its shared library (the machine has the library, not its headers).
using FakeKey = int (*)(Display*, unsigned int, Bool, unsigned long);

struct HotKeysOnX : ::testing::Test {
  static void SetUpTestSuite() {
    server = new QProcess();
    display = tarn::test::startXvfb(*server);
    if (!display.isEmpty()) qputenv("DISPLAY", display.toUtf8());
  }
  static void TearDownTestSuite() {
    if (!server) return;
    server->terminate();
    server->waitForFinished(3000);
    delete server;
  }
  void SetUp() override {
    if (display.isEmpty()) GTEST_SKIP() << "needs Xvfb";
    xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!xtst) GTEST_SKIP() << "needs libXtst";
    fakeKey = reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent"));
    other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    hub.setMethodHandler(kChannel, hotKeysPlugin(hub));
    hub.setAppMethodHandler(kChannel, [this](const QString& method, const QVariant& args) -> QCoro::Task<QVariant> {
      if (method == u"onHotKey")
        heard.append(args.toMap().value("id").toString() + (args.toMap().value("down").toBool() ? " down" : " up"));
      co_return QVariant();
    });
  }
  void TearDown() override {
    hub.setMethodHandler(kChannel, {});
    if (other) XCloseDisplay(other);
    if (xtst) dlclose(xtst);
  }
  QVariant call(const char* method, const QVariantMap& args = {}) {
    return runTask(hub.invoke(kChannel, QString::fromLatin1(method), args));
  }
  QString refusal(const QVariantMap& args) {
    try {
      call("register", args);
    } catch (const ChannelError& e) {
      return e.code() + u' ' + e.message();
    }
    return {};
  }
  void key(KeySym sym, bool down) {
    fakeKey(other, XKeysymToKeycode(other, sym), down ? True : False, 0);
    XFlush(other);
  }
  // Presses the keys in order and lets them go in the reverse order.
  void press(std::initializer_list<KeySym> keys) {
    for (KeySym k : keys) key(k, true);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) key(*it, false);
  }

  static inline QProcess* server = nullptr;
  static inline QString display;
  void* xtst = nullptr;
  FakeKey fakeKey = nullptr;
  Display* other = nullptr;
  ChannelHub hub;
  QStringList heard;
};

}  // namespace

TEST(HotKeyText, CombinationsAreReadAndNamed) {
  const std::pair<const char*, const char*> cases[] = {{"ctrl+shift+a", "Ctrl+Shift+A"},
                                                       {"f8", "F8"},
                                                       {"ctrl+alt+t", "Ctrl+Alt+T"},
                                                       {"ctrl+shift+space", "Ctrl+Shift+Space"}};
  for (const auto& [text, name] : cases) {
    const auto combo = parseHotKey(QString::fromLatin1(text));
    ASSERT_TRUE(combo) << text;
    EXPECT_EQ(combo->name, QString::fromLatin1(name));
  }
  for (const char* bad : {"", "ctrl+", "hyper+a", "ctrl+nosuchkey"})
    EXPECT_FALSE(parseHotKey(QString::fromLatin1(bad))) << bad;
}

TEST_F(HotKeysOnX, APressAndAReleaseReachAppAlsoWithTheLocksOn) {
  EXPECT_EQ(call("register", {{"id", "answer"}, {"keys", "ctrl+shift+a"}}), QVariant(true));
  EXPECT_EQ(call("register", {{"id", "velk.ptt"}, {"keys", "f8"}}), QVariant(true));
  press({XK_Control_L, XK_Shift_L, XK_a});
  ASSERT_TRUE(waitUntil([&] { return heard.size() == 2; })) << heard.join(", ").toStdString();
  EXPECT_EQ(heard, (QStringList{"answer down", "answer up"}));

  // Held: one press, one release.
  key(XK_F8, true);
  ASSERT_TRUE(waitUntil([&] { return heard.size() == 3; }));
  key(XK_F8, false);
  ASSERT_TRUE(waitUntil([&] { return heard.size() == 4; }));
  EXPECT_EQ(heard.mid(2), (QStringList{"velk.ptt down", "velk.ptt up"}));

  // With Caps Lock and Num Lock on.
  press({XK_Caps_Lock});
  press({XK_Num_Lock});
  press({XK_Control_L, XK_Shift_L, XK_a});
  ASSERT_TRUE(waitUntil([&] { return heard.size() == 6; })) << heard.join(", ").toStdString();
  press({XK_Caps_Lock});
  press({XK_Num_Lock});

  // Without Shift it is not the combination.
  press({XK_Control_L, XK_a});
  call("unregisterAll");
  press({XK_Control_L, XK_Shift_L, XK_a});
  // A combination of another client's shows it did not reach this one.
  EXPECT_EQ(call("register", {{"id", "show"}, {"keys", "ctrl+shift+p"}}), QVariant(true));
  press({XK_Control_L, XK_Shift_L, XK_p});
  ASSERT_TRUE(waitUntil([&] { return heard.size() == 8; })) << heard.join(", ").toStdString();
  EXPECT_EQ(heard.mid(6), (QStringList{"show down", "show up"}));
}

TEST_F(HotKeysOnX, ACombinationAnotherClientHoldsIsReportedByNameAndTheOthersWork) {
  const Window root = DefaultRootWindow(other);
  XGrabKey(other, XKeysymToKeycode(other, XK_h), ControlMask | ShiftMask, root, True, GrabModeAsync, GrabModeAsync);
  XSync(other, False);
  const QStringList ids{"answer", "hangup", "mute", "show"};
  const QStringList keys{"ctrl+shift+a", "ctrl+shift+h", "ctrl+shift+m", "ctrl+shift+p"};
  QStringList refused;
  for (qsizetype i = 0; i < ids.size(); ++i) {
    const QString r = refusal({{"id", ids[i]}, {"keys", keys[i]}});
    if (!r.isEmpty()) refused.append(r);
  }
  EXPECT_EQ(refused, QStringList{"taken Ctrl+Shift+H is held by another program"});
  press({XK_Control_L, XK_Shift_L, XK_m});
  ASSERT_TRUE(waitUntil([&] { return heard.size() == 2; }));
  EXPECT_EQ(heard, (QStringList{"mute down", "mute up"}));
  EXPECT_EQ(refusal({{"id", "x"}, {"keys", "ctrl+nosuchkey"}}).section(u' ', 0, 0), "bad_args");

  // Switched off, all are released: the other client can take each of them.
  call("unregisterAll");
  otherErrors = 0;
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
    ++otherErrors;
    return 0;
  });
  for (const KeySym k : {XK_a, XK_m, XK_p})
    for (const unsigned int lock : {0u, unsigned(LockMask), unsigned(Mod2Mask)})
      XGrabKey(other, XKeysymToKeycode(other, k), ControlMask | ShiftMask | lock, root, True, GrabModeAsync,
               GrabModeAsync);
  XSync(other, False);
  EXPECT_EQ(otherErrors, 0);
  XSetErrorHandler(previous);
  XUngrabKey(other, AnyKey, AnyModifier, root);
  XSync(other, False);
}
