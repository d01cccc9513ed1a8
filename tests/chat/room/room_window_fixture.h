#pragma once
// The room screen of the whole app in a real window against the stand-in server: a room with
// 300 messages opened by its route, and what its tests do with it (events from the chat topic,
// another member's messages, the server's request log). Screenshots
// (TARN_SCREENSHOT_DIR, else the output folder): tarn-chatroom-<step>[-<look>-<width>].png.
#include "app/call/phone/call_placer.h"
#include "app/chat/message/voice_player.h"
#include "app/chat/model/chat_events.h"
#include "app/chat/model/message_list.h"
#include "app/chat/model/open_rooms.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/emoji_picker_state.h"
#include "app/chat/service/chat_room_state.h"
#include "app/design/qml/theme_objects.h"
#include "app/notify/inapp/in_app_notice_host.h"
#include "app/platform/state/view_model.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"
#include "tests/chat/room/pulse_null_sink.h"
#include "tests/recents/recording_placer.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <algorithm>

namespace tarn::chat::room_window_test {

using tarn::test::visibleItem;
using tarn::test::waitUntil;

inline const QString kRoom = QStringLiteral("room-ops");
inline QString mid(int seq) { return QStringLiteral("room-ops.m%1").arg(seq); }

class RoomWindow : public tarn::test::SignInWindowTest {
 protected:
  void openRoom() {
    server.control("POST", QStringLiteral("chat/rooms/room-ops/history"), QJsonObject{{"count", 300}});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
    ASSERT_TRUE(at(QStringLiteral("/chat/") + kRoom));
    ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "chat-row-" + mid(300)) != nullptr; },
                          std::chrono::seconds(20)));
    page = item(QStringLiteral("chat-room-screen"));
    ASSERT_NE(page, nullptr);
    screen = page->findChild<tarn::chat::ChatRoomScreen*>();
    ASSERT_NE(screen, nullptr);
    list = item(QStringLiteral("chat-message-list"));
    ASSERT_NE(list, nullptr);
  }
  tarn::platform::ProviderContainer& container() { return *tarn::platform::ViewModel::defaultContainer(); }
  // An event of the chat topic, as the server pushes it: through the events socket when the
  // app listens on one, else through the in-process feed that stands in for it.
  void publish(const QString& type, const QJsonObject& data) {
    auto local =
        std::dynamic_pointer_cast<tarn::chat::LocalChatEventFeed>(container().read(tarn::chat::chatEventFeedProvider));
    if (local) {
      local->push(tarn::chat::ChatStreamItem::event(type, data));
      return;
    }
    server.control("POST", QStringLiteral("events/publish"), QJsonObject{{"type", type}, {"data", data}});
  }
  // Another member writes; the chat topic tells the room.
  void arrive(const QJsonObject& message) {
    server.control("POST", QStringLiteral("chat/rooms/room-ops/messages"), message);
    publish(QStringLiteral("chat.message_created"), QJsonObject{{"room_id", kRoom}});
  }
  QString rowText(int seq) { return textOf(QStringLiteral("chat-text-") + mid(seq)); }
  bool rowTextIs(int seq, const QString& text) {
    return waitUntil(
        [&] {
          QQuickItem* i = visibleItem(window->contentItem(), "chat-text-" + mid(seq));
          return i && i->property("text").toString() == text;
        },
        std::chrono::seconds(10));
  }
  void rightClick(const QString& name) { clickOn(name, Qt::RightButton); }
  void actionsByPointer(int seq) {
    rightClick(QStringLiteral("chat-bubble-") + mid(seq));
    ASSERT_TRUE(shown(QStringLiteral("chat-action-sheet")));
  }
  void type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
    tarn::test::spin(std::chrono::milliseconds(20));
  }
  const tarn::chat::ChatMessage* loaded(int seq) {
    for (const auto& m : screen->room()->messages())
      if (m.id == mid(seq)) return &m;
    return nullptr;
  }

  // The stand-in server was asked `method path` (with the query item, when given).
  bool asked(const QString& method, const QString& path, const QString& key = {}, const QString& value = {}) {
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() != method || r["path"].toString() != path) continue;
      if (key.isEmpty() || QUrlQuery(r["query"].toString()).queryItemValue(key, QUrl::FullyDecoded) == value)
        return true;
    }
    return false;
  }

  QQuickItem* page = nullptr;
  QQuickItem* list = nullptr;
  tarn::chat::ChatRoomScreen* screen = nullptr;
};

// The request log's entries for `method path`, their bodies as JSON.
inline QList<QJsonObject> bodiesOf(const QJsonArray& requests, const QString& method, const QString& path) {
  QList<QJsonObject> out;
  for (const QJsonValue& v : requests) {
    const QJsonObject r = v.toObject();
    if (r["method"].toString() == method && r["path"].toString() == path)
      out.append(QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object());
  }
  return out;
}

}  // namespace tarn::chat::room_window_test
