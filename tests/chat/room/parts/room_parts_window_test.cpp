// The parts around a room's messages in the whole app, in a real window against the stand-in
// server: the banner of a call a member started (its length running on, who is in it, Join by
// pointer and Leave by keyboard, Join on the call's card, End), the line naming the others who
// have the room open, the notice of an end-to-end encrypted room and the line while this device
// waits for its secure group, the place sheet, the task dialog and the retention sheet.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-roomparts-<step>-<look>-<width>.png.
#include "app/call/phone/call_placer.h"
#include "app/chat/model/chat_events.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/parts/retention_editor.h"
#include "app/chat/room/parts/room_parts.h"
#include "app/chat/service/chat_room_state.h"
#include "app/platform/state/view_model.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

namespace {

using tarn::test::visibleItem;
using tarn::test::waitUntil;

const QString kRoom = QStringLiteral("room-ops");

// The phone as the room sees it: what it was asked to dial.
class DialLog final : public tarn::recents::CallPlacer {
 public:
  bool ready() const override { return true; }
  QStringList callIds() const override { return {}; }
  bool hasActionError() const override { return false; }
  QCoro::Task<void> dial(QString number, bool video) override {
    dialled.append(number + (video ? QStringLiteral(" video") : QString()));
    co_return;
  }
  QCoro::Task<void> hangUp(QString) override { co_return; }
  QStringList dialled;
};

class RoomPartsWindow : public tarn::test::SignInWindowTest {
 protected:
  void openRoom() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    tarn::platform::ProviderContainer* c = tarn::platform::ViewModel::defaultContainer();
    c->readNotifier(tarn::recents::installedCallPlacerProvider).setState(phone);
    ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
    ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("chat-room-screen")) != nullptr; }));
    ASSERT_TRUE(waitUntil(
        [&] {
          auto* screen = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::ChatRoomScreen*>();
          return screen && screen->timeline()->loaded();
        },
        std::chrono::seconds(20)));
  }
  // What the events socket tells the room (a local feed is told here).
  void tell(const QString& type, const QString& change = {}) {
    auto local = std::dynamic_pointer_cast<tarn::chat::LocalChatEventFeed>(
        tarn::platform::ViewModel::defaultContainer()->read(tarn::chat::chatEventFeedProvider));
    if (!local) return;
    QJsonObject fields{{"room_id", kRoom}};
    if (!change.isEmpty()) fields.insert("change", change);
    local->push(tarn::chat::ChatStreamItem::event(type, fields));
  }
  int requestsTo(const QString& path) {
    int n = 0;
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("path").toString() == path) ++n;
    return n;
  }
  void closeSheet() {
    QObject* popup = item(QStringLiteral("chat-room-screen"))->findChild<QObject*>(QStringLiteral("chat-action-popup"));
    ASSERT_NE(popup, nullptr);
    QMetaObject::invokeMethod(popup, "close");
    ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-action-sheet")); }));
  }
  std::shared_ptr<DialLog> phone = std::make_shared<DialLog>();
};

