// Onboarding by code and by QR picture in the whole app, in a real window, against the
// stand-in server: from the sign-in screen's links, by keyboard alone and by pointer; a code
// with a typing error and one the server refuses show their text on the code page; a good code
// and a picture of a good onboarding link sign in without the question an outside link asks;
// pictures that hold no onboarding code show the scan problem view; the file picker opens on
// the scan page and the picture chosen there signs in; a link pasted in the code field signs in
// on the server it names. Screenshots (light and dark, 420 and 1440 wide) go to /tmp, or
// TARN_SCREENSHOT_DIR (tarn-onboard-*.png).
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include "app/shell/shell_accounts.h"
#include "tests/auth/onboarding/qr_picture.h"
#include "tests/auth/ui/sign_in_window_test.h"

using tarn::test::visibleItem;
using tarn::test::waitUntil;

namespace {

const QString kGood = QStringLiteral("velka_DemoOnboardGood0000001f627");
const QString kUsed = QStringLiteral("velka_DemoOnboardUsed00000002cdbb");

class OnboardingEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  OnboardingEndToEnd() { shotPrefix = QStringLiteral("onboard"); }
  bool noticeSays(const QString& name, const QString& text) {
    return waitUntil([&] { return noticeText(name) == text; });
  }
  void retype(const QString& text) {
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    typeKeys(text);
  }
  bool tabTo(const QString& name) { return SignInWindowTest::tabTo(name, 16); }
  int exchangesSent() {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      n += v.toObject().value("path").toString() == "/api/v1/auth/onboarding/exchange";
    return n;
  }
  QString onboardLink(const QString& token) {
    return QStringLiteral("velk://onboard?server=%1&token=%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(server.baseUrl())), token);
  }
  QString picture(const QString& text, const QString& name) {
    const QString path = files.filePath(name);
    EXPECT_TRUE(tarn::test::qrPicture(text).save(path, "PNG"));
    return path;
  }
  void expectSignedIn() {
    EXPECT_TRUE(at("/home"));
    EXPECT_TRUE(shell->accounts()->signedIn());
    EXPECT_EQ(shell->accounts()->loginName(), "demo@example.com");
    // The app asked for it itself: no question as for a link from outside.
    EXPECT_EQ(visibleItem(window->contentItem(), "link-signin-question"), nullptr);
  }

  QTemporaryDir files;
};

}  // namespace

TEST_F(OnboardingEndToEnd, ACodeTypedByKeyboardSignsIn) {
  start();
  ASSERT_TRUE(focused("signin-server"));
  ASSERT_TRUE(tabTo("signin-onboarding-code"));
  key(Qt::Key_Return);
  ASSERT_TRUE(at("/onboarding/code"));
  ASSERT_TRUE(focused("onboarding-code"));
  const QString host = QUrl(server.baseUrl()).host() + u':' + QString::number(QUrl(server.baseUrl()).port());
  EXPECT_EQ(textOf("onboarding-server"), host);
  screenshots(QStringLiteral("code"));
  // Typed letters show in capitals until the code's own prefix is there.
  typeKeys(QStringLiteral("velk"));
  EXPECT_EQ(textOf("onboarding-code"), "VELK");
  key(Qt::Key_Backspace);
  key(Qt::Key_Backspace);
  key(Qt::Key_Backspace);
  key(Qt::Key_Backspace);
  // One wrong check character: caught here, nothing is sent.
  QString typo = kGood;
  typo[typo.size() - 1] = u'8';
  typeKeys(typo);
  EXPECT_EQ(textOf("onboarding-code"), typo.left(5).toUpper() + typo.mid(5));
  key(Qt::Key_Return);
  ASSERT_TRUE(noticeSays("onboarding-code-failed", "The code has a typing error. Check it and try again."));
  EXPECT_EQ(exchangesSent(), 0);
  screenshots(QStringLiteral("code-typo"));
  // A code the server has seen used up: its answer shows, the page stays.
  retype(kUsed);
  EXPECT_EQ(visibleItem(window->contentItem(), "onboarding-code-failed"), nullptr);
  key(Qt::Key_Return);
  ASSERT_TRUE(noticeSays("onboarding-code-failed", "The link has already been used. Ask for a new one."));
  EXPECT_EQ(shell->router().location(), "/onboarding/code");
  EXPECT_FALSE(shell->accounts()->signedIn());
  // The good code, in groups as printed: Tab to the button and press it.
  retype(kGood.left(12) + u' ' + kGood.mid(12, 10) + u'-' + kGood.mid(22));
  ASSERT_TRUE(tabTo("onboarding-code-submit"));
  key(Qt::Key_Space);
  expectSignedIn();
  EXPECT_EQ(exchangesSent(), 2);
}

