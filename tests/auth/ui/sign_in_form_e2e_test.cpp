// The sign-in form of the whole app against the stand-in server, in a real window, driven as a
// user would: by keyboard alone (Tab moves between fields, Return goes on or signs in), with
// banners that leave every control where it was, the passkey button only where the host has
// passkeys, single sign-on without a browser, the password echo's caret, and the typed server
// checked after a pause in typing.
// Screenshots go to /tmp, or TARN_SCREENSHOT_DIR (tarn-form-*.png).
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>

#include "app/auth/ui/sign_in_screen_state.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/channels/channels.h"
#include "tests/auth/ui/sign_in_window_test.h"

using tarn::test::visibleItem;
using tarn::test::waitUntil;

namespace {

// A browser that only notes the addresses it is asked to open.
class NotingBrowser : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.append(url); }
};

class SignInFormEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  SignInFormEndToEnd() { shotPrefix = QStringLiteral("form"); }
  void TearDown() override {
    SignInWindowTest::TearDown();
    tarn::platform::ChannelHub::instance().setMethodHandler(QString::fromLatin1(tarn::auth::kPasskeyChannel), {});
  }
  // Where the form's controls are in the window.
  QList<QRectF> controlPlaces() {
    EXPECT_TRUE(settle());  // positioners place items in the next polish
    QList<QRectF> places;
    for (const char* name :
         {"signin-server", "signin-email", "signin-password", "signin-submit", "signin-sso", "signin-about"}) {
      QQuickItem* i = item(QLatin1String(name));
      places.append(i ? i->mapRectToScene(QRectF(0, 0, i->width(), i->height())) : QRectF());
    }
    return places;
  }
};

}  // namespace

TEST_F(SignInFormEndToEnd, SignsInByKeyboardAlone) {
  start();
  // The form's state was started with the shell, before the first frame.
  EXPECT_TRUE(shell->signInState().isShown());
  EXPECT_EQ(shell->signInState().kept("server").toString(), textOf("signin-server"));
  const QString hostPort = textOf("signin-server");
  // The form opens on its first field.
  ASSERT_TRUE(focused("signin-server"));
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused("signin-email"));
  EXPECT_EQ(textOf("signin-server"), hostPort);  // no tab typed into it
  typeKeys(QStringLiteral("demo@example.com"));
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused("signin-password"));
  EXPECT_EQ(textOf("signin-email"), "demo@example.com");
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(focused("signin-email"));
  // Return in the e-mail field goes on to the password while one is missing...
  key(Qt::Key_Return);
  ASSERT_TRUE(focused("signin-password"));
  EXPECT_EQ(shell->router().location(), "/login");
  typeKeys(QStringLiteral("demo"));
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(focused("signin-email"));
  EXPECT_EQ(textOf("signin-email"), "demo@example.com");
  // ...and signs in once the form is complete.
  key(Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }, std::chrono::seconds(15)))
      << shell->router().location().toStdString();
}

TEST_F(SignInFormEndToEnd, ReturnInTheServerFieldMovesOnAndTheButtonsTakeTheKeyboard) {
  start();
  ASSERT_TRUE(focused("signin-server"));
  key(Qt::Key_Return);
  ASSERT_TRUE(focused("signin-email"));
  typeKeys(QStringLiteral("demo@example.com"));
  key(Qt::Key_Tab);
  typeKeys(QStringLiteral("wrong"));
  // Tab reaches the sign-in button; Space presses it.
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused("signin-submit"));
  key(Qt::Key_Space);
  EXPECT_TRUE(waitUntil([&] {
    QQuickItem* e = visibleItem(window->contentItem(), "signin-error");
    return e && e->property("message").toString() == "The e-mail or password is not correct.";
  }));
}