TEST_F(RoomPartsWindow, CallBannerViewersLineAndEncryptionNotice) {
  shotPrefix = QStringLiteral("roomparts");
  server.control("POST", QStringLiteral("state"),
                 QJsonObject{{"chat.viewers", QJsonObject{{kRoom, QJsonArray{"u-bob"}}}}});
  ASSERT_NO_FATAL_FAILURE(openRoom());

  // Bob has the room open too; the line names him (not this user).
  ASSERT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("chat-viewers")) == "Also here: Bob"; }, std::chrono::seconds(10)));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-call-banner")));

  // Ann starts a call in the room.
  const QString callId =
      server.control("POST", QStringLiteral("chat/rooms/room-ops/call"), QJsonObject{{"started_by", "u-ann"}})
          .toObject()
          .value("id")
          .toString();
  ASSERT_FALSE(callId.isEmpty());
  ASSERT_NO_FATAL_FAILURE(tell(QStringLiteral("chat.message_created")));
  ASSERT_NO_FATAL_FAILURE(tell(QStringLiteral("chat.room_updated"), QStringLiteral("call")));
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-call-banner")); }, std::chrono::seconds(10)));
  EXPECT_EQ(textOf(QStringLiteral("chat-call-banner-names")), "Ann");
  EXPECT_TRUE(shown(QStringLiteral("chat-call-join")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-call-leave")));
  EXPECT_TRUE(shown(QStringLiteral("chat-call-end")));  // the room's owner may end it
  ASSERT_TRUE(shown(QStringLiteral("chat-call-card-") + callId));
  // The length runs on with no word from the server.
  const QString first = textOf(QStringLiteral("chat-call-banner-title"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Call in progress · 0:\\d\\d$")).match(first).hasMatch())
      << first.toStdString();
  EXPECT_TRUE(
      waitUntil([&] { return textOf(QStringLiteral("chat-call-banner-title")) != first; }, std::chrono::seconds(5)));
  screenshots(QStringLiteral("call"));

  // Join by pointer: the server counts this user in and the phone dials the conference.
  click(QStringLiteral("chat-call-join"));
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-call-leave")); }, std::chrono::seconds(10)));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/chat/calls/") + callId + "/join"), 1);
  EXPECT_EQ(phone->dialled, QStringList{"8000"});
  EXPECT_EQ(textOf(QStringLiteral("chat-call-banner-names")), "Ann, you");
  EXPECT_FALSE(showsNow(QStringLiteral("chat-call-join")));

  // Leave by keyboard.
  ASSERT_TRUE(tabTo(QStringLiteral("chat-call-leave"), 40));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-call-join")); }, std::chrono::seconds(10)));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/chat/calls/") + callId + "/leave"), 1);
  EXPECT_EQ(textOf(QStringLiteral("chat-call-banner-names")), "Ann");

  // Join from the call's card in the message list.
  click(QStringLiteral("chat-call-join-") + callId);
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-call-leave")); }, std::chrono::seconds(10)));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/chat/calls/") + callId + "/join"), 2);
  EXPECT_EQ(phone->dialled.size(), 2);

  // End: the banner goes.
  click(QStringLiteral("chat-call-end"));
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-call-banner")); }, std::chrono::seconds(10)));
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/chat/calls/") + callId + "/end"), 1);

  // The room is end-to-end encrypted: the notice sits above its oldest message.
  EXPECT_FALSE(showsNow(QStringLiteral("chat-e2e-notice")));
  server.control("POST", QStringLiteral("chat/rooms/room-ops/e2e"), QJsonObject{{"enabled", true}});
  ASSERT_NO_FATAL_FAILURE(tell(QStringLiteral("chat.room_updated"), QStringLiteral("settings")));
  auto* presence = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::RoomPresenceState*>();
  ASSERT_NE(presence, nullptr);
  EXPECT_TRUE(waitUntil([&] { return presence->encrypted(); }, std::chrono::seconds(10)));
  QQuickItem* list = item(QStringLiteral("chat-message-list"));
  ASSERT_NE(list, nullptr);
  // Scrolled up to the room's first message, the notice stands above it.
  QQuickItem* notice = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        notice = visibleItem(list, QStringLiteral("chat-e2e-notice"));
        return notice != nullptr;
      },
      std::chrono::seconds(20)));
  EXPECT_TRUE(notice->property("text").toString().contains("encrypted"))
      << notice->property("text").toString().toStdString();
  // This device was not added to the room's secure group: the line above the composer says the
  // room waits for it (a group room has no peer to name).
  ASSERT_TRUE(waitUntil([&] { return presence->waiting(); }, std::chrono::seconds(10)));
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-e2e-waiting")); }, std::chrono::seconds(10)));
  QQuickItem* waiting = item(QStringLiteral("chat-e2e-waiting"));
  ASSERT_NE(waiting, nullptr);
  EXPECT_GT(waiting->height(), 0);
  EXPECT_EQ(textOf(QStringLiteral("chat-e2e-waiting")), "Waiting to join the secure group");
  screenshots(QStringLiteral("encrypted"));
}

}  // namespace

