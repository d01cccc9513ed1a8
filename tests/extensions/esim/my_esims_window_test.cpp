// The user's eSIMs in the whole app, in a real window against the stand-in server: the list
// reached from the settings menu, a sponsored eSIM's page with its install code (the QR code read
// back), the copy and the data switch, a revoked eSIM's refusal, and a list that fails to load.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-esims-<step>-<light|dark>-<width>.png.
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace {

using tarn::test::waitUntil;

QJsonObject esim(const QString& id, const QString& label, const QString& kind, QJsonObject install, bool withData) {
  QJsonObject o{{"countries", QJsonArray{"DE", "AT"}},
                {"extension", QJsonObject{{"id", "x1"}, {"number", "201"}}},
                {"id", id},
                {"install", install},
                {"kind", kind},
                {"label", label},
                {"last_seen_at", "2026-12-20T08:30:00Z"},
                {"number", "+49 151 000" + id.right(2)},
                {"state", withData ? "ready_to_install" : "suspended"}};
  if (withData)
    o.insert("data", QJsonObject{{"data_enabled", true},
                                 {"expires_at", "2027-01-31T00:00:00Z"},
                                 {"remaining_bytes", 1536000000.0},
                                 {"total_bytes", 5000000000.0}});
  return o;
}

// The text of the QR code the item shows, read back from the window's pixels.
std::string decodedQr(QQuickWindow* window, QQuickItem* qr) {
  const QRectF area = qr->mapRectToScene(QRectF(-8, -8, qr->width() + 16, qr->height() + 16));
  const qreal ratio = window->devicePixelRatio();
  const QImage shot = window->grabWindow()
                          .copy(QRectF(area.topLeft() * ratio, area.size() * ratio).toRect())
                          .convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(shot.constBits(), shot.width(), shot.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(shot.bytesPerLine()));
  const ZXing::Result result = ZXing::ReadBarcode(view);
  return result.isValid() ? result.text() : std::string();
}

class EsimsWindow : public tarn::test::SignInWindowTest {
 protected:
  // The settings page's search for `words` (the eSIM entry is listed only when searched).
  void searchSettings(const QString& words) {
    ASSERT_TRUE(shell->router().push(QStringLiteral("/settings")));
    click(QStringLiteral("settings-search-toggle"));
    ASSERT_TRUE(waitUntil([&] { return focusName() == "settings-search-field"; })) << focusName().toStdString();
    typeKeys(words);
  }
};

TEST_F(EsimsWindow, ListDetailInstallCodeCopyDataSwitchAndRefusal) {
  shotPrefix = QStringLiteral("esims");
  server.control(
      "POST", "esims",
      QJsonObject{
          {"esims", QJsonArray{esim("8949-01", "Work phone", "sponsored", {{"available", true}}, true),
                               esim("8949-02", " ", "company", {{"available", false}, {"reason", "revoked"}}, false)}},
          {"codes", QJsonObject{{"8949-01", QJsonObject{{"activation_code", "LPA:1$smdp.example.test$K-77"},
                                                        {"matching_id", "K-77"},
                                                        {"qr_payload", ""},
                                                        {"smdp_address", "smdp.example.test"}}}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_NO_FATAL_FAILURE(searchSettings(QStringLiteral("esim")));
  // Wide, the settings page shows the list beside itself; the list's own route shows it alone.
  click(QStringLiteral("settings-hub-open-my-esims"));
  ASSERT_TRUE(shown(QStringLiteral("myesim-8949-01")));
  ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/esims")));
  ASSERT_TRUE(at(QStringLiteral("/settings/esims")));
  ASSERT_TRUE(shown(QStringLiteral("myesim-8949-01")));
  EXPECT_EQ(item(QStringLiteral("myesim-8949-01"))->property("subtitle").toString(),
            QString::fromUtf8("Sponsored eSIM · +49 151 00001 · 1.5 GB of 5 GB left"));
  // A label of spaces: the number is the title and not repeated below it.
  EXPECT_EQ(item(QStringLiteral("myesim-8949-02"))->property("title").toString(), "+49 151 00002");
  EXPECT_EQ(item(QStringLiteral("myesim-8949-02"))->property("subtitle").toString(), "Company eSIM");
  screenshots(QStringLiteral("list"));

  click(QStringLiteral("myesim-8949-01"));
  ASSERT_TRUE(at(QStringLiteral("/settings/esims/8949-01")));
  ASSERT_TRUE(shown(QStringLiteral("myesim-get")));
  EXPECT_FALSE(showsNow(QStringLiteral("myesim-qr")));  // nothing fetched unasked
  EXPECT_EQ(item(QStringLiteral("myesim-data"))->property("subtitle").toString(), "1.5 GB of 5 GB left");
  screenshots(QStringLiteral("detail"));

  click(QStringLiteral("myesim-get"));
  ASSERT_TRUE(shown(QStringLiteral("myesim-qr")));
  ASSERT_TRUE(shown(QStringLiteral("myesim-once")));
  tarn::test::scrollIntoView(window, item(QStringLiteral("myesim-qr")));
  ASSERT_TRUE(settle());
  // An empty QR payload: the activation code is the QR code.
  EXPECT_EQ(decodedQr(window, item(QStringLiteral("myesim-qr"))), "LPA:1$smdp.example.test$K-77");
  EXPECT_EQ(item(QStringLiteral("myesim-code"))->property("title").toString(), "LPA:1$smdp.example.test$K-77");
  EXPECT_FALSE(showsNow(QStringLiteral("myesim-get")));
  screenshots(QStringLiteral("code"));
  window->resize(1440, 900);
  ASSERT_TRUE(settle());
  click(QStringLiteral("myesim-copy"));
  ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == "LPA:1$smdp.example.test$K-77"; }));
  ASSERT_TRUE(toastSays(QStringLiteral("Activation code copied.")));

  // The data switch by keyboard, then a refusal of the next switch shown above the button.
  ASSERT_TRUE(tabTo(QStringLiteral("myesim-data-switch"), 40)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(toastSays(QStringLiteral("Mobile data is off.")));
  ASSERT_TRUE(waitUntil([&] {
    return item(QStringLiteral("myesim-data-switch"))->property("label").toString() == "Turn mobile data on";
  }));
  server.control("POST", "faults",
                 QJsonObject{{"method", "POST"},
                             {"path", "/api/v1/me/esims/8949-01/data"},
                             {"status", 429},
                             {"count", 1},
                             {"body", QJsonObject{{"code", "VELK-MYESIM-DATA-RATE-LIMITED"}}}});
  click(QStringLiteral("myesim-data-switch"));
  ASSERT_TRUE(shown(QStringLiteral("myesim-data-refused")));
  EXPECT_EQ(textOf(QStringLiteral("myesim-data-refused")), "Too many switches. Try again later.");
  EXPECT_EQ(item(QStringLiteral("myesim-data-switch"))->property("label").toString(), "Turn mobile data on");
  screenshots(QStringLiteral("data-refused"));

  // Back to the list by keyboard; the revoked eSIM shows why and offers no code.
  key(Qt::Key_Escape);
  ASSERT_TRUE(at(QStringLiteral("/settings/esims")));
  ASSERT_TRUE(tabTo(QStringLiteral("myesim-8949-02"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(at(QStringLiteral("/settings/esims/8949-02")));
  ASSERT_TRUE(shown(QStringLiteral("myesim-refused")));
  EXPECT_EQ(textOf(QStringLiteral("myesim-refused")), "This eSIM was revoked.");
  EXPECT_FALSE(showsNow(QStringLiteral("myesim-get")));
  EXPECT_FALSE(showsNow(QStringLiteral("myesim-data-switch")));
  screenshots(QStringLiteral("refused"));
}

TEST_F(EsimsWindow, AListThatFailsShowsItsErrorAndNoEntryInTheMenu) {
  shotPrefix = QStringLiteral("esims");
  server.control("POST", "faults",
                 QJsonObject{{"method", "GET"}, {"path", "/api/v1/me/esims"}, {"mode", "drop"}, {"count", 100}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  ASSERT_NO_FATAL_FAILURE(searchSettings(QStringLiteral("sim")));
  ASSERT_TRUE(waitUntil([&] { return showsNow(QStringLiteral("settings-empty")); }));
  EXPECT_FALSE(showsNow(QStringLiteral("settings-hub-open-my-esims")));
  ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/esims")));
  ASSERT_TRUE(shown(QStringLiteral("myesim-failed")));
  EXPECT_EQ(textOf(QStringLiteral("myesim-failed")), "Your eSIMs could not be loaded.");
  screenshots(QStringLiteral("failed"));
}

}  // namespace