TEST_F(SignInFormEndToEnd, BannersLeaveTheControlsWhereTheyAre) {
  for (const QSize size : {QSize(1440, 900), QSize(420, 800)}) {
    SCOPED_TRACE(size.width());
    engine = std::make_unique<QQmlApplicationEngine>();
    start();
    window->resize(size);
    ASSERT_TRUE(settle());
    const QList<QRectF> before = controlPlaces();
    ASSERT_FALSE(before.contains(QRectF()));
    item("signin-email")->setProperty("text", "demo@example.com");
    item("signin-password")->setProperty("text", "wrong");
    click("signin-submit");
    QQuickItem* error = item("signin-error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(controlPlaces(), before);
    // The banner lies clear of the fields.
    const QRectF banner = error->mapRectToScene(QRectF(0, 0, error->width(), error->height()));
    EXPECT_LE(banner.bottom(), before[0].top());
    screenshot(QStringLiteral("error-%1").arg(size.width()));
    // Editing the password takes the banner away; still nothing moves.
    item("signin-password")->setProperty("text", "wrong2");
    EXPECT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "signin-error") == nullptr; }));
    EXPECT_EQ(controlPlaces(), before);
  }
}

TEST_F(SignInFormEndToEnd, PasskeysAreOfferedOnlyWhereTheHostHasThem) {
  struct Case {
    const char* name;
    std::function<QCoro::Task<QVariant>(const QString&, const QVariant&)> handler;
    bool offered;
  };
  const std::vector<Case> cases = {
      {"the host's answer here",
       [](const QString&, const QVariant&) -> QCoro::Task<QVariant> {
         throw tarn::platform::ChannelError(QStringLiteral("unavailable"), QStringLiteral("no passkeys"));
         co_return QVariant();
       },
       false},
      {"no host at all", {}, false},
      {"a host with passkeys but no key plugged in",
       [](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
         if (method == u"isAvailable") co_return true;
         throw tarn::platform::ChannelError(QStringLiteral("unavailable"), QStringLiteral("no security key"));
       },
       true},
  };
  int asked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asked = 0;
    tarn::platform::ChannelHub::MethodHandler handler;
    if (c.handler)
      handler = [&asked, h = c.handler](const QString& method, const QVariant& args) {
        ++asked;
        return h(method, args);
      };
    tarn::platform::ChannelHub::instance().setMethodHandler(QString::fromLatin1(tarn::auth::kPasskeyChannel), handler);
    engine = std::make_unique<QQmlApplicationEngine>();
    start();
    if (c.offered) {
      // The answer of a press that finds none fits on a 720 high window, scrolled to the end.
      window->resize(1100, 720);
      click("signin-passkey");
      QQuickItem* note = item("signin-passkey-note");
      ASSERT_NE(note, nullptr);
      EXPECT_EQ(note->property("text").toString(), "Passkeys are not available on this device.");
      QQuickItem* flick = note;
      while (flick && !flick->inherits("QQuickFlickable")) flick = flick->parentItem();
      ASSERT_NE(flick, nullptr);
      flick->setProperty("contentY", std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()));
      ASSERT_TRUE(settle());
      const QRectF shown = note->mapRectToScene(QRectF(0, 0, note->width(), note->height()));
      EXPECT_GE(shown.top(), 0);
      EXPECT_LE(shown.bottom(), window->height());
      EXPECT_GE(note->height(), note->property("implicitHeight").toDouble());
      screenshot(QStringLiteral("passkey-note-720"));
    } else {
      // Once the host was asked (where there is one) and its answer has been taken in.
      ASSERT_TRUE(waitUntil([&] { return !c.handler || asked > 0; }));
      tarn::test::drainEvents();
      ASSERT_TRUE(settle());
      EXPECT_EQ(visibleItem(window->contentItem(), "signin-passkey"), nullptr);
      EXPECT_EQ(visibleItem(window->contentItem(), "signin-passkey-note"), nullptr);
    }
  }
}

