// Chat administration in the whole app, in a real window against the stand-in server: a room's
// retention dialog from its details page (a period out of range refused by keyboard, then days
// and legal hold saved by pointer, a failed save that keeps the dialog), the blocked people and
// the chat archives pages. Light and dark, narrow and wide. Screenshots: tarn-chat-admin-<step>-….
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

using tarn::test::waitUntil;

class ChatAdminWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("chat-admin"); }
  QJsonObject stored() {
    const auto got = server.plain("GET", QStringLiteral("/api/v1/chat/rooms/room-ops/retention"), {}, server.signIn());
    return QJsonDocument::fromJson(got.body).object();
  }
};

}  // namespace

TEST_F(ChatAdminWindow, RetentionDialogAndTheAdministrationPages) {
  server.setState(
      {{"me.profile.u-demo",
        QJsonObject{{"permissions", QJsonArray{QJsonObject{{"key", "settings:write"}, {"reach", "company"}},
                                               QJsonObject{{"key", "users:read"}, {"reach", "company"}}}}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->router().push(QStringLiteral("/chat/room-ops/details")));
  ASSERT_TRUE(shown(QStringLiteral("chat-details-retention-admin")));
  click(QStringLiteral("chat-details-retention-admin"));
  ASSERT_TRUE(shown(QStringLiteral("chat-retention-days-input")));
  ASSERT_TRUE(shown(QStringLiteral("chat-retention-save")));
  ASSERT_TRUE(focused(QStringLiteral("chat-retention-days-input")));

  // By keyboard: 3651 days is refused and nothing is sent.
  server.clearRequests();
  typeKeys(QStringLiteral("3651"));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("chat-retention-invalid")));
  for (const QJsonValue& r : server.requests()) EXPECT_NE(r["method"].toString(), "PUT");
  screenshots(QStringLiteral("retention-invalid"));
  window->resize(1440, 900);

  // A failed save keeps the dialog and what was typed.
  server.addFault({{"method", "PUT"},
                   {"path", "/api/v1/chat/rooms/room-ops/retention"},
                   {"mode", "fail"},
                   {"status", 503},
                   {"count", 1}});
  item(QStringLiteral("chat-retention-days-input"))->forceActiveFocus();
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral("30"));
  click(QStringLiteral("chat-retention-hold"));
  click(QStringLiteral("chat-retention-save"));
  ASSERT_TRUE(shown(QStringLiteral("chat-retention-save-failed")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-retention-invalid")));
  EXPECT_EQ(stored(), (QJsonObject{{"legal_hold", false}, {"retention_days", QJsonValue::Null}}));

  // By pointer: saved, the dialog closes.
  click(QStringLiteral("chat-retention-save"));
  ASSERT_TRUE(gone(QStringLiteral("chat-retention-dialog")));
  EXPECT_EQ(stored(), (QJsonObject{{"legal_hold", true}, {"retention_days", 30}}));

  // Escape closes without saving.
  click(QStringLiteral("chat-details-retention-admin"));
  ASSERT_TRUE(shown(QStringLiteral("chat-retention-days-input")));
  EXPECT_EQ(textOf(QStringLiteral("chat-retention-days")), "30");
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-retention-dialog")));

  ASSERT_TRUE(shell->router().push(QStringLiteral("/chat-admin/blocked")));
  ASSERT_TRUE(shown(QStringLiteral("chat-blocks-page")));
  screenshots(QStringLiteral("blocked"));
  ASSERT_TRUE(shell->router().push(QStringLiteral("/chat-admin/archives")));
  ASSERT_TRUE(settle());
  screenshots(QStringLiteral("archives"));
}