namespace {

// A message dragged sideways uncovers Reply or More and snaps open or shut; a slow short drag
// closes again; a tap on the open bubble only closes it; by keyboard the current message's
// actions are Tab stops that slide the bubble over.
TEST_F(RoomPartsWindow, SwipeAMessageForReplyOrMoreByPointerAndKeyboard) {
  shotPrefix = QStringLiteral("roomswipe");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const QString id = QStringLiteral("room-ops.m40");
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-bubble-") + id); }, std::chrono::seconds(10)));
  QQuickItem* bubble = item(QStringLiteral("chat-bubble-") + id);
  QQuickItem* message = bubble->parentItem();
  ASSERT_NE(message, nullptr);
  const auto offset = [&] { return message->property("swipeOffset").toDouble(); };
  const auto drag = [&](double dx, int steps) {
    const QPoint from = bubble->mapToScene(QPointF(bubble->width() / 2, bubble->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i) {
      QTest::mouseMove(window, from + QPoint(int(dx * i / steps), 0), 30);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(int(dx), 0), 30);
    // Released, the bubble snaps open or shut: it rests once it stands at one of the three.
    EXPECT_TRUE(tarn::test::waitFor(QStringLiteral("the swiped bubble to come to rest"), [&] {
      return !message->property("swiping").toBool() && (offset() == 0 || offset() == 76 || offset() == -76);
    }));
  };

  // A slow drag of 30 px (less than half of Reply's 76) falls shut.
  drag(30, 10);
  EXPECT_EQ(offset(), 0);
  // Past half of it, the bubble opens to Reply.
  drag(60, 12);
  ASSERT_TRUE(waitUntil([&] { return offset() == 76; }));
  ASSERT_TRUE(shown(QStringLiteral("chat-swipe-reply")));
  screenshots(QStringLiteral("reply"));
  // A tap on the open bubble closes it and opens nothing.
  click(QStringLiteral("chat-swipe-close"));
  EXPECT_TRUE(waitUntil([&] { return offset() == 0; }));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-reply-banner")));
  // Open again and tap Reply: the row closes and the composer answers the message.
  drag(60, 12);
  ASSERT_TRUE(waitUntil([&] { return offset() == 76; }));
  click(QStringLiteral("chat-swipe-reply"));
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-reply-banner")); }));
  EXPECT_TRUE(waitUntil([&] { return offset() == 0; }));
  click(QStringLiteral("chat-reply-cancel"));

  // Towards the start: More, which opens the message's actions.
  drag(-60, 12);
  ASSERT_TRUE(waitUntil([&] { return offset() == -76; }));
  click(QStringLiteral("chat-swipe-more"));
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-action-sheet")); }));
  ASSERT_NO_FATAL_FAILURE(closeSheet());

  // Keyboard: the current message's Reply is the next Tab stop; focused, the bubble slides over.
  QQuickItem* list = item(QStringLiteral("chat-message-list"));
  list->forceActiveFocus();
  ASSERT_TRUE(waitUntil([&] { return list->property("currentIndex").toInt() == 0; }));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-swipe-reply"), 3));
  EXPECT_TRUE(waitUntil([&] { return offset() == 76; }));
  key(Qt::Key_Tab);
  EXPECT_EQ(focusName(), "chat-swipe-more");
  EXPECT_TRUE(waitUntil([&] { return offset() == -76; }));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-action-sheet")); }));
  ASSERT_NO_FATAL_FAILURE(closeSheet());
  // The sheet gives the keyboard back to More; Tab moves on and the bubble slides home.
  EXPECT_EQ(focusName(), "chat-swipe-more");
  key(Qt::Key_Tab);
  EXPECT_FALSE(focusName().startsWith("chat-swipe-")) << focusName().toStdString();
  EXPECT_TRUE(waitUntil([&] { return offset() == 0; }));
  screenshots(QStringLiteral("closed"));
}

}  // namespace

namespace {

// A place sent without a map: typed coordinates refused outside the globe, read back with five
// decimals, then posted with its name and shown in the room.
TEST_F(RoomPartsWindow, ASheetSendsATypedPlace) {
  shotPrefix = QStringLiteral("roomplace");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  click(QStringLiteral("chat-attach"));
  click(QStringLiteral("chat-attach-location"));
  ASSERT_TRUE(shown(QStringLiteral("chat-location-sheet")));
  ASSERT_TRUE(waitUntil([&] { return focusName() == "chat-location-lat"; })) << focusName().toStdString();
  typeKeys(QStringLiteral("97.5"));
  key(Qt::Key_Tab);
  EXPECT_EQ(focusName(), "chat-location-lon");
  typeKeys(QStringLiteral("8.5"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-location-problem")); }));
  for (const QJsonValue& r : server.requests())
    EXPECT_FALSE(r.toObject().value("method").toString() == "POST" &&
                 r.toObject().value("path").toString() == "/api/v1/chat/rooms/room-ops/messages");

  click(QStringLiteral("chat-location-lat"));
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral("47,123456"));
  EXPECT_EQ(textOf(QStringLiteral("chat-location-coords")), "47.12346, 8.50000");
  click(QStringLiteral("chat-location-label"));
  typeKeys(QStringLiteral("Harbour office"));
  screenshots(QStringLiteral("typed"));
  click(QStringLiteral("chat-location-send"));
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-location-sheet")); }, std::chrono::seconds(10)));
  auto* screen = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::ChatRoomScreen*>();
  QString id;
  ASSERT_TRUE(waitUntil([&] {
    for (const tarn::chat::ChatMessage& m : screen->room()->messages())
      if (m.location && m.location->label == "Harbour office") {
        EXPECT_DOUBLE_EQ(m.location->lat, 47.123456);
        EXPECT_DOUBLE_EQ(m.location->lon, 8.5);
        id = m.id;
      }
    return !id.isEmpty();
  }));
  EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-location-") + id); }));
  screenshots(QStringLiteral("sent"));
}

}  // namespace

namespace {

// A task from a message's actions: the first provider picked, the message's text proposed as the
// title, a contact asked for only by the CRM (and dropped when another provider is picked); the
// task shows on the message. Escape sends nothing; a server that knows no provider offers no
// dialog.
TEST_F(RoomPartsWindow, ATaskFromAMessageByPointerAndKeyboard) {
  shotPrefix = QStringLiteral("roomtask");
  server.control("POST", QStringLiteral("state"), QJsonObject{{"chat.task_providers", "crm,jira"}});
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const QString id = QStringLiteral("room-ops.m40");
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-bubble-") + id); }, std::chrono::seconds(10)));
  auto* screen = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::ChatRoomScreen*>();
  const auto openTask = [&] {
    QMetaObject::invokeMethod(item(QStringLiteral("chat-room-screen")), "openActions", Q_ARG(QVariant, id));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-action-task")); }));
    click(QStringLiteral("chat-action-task"));
  };
  const auto taskPosts = [&] {
    QJsonArray posts;
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("method").toString() == "POST" &&
          r.toObject().value("path").toString() == "/api/v1/chat/rooms/room-ops/messages/room-ops.m40/tasks")
        posts.append(r);
    return posts;
  };

