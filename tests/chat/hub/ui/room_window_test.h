#pragma once
// The window tests of the sheets that post into a room: the demo's "room-ops" opened in the
// whole app, plain (not encrypted) and open for posts, and the contact cards posted to it.
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace tarn::test {

class RoomSheetWindowTest : public SignInWindowTest {
 protected:
  void openPlainRoom() {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/room-ops")));
    ASSERT_TRUE(waitUntil(
        [&] {
          QQuickItem* page = item(QStringLiteral("chat-room-screen"));
          auto* screen = page ? page->findChild<tarn::chat::ChatRoomScreen*>() : nullptr;
          return screen && screen->timeline()->loaded() && screen->standing()->mayPost() && screen->room() &&
                 screen->room()->e2eEnabled() == false;
        },
        std::chrono::seconds(20)));
  }
  // The contact cards the app posted to the room, oldest first.
  QList<QJsonObject> contactCardsSent() {
    QList<QJsonObject> out;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r["method"].toString() != u"POST" || r["path"].toString() != u"/api/v1/chat/rooms/room-ops/messages")
        continue;
      const QJsonObject body = QJsonDocument::fromJson(r["body_text"].toString().toUtf8()).object();
      if (body["card"].isObject()) out.append(body["card"].toObject()["contact"].toObject());
    }
    return out;
  }
};

}  // namespace tarn::test