TEST_F(OnboardingEndToEnd, APictureChosenInTheFilePickerSignsIn) {
  start();
  screenshots(QStringLiteral("signin"));
  const QString path = picture(onboardLink(kGood), QStringLiteral("onboard.png"));
  click("signin-scan-code");
  ASSERT_TRUE(at("/onboarding/scan"));
  EXPECT_EQ(noticeText("scan-camera"), "No camera is available.");
  EXPECT_EQ(visibleItem(window->contentItem(), "scan-problem"), nullptr);
  EXPECT_FALSE(item("scan-read")->property("enabled").toBool());
  screenshots(QStringLiteral("scan"));
  // The file picker opens on the button; the picture chosen there is read at once.
  click("scan-choose");
  QObject* dialog = nullptr;
  const bool opened = waitUntil([&] {
    dialog = window->findChild<QObject*>(QStringLiteral("scan-file-dialog"));
    return dialog && dialog->property("visible").toBool();
  });
  ASSERT_TRUE(opened) << (dialog ? "not shown" : "not found");
  // Chosen as a user would: the picture's folder, then the picture in it.
  ASSERT_TRUE(dialog->setProperty("currentFolder", QUrl::fromLocalFile(files.path())));
  // The folder is read in the background; once listed, its only picture is the current row.
  ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the picture listed in the picker"), [&] {
    QQuickItem* list = visibleItem(window->contentItem(), QStringLiteral("fileDialogListView"));
    QObject* row = list ? list->property("currentItem").value<QObject*>() : nullptr;
    return row && row->property("file").toUrl() == QUrl::fromLocalFile(path);
  }));
  screenshot(QStringLiteral("scan-picker"));
  key(Qt::Key_Return);
  expectSignedIn();
  EXPECT_EQ(exchangesSent(), 1);
}

TEST_F(OnboardingEndToEnd, APictureNamedInThePathFieldSignsInByPointer) {
  start();
  const QString path = picture(onboardLink(kGood), QStringLiteral("onboard.png"));
  click("signin-scan-code");
  ASSERT_TRUE(at("/onboarding/scan"));
  click("scan-file");
  ASSERT_TRUE(focused("scan-file"));
  typeKeys(path);
  click("scan-read");
  expectSignedIn();
}

TEST_F(OnboardingEndToEnd, PicturesWithoutAnOnboardingCodeShowTheScanProblem) {
  start();
  QImage blank(240, 240, QImage::Format_RGB32);
  blank.fill(Qt::white);
  const QString blankPath = files.filePath(QStringLiteral("blank.png"));
  ASSERT_TRUE(blank.save(blankPath));
  const QString damaged = files.filePath(QStringLiteral("damaged.png"));
  {
    QFile in(picture(onboardLink(kGood), QStringLiteral("whole.png")));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(in.read(50));
  }
  ASSERT_TRUE(tabTo("signin-scan-code"));
  key(Qt::Key_Return);
  ASSERT_TRUE(at("/onboarding/scan"));
  ASSERT_TRUE(focused("scan-file"));
  struct Case {
    QString path;
    const char* says;
  } const cases[] = {
      {damaged, "This file could not be opened as a picture."},
      {files.filePath(QStringLiteral("missing.png")), "This file could not be opened as a picture."},
      {blankPath, "No QR code was found in this picture."},
      {picture(QStringLiteral("https://example.com/menu"), QStringLiteral("other.png")),
       "This is not an onboarding code or link."},
  };
  for (const Case& c : cases) {
    retype(c.path);
    key(Qt::Key_Return);
    EXPECT_TRUE(noticeSays("scan-problem", QString::fromUtf8(c.says))) << c.path.toStdString();
    if (&c == &cases[0]) screenshots(QStringLiteral("scan-problem"));
  }
  EXPECT_EQ(exchangesSent(), 0);
  EXPECT_FALSE(shell->accounts()->signedIn());
  // The way on from the problem: the code page.
  click("use-code-instead");
  ASSERT_TRUE(at("/onboarding/code"));
  ASSERT_TRUE(focused("onboarding-code"));
}

TEST_F(OnboardingEndToEnd, ALinkPastedInTheCodeFieldSignsInOnItsOwnServer) {
  start();
  click("signin-onboarding-code");
  ASSERT_TRUE(at("/onboarding/code"));
  ASSERT_TRUE(focused("onboarding-code"));
  // The server field names another server; the link's own one counts.
  QQuickItem* serverField = item("onboarding-server");
  click("onboarding-server");
  retype(QStringLiteral("phone.invalid"));
  click("onboarding-code");
  QGuiApplication::clipboard()->setText(onboardLink(kGood));
  key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(textOf("onboarding-code"), onboardLink(kGood));  // a pasted link keeps its case
  EXPECT_FALSE(serverField->property("enabled").toBool());
  click("onboarding-code-submit");
  expectSignedIn();
  EXPECT_EQ(exchangesSent(), 1);
}
