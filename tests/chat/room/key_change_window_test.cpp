// Members' key changes in an encrypted room of the whole app, in a real window against the
// stand-in server: each shows as a notice at its place in time between the messages (one at a
// message's own time above that message, one after the newest below it), and a tap opens the
// room's details with its encryption. This device's stored state carries the recorded changes.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-keychange-<step>-<look>-<width>.png.
#include "app/chat/model/e2e_store.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/chat/service/mls_bridge.h"
#include "app/platform/crypto/crypto.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace {

using tarn::test::visibleItem;
using tarn::test::waitUntil;

const QString kRoom = QStringLiteral("room-ops");

QString keyOf(const QDateTime& at) { return QStringLiteral("chat-e2e-key-changed-%1").arg(at.toMSecsSinceEpoch()); }

// The list row (a message's) that holds `item`, or "".
QString rowOf(QQuickItem* item) {
  for (QQuickItem* p = item; p; p = p->parentItem())
    if (p->objectName().startsWith(u"chat-row-")) return p->objectName();
  return {};
}

class KeyChangeWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override {
    tarn::test::SignInWindowTest::SetUp();
    testOverrides = [this] {
      return std::vector<tarn::platform::Override>{
          tarn::chat::e2eStateStoreProvider.overrideWithValue(
              std::static_pointer_cast<tarn::chat::E2eStateStore>(store)),
          tarn::chat::e2eDeviceIdProvider.overrideWithValue(QStringLiteral("dev-window"))};
    };
  }
  // This device's state, as a session saved it, with the changes it recorded for the room.
  void saveChanges(const QJsonArray& changes) {
    tarn::test::runTask(tarn::chat::ensureBridge());
    const tarn::chat::MlsDevice device = tarn::chat::MlsDevice::create("dev-window");
    const QByteArray state = tarn::test::runTask(device.exportState());
    tarn::test::runTask(store->saveState(QJsonObject{{"v", 1},
                                                     {"device_id", "dev-window"},
                                                     {"mls", QString::fromLatin1(tarn::platform::base64Encode(state))},
                                                     {"changes", QJsonObject{{kRoom, changes}}}}));
  }
  std::shared_ptr<tarn::chat::MemoryE2eStateStore> store = std::make_shared<tarn::chat::MemoryE2eStateStore>();
};

QJsonObject change(const QDateTime& at, const char* user) {
  return QJsonObject{{"at", at.toString(Qt::ISODateWithMs)}, {"user", user}};
}

