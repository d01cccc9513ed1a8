// The line under a message whose write waits in the outbox, in the whole app against the
// stand-in server: "Waiting to send" while the server is away, "Not sent" once the server
// refused the replay, retried by pointer (refused again) and by keyboard (sent; the line goes).
// Screenshots: tarn-outbox-row-*.png.
#include "app/core/offline/outbox_status.h"
#include "app/shell/shell_navigation.h"
#include "app/shell/shell_status.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtTest/QTest>

using tarn::test::visibleItem;
using tarn::test::waitUntil;

namespace {

const QString kRoom = QStringLiteral("room-ops");
const QString kMessages = QStringLiteral("/api/v1/chat/rooms/room-ops/messages");

class OutboxRowWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("outbox-row"); }
  // The name of the first shown item whose name starts with the prefix.
  static QString shownWithPrefix(QQuickItem* root, const QString& prefix) {
    if (!root || !root->isVisible()) return {};
    if (root->objectName().startsWith(prefix)) return root->objectName();
    for (QQuickItem* child : root->childItems())
      if (const QString found = shownWithPrefix(child, prefix); !found.isEmpty()) return found;
    return {};
  }
  int posts() {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      if (v["method"].toString() == "POST" && v["path"].toString() == kMessages) ++n;
    return n;
  }
  // Signed in, in the room with its history shown.
  void openTheRoom() {
    server.control("POST", QStringLiteral("chat/rooms/room-ops/history"), QJsonObject{{"count", 3}});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
    ASSERT_TRUE(shown(QStringLiteral("chat-row-room-ops.m3")));
  }
  // The server goes away and the message is sent: it waits in the outbox; gives the name of its
  // line.
  QString sendWhileAway(const QString& text) {
    takeServerAway();
    // The room may still be laying itself out under load: click again until the field has focus.
    EXPECT_TRUE(waitUntil([&] {
      click(QStringLiteral("chat-composer-input"));
      return focused(QStringLiteral("chat-composer-input"));
    }));
    typeKeys(text);
    key(Qt::Key_Return);
    QString pending;
    EXPECT_TRUE(waitUntil(
        [&] {
          return !(pending = shownWithPrefix(window->contentItem(), QStringLiteral("outbox-pending-"))).isEmpty();
        },
        std::chrono::seconds(20)));
    return pending;
  }
  void refuseNextSend() {
    server.addFault({{"method", "POST"}, {"path", kMessages}, {"mode", "fail"}, {"status", 400}, {"count", 1}});
  }
};

TEST_F(OutboxRowWindow, AQueuedMessageWaitsThenOffersItsRetryUntilItIsSent) {
  ASSERT_NO_FATAL_FAILURE(openTheRoom());
  EXPECT_TRUE(shownWithPrefix(window->contentItem(), QStringLiteral("outbox-")).isEmpty());

  // The server is away: the message waits in the outbox and says so.
  const QString pending = sendWhileAway(QStringLiteral("Sent while away"));
  ASSERT_FALSE(pending.isEmpty());
  const QString placeholder = pending.mid(QStringLiteral("outbox-pending-").size());
  EXPECT_TRUE(placeholder.startsWith("pending:")) << placeholder.toStdString();
  EXPECT_EQ(item(pending)->property("text").toString(), "Waiting to send");
  screenshots(QStringLiteral("waiting"));

  // Back, but the server refuses the replay: the line offers the retry.
  refuseNextSend();
  server.setAvailable(true);
  const QString retry = QStringLiteral("outbox-retry-") + placeholder;
  ASSERT_TRUE(waitUntil([&] { return showsNow(retry); }, std::chrono::seconds(40)));
  EXPECT_EQ(item(retry)->property("text").toString(), "Not sent. Tap to try again");
  EXPECT_FALSE(showsNow(pending));
  screenshots(QStringLiteral("not-sent"));

  // Pointer: retried and refused once more.
  const int before = posts();
  refuseNextSend();
  click(retry);
  ASSERT_TRUE(waitUntil([&] { return posts() > before && showsNow(retry); }, std::chrono::seconds(40)));

  // Keyboard: retried and sent; the line goes.
  item(retry)->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused(retry));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return !showsNow(retry) && !showsNow(pending); }, std::chrono::seconds(40)));
  EXPECT_GE(posts(), before + 2);
}

// Signing out deletes the outbox with the account: while a message waits, the sign-out asks
// first and names what waits. Cancel keeps the session and the message; the confirmed sign-out
// ends on the sign-in screen.
TEST_F(OutboxRowWindow, SigningOutWhileAMessageWaitsAsksFirstAndNamesIt) {
  ASSERT_NO_FATAL_FAILURE(openTheRoom());
  ASSERT_FALSE(sendWhileAway(QStringLiteral("Kept until asked")).isEmpty());
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/home")));

  // The message and the room's read marker, say: the question names how many wait.
  const int waiting = shell->status()->outbox()->waiting();
  ASSERT_GE(waiting, 1);
  click(QStringLiteral("shell-sign-out"));
  ASSERT_TRUE(shown(QStringLiteral("account-confirm-message")));
  EXPECT_EQ(textOf(QStringLiteral("account-confirm-message")),
            waiting == 1
                ? QStringLiteral("1 change still waits to be sent. Signing out deletes it from this device.")
                : QStringLiteral("%1 changes still wait to be sent. Signing out deletes them from this device.")
                      .arg(waiting));
  screenshots(QStringLiteral("sign-out-asks"));
  click(QStringLiteral("account-confirm-cancel"));
  ASSERT_TRUE(gone(QStringLiteral("account-confirm-message")));
  EXPECT_EQ(location(), "/home");
  EXPECT_EQ(shell->status()->outbox()->waiting(), waiting);

  click(QStringLiteral("shell-sign-out"));
  ASSERT_TRUE(shown(QStringLiteral("account-confirm-ok")));
  click(QStringLiteral("account-confirm-ok"));
  ASSERT_TRUE(at("/login")) << location().toStdString();
  EXPECT_TRUE(waitUntil([&] { return shell->status()->outbox()->waiting() == 0; }));
}

}  // namespace