TEST_F(SignInFormEndToEnd, SingleSignOnWithoutABrowserOffersTheAddressToCopy) {
  // A computer without any browser: nothing on the search path can open the address.
  QTemporaryDir empty;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", empty.path().toLocal8Bit());
  const std::shared_ptr<void> restore(nullptr, [path](void*) { qputenv("PATH", path); });
  start();
  QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
  click("signin-sso");
  QQuickItem* notice = item("sso-no-browser");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->property("message").toString().contains("No browser could be opened"));
  EXPECT_EQ(visibleItem(window->contentItem(), "sso-failed"), nullptr);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
  screenshot(QStringLiteral("sso-no-browser"));
  click("sso-copy-address");
  EXPECT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text().startsWith(server.baseUrl()); }))
      << QGuiApplication::clipboard()->text().toStdString();
  EXPECT_TRUE(waitUntil([&] { return item("sso-copy-address")->property("label").toString() == "Address copied"; }));
  click("sso-cancel");
  EXPECT_NE(item("signin-sso"), nullptr);
  EXPECT_EQ(visibleItem(window->contentItem(), "sso-no-browser"), nullptr);
}

TEST_F(SignInFormEndToEnd, ThePasswordCaretSitsRightAfterTheLastBullet) {
  start();
  click("signin-password");
  ASSERT_TRUE(focused("signin-password"));
  // Letters much wider and much narrower than a bullet.
  typeKeys(QStringLiteral("WWWWiiii"));
  QQuickItem* input = item("signin-password");
  const QString shown = input->property("displayText").toString();
  EXPECT_EQ(shown, QString(8, QChar(0x2022)));
  const QFontMetricsF metrics(input->property("font").value<QFont>());
  const double textStart = input->property("leftPadding").toDouble();
  const double caret = input->property("cursorRectangle").toRectF().x();
  EXPECT_NEAR(caret - textStart, metrics.horizontalAdvance(shown), 1.0);
  screenshot(QStringLiteral("password"));
}

// Typing in the focused server field asks the typed server for its sign-in ways once, after a
// pause; leaving the field asks at once, as does a server filled in while the field has no focus.
TEST_F(SignInFormEndToEnd, TheTypedServerIsCheckedAfterAPauseAndAtOnceOnLeaving) {
  start();
  tarn::auth::SignInScreenState& form = shell->signInState();
  tarn::platform::FakeClock clock;
  form.setTimers(&clock);
  QStringList asked;
  form.servers()->setProbe([&](QString url) -> QCoro::Task<tarn::auth::SignInOptions> {
    asked.append(url);
    co_return tarn::auth::SignInOptions{};
  });
  ASSERT_TRUE(focused("signin-server"));
  ASSERT_TRUE(waitUntil([&] { return form.serverField()->focused(); }));
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral("pbx.a"));
  ASSERT_TRUE(waitUntil([&] { return textOf("signin-server") == "pbx.a"; }));
  EXPECT_TRUE(asked.isEmpty());
  clock.advance(tarn::auth::SignInServerField::kCheckDelay - std::chrono::milliseconds(1));
  EXPECT_TRUE(asked.isEmpty());
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked.last().endsWith("//pbx.a")) << asked.last().toStdString();

  // Typing again, then Tab before the pause ends: checked as the field loses the keyboard.
  typeKeys(QStringLiteral("b"));
  EXPECT_EQ(asked.size(), 1);
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused("signin-email"));
  ASSERT_TRUE(waitUntil([&] { return !form.serverField()->focused() && asked.size() == 2; }));
  EXPECT_TRUE(asked.last().endsWith("//pbx.ab")) << asked.last().toStdString();
  EXPECT_EQ(clock.pendingTimers(), 0);

  // Filled in while the field has no focus: at once.
  form.serverField()->setText(QStringLiteral("pbx.c"));
  ASSERT_EQ(asked.size(), 3);
  EXPECT_TRUE(asked.last().endsWith("//pbx.c")) << asked.last().toStdString();

  // A press in the field gives it the keyboard again, and the pause applies again.
  click("signin-server");
  ASSERT_TRUE(focused("signin-server"));
  ASSERT_TRUE(waitUntil([&] { return form.serverField()->focused(); }));
  typeKeys(QStringLiteral("d"));
  EXPECT_EQ(asked.size(), 3);
  clock.advance(tarn::auth::SignInServerField::kCheckDelay);
  ASSERT_EQ(asked.size(), 4);
  EXPECT_TRUE(asked.last().endsWith("//pbx.cd")) << asked.last().toStdString();
  EXPECT_EQ(clock.pendingTimers(), 0);
  form.setTimers(nullptr);
}

