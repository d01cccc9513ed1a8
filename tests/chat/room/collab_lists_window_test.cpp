// The user's own lists across the rooms in the whole app against the stand-in server: saved
// messages and mentions opened from the chat search's chips (by pointer and by keyboard), a
// row opening its room at the message, unsaving; reminders deleted; a scheduled message
// changed and cancelled; a followed thread opened in its room. Screenshots (TARN_SCREENSHOT_DIR,
// else the output folder): tarn-chatlists-<step>[-<look>-<width>].png.
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/platform/state/view_model.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

using tarn::test::runTask;
using tarn::test::visibleItem;
using tarn::test::waitUntil;

const QString kRoom = QStringLiteral("room-ops");
QString mid(int seq) { return QStringLiteral("room-ops.m%1").arg(seq); }

class CollabListsWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override {
    tarn::test::SignInWindowTest::SetUp();
    shotPrefix = QStringLiteral("chatlists");
  }
  void openHub() {
    server.control("POST", QStringLiteral("chat/rooms/room-ops/history"), QJsonObject{{"count", 120}});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    click(QStringLiteral("shell-tab-messages"));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "row-team-room-ops") != nullptr; },
                          std::chrono::seconds(30)));
  }
  std::shared_ptr<tarn::chat::ChatCollabService> collab() {
    return tarn::platform::ViewModel::defaultContainer()->read(tarn::chat::collabServiceProvider);
  }
  void openFinder() {
    click(QStringLiteral("messages-menu"));
    ASSERT_TRUE(shown(QStringLiteral("chat-search")));
    click(QStringLiteral("chat-search"));
    ASSERT_TRUE(shown(QStringLiteral("chat-finder")));
  }
  bool rowShown(const QString& id) {
    return waitUntil([&] { return visibleItem(window->contentItem(), "chat-list-item-" + id) != nullptr; },
                     std::chrono::seconds(10));
  }
  bool rowGone(const QString& id) {
    return waitUntil([&] { return visibleItem(window->contentItem(), "chat-list-item-" + id) == nullptr; },
                     std::chrono::seconds(10));
  }
  QList<QJsonObject> requestsTo(const QString& method, const QString& path) {
    QList<QJsonObject> out;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() == method && r["path"].toString() == path) out.append(r);
    }
    return out;
  }
};

TEST_F(CollabListsWindow, SavedAndMentionsFromTheChatSearch) {
  ASSERT_NO_FATAL_FAILURE(openHub());
  EXPECT_TRUE(runTask(collab()->setStar(kRoom, mid(5), true)));
  EXPECT_TRUE(runTask(collab()->setStar(kRoom, mid(110), true)));
  server.control("POST", QStringLiteral("chat/rooms/room-ops/posted"),
                 QJsonObject{{"sender_user_id", "u-ann"},
                             {"message", QJsonObject{{"body", "@Demo can you look at the pager?"},
                                                     {"mentions", QJsonArray{"u-demo"}}}}});

  // By pointer: the search's chip opens the saved list; each saved message once.
  ASSERT_NO_FATAL_FAILURE(openFinder());
  ASSERT_TRUE(shown(QStringLiteral("chat-collab-saved")));
  screenshots(QStringLiteral("search-chips"));
  window->resize(1440, 900);
  click(QStringLiteral("chat-collab-saved"));
  ASSERT_TRUE(at(QStringLiteral("/chat-lists/saved")));
  ASSERT_TRUE(gone(QStringLiteral("chat-finder")));
  ASSERT_TRUE(rowShown(mid(5)));
  ASSERT_TRUE(rowShown(mid(110)));
  EXPECT_EQ(textOf(QStringLiteral("page-title")), "Saved messages");
  const QString subtitle = item("chat-list-item-" + mid(5))->property("subtitle").toString();
  EXPECT_TRUE(subtitle.contains(" · ")) << subtitle.toStdString();
  screenshots(QStringLiteral("saved"));
  window->resize(1440, 900);

  // Unsaving asks the server, then the row goes.
  click("chat-unsave-" + mid(110));
  ASSERT_TRUE(rowGone(mid(110)));
  EXPECT_EQ(requestsTo("DELETE", "/api/v1/chat/rooms/room-ops/messages/" + mid(110) + "/star").size(), 1);
  EXPECT_TRUE(shown("chat-list-item-" + mid(5)));

  // By keyboard: Return on a row opens its room, paged back to that message.
  ASSERT_TRUE(tabTo("chat-list-item-" + mid(5), 20));
  key(Qt::Key_Return);
  ASSERT_TRUE(at(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "chat-row-" + mid(5)) != nullptr; },
                        std::chrono::seconds(20)));
  screenshot(QStringLiteral("saved-opened"));
  shell->router().pop();
  ASSERT_TRUE(at(QStringLiteral("/chat-lists/saved")));
  shell->router().pop();

  // The mentions list, reached by keyboard from the search; mentions are not unsaved here.
  ASSERT_NO_FATAL_FAILURE(openFinder());
  ASSERT_TRUE(tabTo(QStringLiteral("chat-collab-mentions"), 12));
  key(Qt::Key_Return);
  ASSERT_TRUE(at(QStringLiteral("/chat-lists/mentions")));
  ASSERT_TRUE(rowShown(mid(121)));
  EXPECT_EQ(item("chat-list-item-" + mid(121))->property("title").toString(), "@Demo can you look at the pager?");
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-unsave-" + mid(121)), nullptr);
  screenshots(QStringLiteral("mentions"));
  window->resize(1440, 900);
  shell->router().pop();

  // The server away: the error view; Retry once it is back reads the list again.
  ASSERT_NO_FATAL_FAILURE(takeServerAway());
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat-lists/saved")));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "chat-list-failed") != nullptr; },
                        std::chrono::seconds(30)));
  EXPECT_EQ(visibleItem(window->contentItem(), "chat-list-item-" + mid(5)), nullptr);
  screenshot(QStringLiteral("failed"));
  server.setAvailable(true);
  click(QStringLiteral("chat-list-retry"));
  ASSERT_TRUE(rowShown(mid(5)));
  ASSERT_TRUE(gone(QStringLiteral("chat-list-failed")));
}

