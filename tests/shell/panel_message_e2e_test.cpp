// A panel that could not load, in a real window against the stand-in server (the presence
// privacy page): the message says why and, while the page may try again, the shared retry
// button loads it again, by pointer and by keyboard.
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include "app/shell/app_shell.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

namespace {

const QString kPath = QStringLiteral("/api/v1/me/presence-privacy");

class PanelMessageEndToEnd : public tarn::test::SignInWindowTest {
 protected:
  PanelMessageEndToEnd() { shotPrefix = QStringLiteral("panel-message"); }
  int loads() {
    int n = 0;
    for (const QJsonValue& r : server.requests()) {
      const QJsonObject o = r.toObject();
      if (o.value("method").toString() == "GET" && o.value("path").toString() == kPath) ++n;
    }
    return n;
  }
  void failLoads(int status, int count) {
    server.addFault({{"method", "GET"}, {"path", kPath}, {"mode", "fail"}, {"status", status}, {"count", count}});
  }
};

}  // namespace

TEST_F(PanelMessageEndToEnd, ALoadThatFailedSaysSoAndTheRetryLoadsAgainByPointerAndKeyboard) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  failLoads(500, 2);
  server.clearRequests();
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/settings/presence-privacy")));
  ASSERT_TRUE(shown("privacy-load-error"));
  EXPECT_EQ(item("privacy-load-error")->property("message").toString(), "This could not be loaded.");
  ASSERT_TRUE(shown("privacy-retry"));
  EXPECT_EQ(item("privacy-retry")->property("label").toString(), "Retry");
  screenshots("failed");

  // Pointer: the second load fails too, and the panel stays with its retry.
  click("privacy-retry");
  ASSERT_TRUE(tarn::test::waitUntil([&] { return loads() == 2; }));
  ASSERT_TRUE(shown("privacy-retry"));
  EXPECT_TRUE(shown("privacy-load-error"));

  // Keyboard: Tab to the retry and Space; the third load succeeds and the page replaces the panel.
  ASSERT_TRUE(tabTo("privacy-retry"));
  key(Qt::Key_Space);
  ASSERT_TRUE(gone("privacy-load-error"));
  EXPECT_EQ(loads(), 3);
  screenshots("loaded");
}

TEST_F(PanelMessageEndToEnd, ARefusalThatARetryCannotMendOffersNone) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  failLoads(403, 1);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/settings/presence-privacy")));
  ASSERT_TRUE(shown("privacy-load-error"));
  EXPECT_EQ(item("privacy-load-error")->property("message").toString(), "You are not allowed to change this.");
  ASSERT_TRUE(settle());
  EXPECT_EQ(tarn::test::visibleItem(window->contentItem(), QStringLiteral("privacy-retry")), nullptr);
  key(Qt::Key_Escape);
  EXPECT_TRUE(gone("privacy-load-error"));
}
