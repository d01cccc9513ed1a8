// The place sheet sends where the computer is, in the whole app against the stand-in server:
// the position read (only on the user's action) from the NMEA plugin over a log file, posted
// with its accuracy and shown in the room; without a position source the sheet says why and
// nothing is sent. Screenshots: tarn-position-<step>-<look>-<width>.png.
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/position/location_service.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>

namespace {

using tarn::test::waitUntil;

const QString kRoom = QStringLiteral("room-ops");
const QString kMessages = QStringLiteral("/api/v1/chat/rooms/room-ops/messages");

class PositionWindow : public tarn::test::SignInWindowTest {
 protected:
  void openSheet(tarn::platform::PositionSourceChoice source) {
    testOverrides = [source] {
      return std::vector<tarn::platform::Override>{tarn::core::positionSourceProvider.overrideWithValue(source)};
    };
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    ASSERT_TRUE(shell->push(QStringLiteral("/chat/") + kRoom));
    ASSERT_TRUE(waitUntil(
        [&] {
          QQuickItem* room = item(QStringLiteral("chat-room-screen"));
          auto* screen = room ? room->findChild<tarn::chat::ChatRoomScreen*>() : nullptr;
          return screen && screen->loaded();
        },
        std::chrono::seconds(20)));
    click(QStringLiteral("chat-attach"));
    click(QStringLiteral("chat-attach-location"));
    ASSERT_TRUE(shown(QStringLiteral("chat-location-sheet")));
  }
  int postsOfPlaces() {
    int n = 0;
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("method").toString() == "POST" && r.toObject().value("path").toString() == kMessages) ++n;
    return n;
  }
};

TEST_F(PositionWindow, MyPositionIsSentFromTheComputersSource) {
  shotPrefix = QStringLiteral("position");
  ASSERT_NO_FATAL_FAILURE(
      openSheet({QStringLiteral("nmea"),
                 {{QStringLiteral("nmea.source"), QStringLiteral(TARN_TEST_DATA_DIR "/position/walk.nmea")}}}));
  screenshots(QStringLiteral("sheet"));
  const int before = postsOfPlaces();
  click(QStringLiteral("chat-location-send-mine"));
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-location-sheet")); }, std::chrono::seconds(30)));
  EXPECT_EQ(postsOfPlaces(), before + 1);
  auto* screen = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::ChatRoomScreen*>();
  QString id;
  ASSERT_TRUE(waitUntil([&] {
    for (const tarn::chat::ChatMessage& m : screen->room()->messages())
      if (m.location && std::abs(m.location->lat - 47.3769) < 0.0002) {
        EXPECT_NEAR(m.location->lon, 8.5417, 0.0002);
        EXPECT_FALSE(m.location->label.has_value() && !m.location->label->isEmpty());
        id = m.id;
      }
    return !id.isEmpty();
  }));
  EXPECT_TRUE(shown(QStringLiteral("chat-location-") + id));
  screenshots(QStringLiteral("sent"));
}

TEST_F(PositionWindow, WithoutAPositionSourceTheSheetSaysWhyAndSendsNothing) {
  shotPrefix = QStringLiteral("position");
  ASSERT_NO_FATAL_FAILURE(openSheet({QStringLiteral("no-such-plugin"), {}}));
  const int before = postsOfPlaces();
  // By keyboard: Space on the focused button.
  QQuickItem* mine = item(QStringLiteral("chat-location-send-mine"));
  ASSERT_NE(mine, nullptr);
  mine->forceActiveFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil(
      [&] { return textOf(QStringLiteral("chat-location-problem")) == "This computer cannot tell where it is"; }));
  EXPECT_TRUE(shown(QStringLiteral("chat-location-sheet")));
  EXPECT_EQ(postsOfPlaces(), before);
  screenshots(QStringLiteral("unavailable"));
}

}  // namespace