TEST_F(CollabListsWindow, RemindersScheduledAndThreads) {
  ASSERT_NO_FATAL_FAILURE(openHub());
  const tarn::chat::Reminder reminder =
      runTask(collab()->remindMessage(kRoom, mid(3), QDateTime::currentDateTime().addDays(1), std::nullopt));
  // At noon tomorrow, so an hour earlier stays on that day whatever the clock says now.
  const tarn::chat::ScheduledMessage scheduled =
      runTask(collab()->scheduleMessage(kRoom, QStringLiteral("Standup moved"), {}, std::nullopt,
                                        QDateTime(QDate::currentDate().addDays(1), QTime(12, 0))));
  runTask(collab()->setThreadFollow(kRoom, mid(7), true));

  // Reminders: a bell row; deleting asks the server and leaves the empty list.
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat-lists/reminders")));
  ASSERT_TRUE(rowShown(reminder.id));
  EXPECT_TRUE(item("chat-list-item-" + reminder.id)->property("title").toString().startsWith("Reminder at "));
  screenshots(QStringLiteral("reminders"));
  window->resize(1440, 900);
  click("chat-reminder-delete-" + reminder.id);
  ASSERT_TRUE(rowGone(reminder.id));
  EXPECT_EQ(requestsTo("DELETE", "/api/v1/chat/reminders/" + reminder.id).size(), 1);
  ASSERT_TRUE(shown(QStringLiteral("chat-list-empty")));
  screenshot(QStringLiteral("reminders-none"));
  shell->router().pop();

  // Scheduled: a tap opens the editor; a new time by keyboard goes with the body unchanged
  // (as null) and the entry tag of the version read.
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat-lists/scheduled")));
  ASSERT_TRUE(rowShown(scheduled.id));
  EXPECT_TRUE(item("chat-list-item-" + scheduled.id)->property("subtitle").toString().endsWith(" · Waiting"));
  click("chat-list-item-" + scheduled.id);
  ASSERT_TRUE(shown(QStringLiteral("chat-scheduled-edit")));
  ASSERT_TRUE(focused(QStringLiteral("chat-scheduled-body")));
  EXPECT_EQ(textOf(QStringLiteral("chat-scheduled-body")), "Standup moved");
  key(Qt::Key_Tab);
  ASSERT_TRUE(focused(QStringLiteral("chat-scheduled-time")));
  key(Qt::Key_Return);
  ASSERT_TRUE(focused(QStringLiteral("chat-scheduled-pick-day")));
  screenshots(QStringLiteral("scheduled-edit"));
  window->resize(1440, 900);
  key(Qt::Key_Right);
  key(Qt::Key_Up);  // an hour earlier than it was
  key(Qt::Key_Right);
  ASSERT_TRUE(focused(QStringLiteral("chat-scheduled-pick-minute")));
  key(Qt::Key_Return);
  ASSERT_TRUE(focused(QStringLiteral("chat-scheduled-time")));
  click(QStringLiteral("chat-scheduled-save"));
  ASSERT_TRUE(gone(QStringLiteral("chat-scheduled-edit")));
  const QString path = "/api/v1/chat/scheduled/" + scheduled.id;
  ASSERT_TRUE(waitUntil([&] { return requestsTo("PATCH", path).size() == 1; }));
  const QJsonObject patch = requestsTo("PATCH", path).first();
  const QJsonObject body = QJsonDocument::fromJson(patch["body_text"].toString().toUtf8()).object();
  EXPECT_TRUE(body.contains("body") && body["body"].isNull()) << patch["body_text"].toString().toStdString();
  const qint64 sendAt = QDateTime::fromString(body["send_at"].toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
  EXPECT_NEAR(double(sendAt - scheduled.sendAt.dateTime().toMSecsSinceEpoch()), -3600.0 * 1000, 61.0 * 1000);

  // Cancelling sends the version now held and removes the row.
  click("chat-scheduled-cancel-" + scheduled.id);
  ASSERT_TRUE(rowGone(scheduled.id));
  ASSERT_TRUE(waitUntil([&] { return requestsTo("DELETE", path).size() == 1; }));
  shell->router().pop();

  // Threads: the followed thread's row opens its room with the thread beside it.
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat-lists/threads")));
  ASSERT_TRUE(rowShown(mid(7)));
  screenshots(QStringLiteral("threads"));
  window->resize(1440, 900);
  click("chat-list-item-" + mid(7));
  ASSERT_TRUE(at(QStringLiteral("/chat/room-ops/thread/") + mid(7)));
  QQuickItem* room = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (room = item(QStringLiteral("chat-room-screen"))) != nullptr; }));
  auto* screen = room->findChild<tarn::chat::ChatRoomScreen*>();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(waitUntil([&] { return screen->shownThread()->rootId() == mid(7); }, std::chrono::seconds(20)));
  screenshot(QStringLiteral("thread-open"));
}

}  // namespace