  // Escape closes it with nothing sent.
  ASSERT_NO_FATAL_FAILURE(openTask());
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-task-dialog")); }));
  ASSERT_TRUE(waitUntil([&] { return focusName() == "chat-task-name"; })) << focusName().toStdString();
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-task-dialog")); }));
  EXPECT_TRUE(taskPosts().isEmpty());

  // Pointer: the CRM (first) asks for a contact; picking Jira hides it and drops it.
  ASSERT_NO_FATAL_FAILURE(openTask());
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-task-contact")); }));
  const QString proposed = textOf(QStringLiteral("chat-task-name"));
  EXPECT_FALSE(proposed.isEmpty());
  click(QStringLiteral("chat-task-contact"));
  typeKeys(QStringLiteral(" +41 44 555 "));
  screenshots(QStringLiteral("crm"));
  click(QStringLiteral("chat-task-provider-jira"));
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-task-contact")); }));
  click(QStringLiteral("chat-task-name"));
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral("  Call the harbour back "));
  screenshots(QStringLiteral("jira"));
  click(QStringLiteral("chat-task-create"));
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-task-dialog")); }));
  ASSERT_TRUE(waitUntil([&] { return taskPosts().size() == 1; }, std::chrono::seconds(10)));
  const QJsonObject body =
      QJsonDocument::fromJson(taskPosts()[0].toObject().value("body_text").toString().toUtf8()).object();
  EXPECT_EQ(body.value("provider").toString(), "jira");
  EXPECT_EQ(body.value("title").toString(), "Call the harbour back");
  EXPECT_TRUE(body.value("contact_number").isNull() || body.value("contact_number").isUndefined());
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("tarn-toast-message")); }));
  EXPECT_EQ(textOf(QStringLiteral("tarn-toast-message")), "Task created");
  QString taskId;
  ASSERT_TRUE(waitUntil([&] {
    for (const tarn::chat::ChatMessage& m : screen->room()->messages())
      if (m.id == id && m.tasks && !m.tasks->isEmpty()) taskId = m.tasks->last().id;
    return !taskId.isEmpty();
  }));
  EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-task-") + taskId); }));

  // Keyboard: Tab back to the providers (Jira picked, the CRM first), Left picks the CRM,
  // whose contact goes with the task, trimmed; Enter in a field creates.
  ASSERT_NO_FATAL_FAILURE(openTask());
  ASSERT_TRUE(waitUntil([&] { return focusName() == "chat-task-name"; })) << focusName().toStdString();
  key(Qt::Key_Backtab);
  EXPECT_EQ(focusName(), "chat-task-provider-crm");
  key(Qt::Key_Right);
  EXPECT_EQ(focusName(), "chat-task-provider-jira");
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-task-contact")); }));
  key(Qt::Key_Left);
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-task-contact")); }));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-task-contact"), 3)) << focusName().toStdString();
  typeKeys(QStringLiteral(" 0445550101 "));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-task-dialog")); }));
  ASSERT_TRUE(waitUntil([&] { return taskPosts().size() == 2; }, std::chrono::seconds(10)));
  const QJsonObject second =
      QJsonDocument::fromJson(taskPosts()[1].toObject().value("body_text").toString().toUtf8()).object();
  EXPECT_EQ(second.value("provider").toString(), "crm");
  EXPECT_EQ(second.value("contact_number").toString(), "0445550101");
  EXPECT_EQ(second.value("title").toString(), proposed.trimmed());

  // No provider: a toast and no dialog.
  server.control("POST", QStringLiteral("state"), QJsonObject{{"chat.task_providers", ""}});
  ASSERT_NO_FATAL_FAILURE(openTask());
  ASSERT_TRUE(waitUntil(
      [&] {
        return shown(QStringLiteral("tarn-toast-message")) &&
               textOf(QStringLiteral("tarn-toast-message")) != "Task created";
      },
      std::chrono::seconds(10)));
  EXPECT_TRUE(gone(QStringLiteral("chat-task-dialog")));
  EXPECT_EQ(taskPosts().size(), 2);
}

}  // namespace