TEST_F(KeyChangeWindow, KeyChangesStandBetweenTheMessagesAndOpenTheEncryption) {
  shotPrefix = QStringLiteral("keychange");
  // Three messages ten minutes apart, the newest now (m1, m2, m3).
  const QDateTime now = QDateTime::currentDateTimeUtc();
  server.control("POST", QStringLiteral("chat/rooms/room-ops/history"), QJsonObject{{"count", 3}});
  server.control("POST", QStringLiteral("chat/rooms/room-ops/e2e"), QJsonObject{{"enabled", true}});
  QDateTime m2;
  const QJsonObject page =
      QJsonDocument::fromJson(
          server.plain("GET", QStringLiteral("/api/v1/chat/rooms/room-ops/messages"), {}, server.signIn()).body)
          .object();
  for (const QJsonValue& v : page.value("items").toArray())
    if (v.toObject().value("id").toString() == u"room-ops.m2")
      m2 = QDateTime::fromString(v.toObject().value("created_at").toString(), Qt::ISODateWithMs);
  ASSERT_TRUE(m2.isValid()) << page.size();
  const QDateTime beforeAll = now.addSecs(-3600);
  const QDateTime later = now.addSecs(600);

  // The changes this device recorded, oldest first.
  saveChanges(QJsonArray{change(beforeAll, "u-ann"), change(m2, "u-ann"), change(later, "u-gone")});

  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "chat-row-room-ops.m3") != nullptr; },
                        std::chrono::seconds(20)));

  // Above the oldest message (the whole history is here), above m2 at its own time, and below
  // the newest for a change after it.
  ASSERT_TRUE(
      waitUntil([&] { return visibleItem(window->contentItem(), keyOf(m2)) != nullptr; }, std::chrono::seconds(20)));
  QQuickItem* atM2 = item(keyOf(m2));
  QQuickItem* first = item(keyOf(beforeAll));
  QQuickItem* last = item(keyOf(later));
  ASSERT_TRUE(atM2 && first && last);
  EXPECT_EQ(rowOf(first), "chat-row-room-ops.m1");
  EXPECT_EQ(rowOf(atM2), "chat-row-room-ops.m2");
  EXPECT_EQ(rowOf(last), "chat-row-room-ops.m3");
  QQuickItem* m2Bubble = item(QStringLiteral("chat-bubble-room-ops.m2"));
  QQuickItem* m3Bubble = item(QStringLiteral("chat-bubble-room-ops.m3"));
  ASSERT_TRUE(m2Bubble && m3Bubble);
  // The row lays its column out again once the notices are in it.
  EXPECT_TRUE(waitUntil([&] {
    return atM2->mapToScene(QPointF()).y() < m2Bubble->mapToScene(QPointF()).y() &&
           last->mapToScene(QPointF()).y() > m3Bubble->mapToScene(QPointF()).y();
  }));
  EXPECT_EQ(atM2->property("text").toString(), "Ann's security key changed");
  // Someone no longer in the room: no name, a text of its own.
  EXPECT_EQ(last->property("text").toString(), "A member's security key changed");
  screenshots(QStringLiteral("notices"));

  // A tap opens the room's details, where its encryption is.
  click(keyOf(m2));
  EXPECT_TRUE(at(QStringLiteral("/chat/") + kRoom + QStringLiteral("/details")));

  // So does the mark after the title, by pointer and by keyboard; its keys are not verified yet.
  shell->router().pop();
  ASSERT_TRUE(at(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(shown(QStringLiteral("chat-thread-e2e-badge")));
  EXPECT_EQ(item(QStringLiteral("chat-thread-e2e-badge"))->property("tooltip").toString(), "End-to-end encrypted");
  click(QStringLiteral("chat-thread-e2e-badge"));
  EXPECT_TRUE(at(QStringLiteral("/chat/") + kRoom + QStringLiteral("/details")));
  shell->router().pop();
  ASSERT_TRUE(at(QStringLiteral("/chat/") + kRoom));
  item(QStringLiteral("chat-thread-e2e-badge"))->forceActiveFocus(Qt::TabFocusReason);
  key(Qt::Key_Return);
  EXPECT_TRUE(at(QStringLiteral("/chat/") + kRoom + QStringLiteral("/details")));
}

TEST_F(KeyChangeWindow, AnEmptyEncryptedRoomListsItsKeyChanges) {
  shotPrefix = QStringLiteral("keychange");
  server.control("POST", QStringLiteral("chat/rooms/room-ops/history"), QJsonObject{{"count", 0}});
  server.control("POST", QStringLiteral("chat/rooms/room-ops/e2e"), QJsonObject{{"enabled", true}});
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QDateTime first = now.addSecs(-7200);
  const QDateTime second = now.addSecs(-60);
  saveChanges(QJsonArray{change(first, "u-ann"), change(second, "u-gone")});

  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), keyOf(second)) != nullptr; },
                        std::chrono::seconds(20)));
  QQuickItem* older = item(keyOf(first));
  QQuickItem* newer = item(keyOf(second));
  ASSERT_TRUE(older && newer);
  EXPECT_TRUE(waitUntil([&] { return older->mapToScene(QPointF()).y() < newer->mapToScene(QPointF()).y(); }));
  EXPECT_EQ(older->property("text").toString(), "Ann's security key changed");
  EXPECT_EQ(newer->property("text").toString(), "A member's security key changed");
  screenshots(QStringLiteral("empty-room"));
  // By keyboard too: a notice is a Tab stop that opens the room's details.
  ASSERT_TRUE(tabTo(keyOf(first), 30));
  key(Qt::Key_Return);
  EXPECT_TRUE(at(QStringLiteral("/chat/") + kRoom + QStringLiteral("/details")));
}

}  // namespace