// The code field and the Duo button are not on the form until the server asks for them; both then
// work by keyboard and pointer.
TEST_F(SignInFormEndToEnd, TheCodeFieldAndDuoComeWhenTheServerAsksForThem) {
  server.setState(QJsonObject{{"auth.totp.demo@example.com", "424242"}});
  start();
  EXPECT_FALSE(showsNow("signin-code"));
  EXPECT_FALSE(showsNow("signin-duo"));
  clickAndType("signin-email", QStringLiteral("demo@example.com"));
  clickAndType("signin-password", QStringLiteral("demo"));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("signin-code"));
  EXPECT_EQ(noticeText("signin-error"), "Enter the code from your authenticator app.");
  screenshot(QStringLiteral("code-asked"));
  // A wrong code is refused and the field stays; the right one signs in from the keyboard.
  clickAndType("signin-code", QStringLiteral("111111"));
  key(Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] {
    QQuickItem* e = visibleItem(window->contentItem(), "signin-error");
    return e && e->property("message").toString() == "The authentication code is not correct.";
  }));
  ASSERT_TRUE(shown("signin-code"));
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral("424242"));
  key(Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }, std::chrono::seconds(15)))
      << shell->router().location().toStdString();
}

TEST_F(SignInFormEndToEnd, DuoIsOfferedWhenTheServerAsksAndItsWaitCanBeCancelled) {
  NotingBrowser browser;
  for (const char* scheme : {"http", "https"}) QDesktopServices::setUrlHandler(scheme, &browser, "open");
  const std::shared_ptr<void> restore(nullptr, [](void*) {
    for (const char* scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
  });
  server.setState(QJsonObject{{"auth.duo.demo@example.com", true}});
  start();
  clickAndType("signin-email", QStringLiteral("demo@example.com"));
  clickAndType("signin-password", QStringLiteral("demo"));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown("signin-duo"));
  EXPECT_FALSE(showsNow("duo-waiting"));
  pressOnFocused("signin-duo", Qt::Key_Space);
  ASSERT_TRUE(shown("duo-waiting"));
  EXPECT_TRUE(waitUntil([&] { return browser.opened.size() == 1; }));
  EXPECT_FALSE(showsNow("signin-duo"));
  screenshot(QStringLiteral("duo-waiting"));
  click("duo-cancel");
  EXPECT_TRUE(gone("duo-waiting"));
  EXPECT_TRUE(shown("signin-duo"));
}

#include "sign_in_form_e2e_test.moc"

// At the window's first size (720 high), narrow and wide: Tab walks the whole form down to
// "About", and each control it reaches is in sight, the form scrolled to it where it must be.
TEST_F(SignInFormEndToEnd, AtTheFirstHeightTheKeyboardReachesAboutAndSeesEveryStop) {
  start();
  for (const int width : {1100, 420}) {
    SCOPED_TRACE(width);
    window->resize(width, 720);
    ASSERT_TRUE(settle());
    item("signin-server")->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focused("signin-server"));
    QStringList passed;
    for (int i = 0; i < 20 && focusName() != "signin-about"; ++i) {
      key(Qt::Key_Tab);
      passed << focusName();
      EXPECT_TRUE(tarn::test::wholeInSight(window, window->activeFocusItem())) << focusName().toStdString();
    }
    ASSERT_EQ(focusName(), "signin-about") << passed.join(", ").toStdString();
    EXPECT_TRUE(tarn::test::wholeInSight(window, item("signin-about")));
    screenshot(QStringLiteral("about-720-%1").arg(width));
    key(Qt::Key_Return);
    ASSERT_TRUE(at("/about")) << location().toStdString();
    key(Qt::Key_Escape);
    ASSERT_TRUE(at("/login")) << location().toStdString();
  }
}