namespace {

// The room's retention sheet from its banner: the room's own period opens in years; an amount
// out of bounds is refused without a request; a period in days and the company's policy are
// saved (both keys each time, the other null) and the banner follows; a room on legal hold shows
// the hold and no editor. By pointer, and by keyboard (Enter in the amount saves, Tab and Space
// reach Save, Escape closes).
TEST_F(RoomPartsWindow, TheRetentionSheetFromTheBannerByPointerAndKeyboard) {
  shotPrefix = QStringLiteral("roomretention");
  server.control("POST", QStringLiteral("chat/rooms/room-ops/retention"), QJsonObject{{"days", 730}});
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const QString path = QStringLiteral("/api/v1/chat/rooms/room-ops/message-retention");
  const auto puts = [&] {
    QList<QJsonObject> out;
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("method").toString() == "PUT" && r.toObject().value("path").toString() == path)
        out.append(QJsonDocument::fromJson(r.toObject().value("body_text").toString().toUtf8()).object());
    return out;
  };
  const auto openSheet = [&](const QString& banner) {
    // The banner grows into place: aim once it has its height.
    ASSERT_TRUE(waitUntil(
        [&] {
          QQuickItem* b = item(banner);
          return b && b->isVisible() && b->height() >= 30;
        },
        std::chrono::seconds(10)));
    click(banner);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-retention-current")); }, std::chrono::seconds(10)));
  };
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-retention-period")).contains("2 years"); },
                        std::chrono::seconds(10)))
      << textOf(QStringLiteral("chat-retention-period")).toStdString();

  // Pointer: the room's two years open in years; eleven years are refused, nothing is sent.
  ASSERT_NO_FATAL_FAILURE(openSheet(QStringLiteral("chat-retention-period")));
  EXPECT_EQ(textOf(QStringLiteral("chat-retention-current")), "Messages in this room are kept for 2 years");
  EXPECT_EQ(textOf(QStringLiteral("chat-retention-source")), "Set for this room");
  EXPECT_EQ(textOf(QStringLiteral("chat-retention-amount")), "2");
  EXPECT_FALSE(showsNow(QStringLiteral("chat-retention-hold-banner")));
  screenshots(QStringLiteral("years"));
  click(QStringLiteral("chat-retention-amount"));
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral("11"));
  click(QStringLiteral("chat-retention-save"));
  auto* sheet = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::RoomRetentionState*>();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(waitUntil([&] { return sheet->rangeError(); }));
  EXPECT_TRUE(puts().isEmpty());
  screenshots(QStringLiteral("refused"));

  // Keyboard: days, 45, Enter saves; the sheet closes and the banner says 45 days.
  click(QStringLiteral("chat-retention-unit-days"));
  ASSERT_TRUE(waitUntil([&] { return !sheet->years() && !sheet->rangeError(); }));
  click(QStringLiteral("chat-retention-amount"));
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral("45"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-retention-sheet")); }, std::chrono::seconds(10)));
  ASSERT_EQ(puts().size(), 1);
  EXPECT_EQ(puts()[0], (QJsonObject{{"retention_days", 45}, {"retention_years", QJsonValue::Null}}));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-retention-period")).contains("45 days"); },
                        std::chrono::seconds(10)))
      << textOf(QStringLiteral("chat-retention-period")).toStdString();

  // The company's policy: both keys null; the room no longer has a period of its own to show.
  ASSERT_NO_FATAL_FAILURE(openSheet(QStringLiteral("chat-retention-period")));
  EXPECT_EQ(textOf(QStringLiteral("chat-retention-amount")), "45");
  click(QStringLiteral("chat-retention-mode-company"));
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-retention-amount")); }));
  ASSERT_TRUE(tabTo(QStringLiteral("chat-retention-save"), 20));
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-retention-sheet")); }, std::chrono::seconds(10)));
  ASSERT_EQ(puts().size(), 2);
  EXPECT_EQ(puts()[1], (QJsonObject{{"retention_days", QJsonValue::Null}, {"retention_years", QJsonValue::Null}}));
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-retention-period")); }, std::chrono::seconds(10)));

  // Legal hold: the banner says so; the sheet shows the hold and that nothing can change.
  server.control("POST", QStringLiteral("chat/rooms/room-ops/legal-hold"), QJsonObject{{"on", true}});
  ASSERT_NO_FATAL_FAILURE(tell(QStringLiteral("chat.room_updated"), QStringLiteral("settings")));
  ASSERT_NO_FATAL_FAILURE(openSheet(QStringLiteral("chat-retention-hold")));
  EXPECT_TRUE(shown(QStringLiteral("chat-retention-hold-banner")));
  EXPECT_TRUE(shown(QStringLiteral("chat-retention-locked")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-retention-mode")));
  EXPECT_FALSE(showsNow(QStringLiteral("chat-retention-save")));
  EXPECT_EQ(textOf(QStringLiteral("chat-retention-source")), "Your company's policy");
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-retention-sheet")); }));
  ASSERT_NO_FATAL_FAILURE(openSheet(QStringLiteral("chat-retention-hold")));
  screenshots(QStringLiteral("hold"));
  click(QStringLiteral("chat-retention-cancel"));
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-retention-sheet")); }));
  EXPECT_EQ(puts().size(), 2);
}

}  // namespace
