// The place sheet sends where the computer is, in the whole app against the stand-in server:
// the position read (only on the user's action) from the NMEA plugin over a log file, posted
// with its accuracy and shown in the room; without a position source the sheet says why and
// nothing is sent. A live location is shared from the sheet, follows the walk on its card's
// map and is stopped there; a place is picked on the host's map, drawn from the stand-in's
// tiles. Screenshots: tarn-position-<step>-<look>-<width>.png.

// The host's library brings Qt Widgets, but this program's application is a QGuiApplication:
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/live_location.h"
#include "app/core/position/location_service.h"
#include "app/design/qml/map_objects.h"
#include "app/platform/channels/channels.h"
#include "app/platform/channels/platform_views.h"
#include "app/platform/state/view_model.h"
#include "app/shell/shell_navigation.h"
#include "host/map_view.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>

namespace {

using tarn::test::waitUntil;

const QString kRoom = QStringLiteral("room-ops");
const QString kMessages = QStringLiteral("/api/v1/chat/rooms/room-ops/messages");

const tarn::platform::PositionSourceChoice kWalk{
    QStringLiteral("nmea"),
    {{QStringLiteral("nmea.source"), QStringLiteral(TARN_TEST_DATA_DIR "/position/walk.nmea")}}};

class PositionWindow : public tarn::test::SignInWindowTest {
 protected:
  void TearDown() override {
    tarn::platform::PlatformViews::instance().registerViewType(tarn::design::kMapViewType, {});
    SignInWindowTest::TearDown();
  }
  // Maps in the window are the host's, with tiles from the stand-in server.
  void withHostMaps() {
    tarn::host::registerMapView(
        tarn::platform::ChannelHub::instance(), tarn::platform::PlatformViews::instance(),
        {server.baseUrl() + QStringLiteral("/tiles/{z}/{x}/{y}.png"), QStringLiteral("Tiles: stand-in")});
  }
  void openSheet(tarn::platform::PositionSourceChoice source) {
    testOverrides = [source] {
      return std::vector<tarn::platform::Override>{
          tarn::core::positionSourceProvider.overrideWithValue(source),
          tarn::chat::liveLocationUpdateEveryProvider.overrideWithValue(std::chrono::milliseconds(200))};
    };
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
    ASSERT_TRUE(waitUntil(
        [&] {
          QQuickItem* room = item(QStringLiteral("chat-room-screen"));
          auto* screen = room ? room->findChild<tarn::chat::ChatRoomScreen*>() : nullptr;
          return screen && screen->timeline()->loaded();
        },
        std::chrono::seconds(20)));
    click(QStringLiteral("chat-attach"));
    click(QStringLiteral("chat-attach-location"));
    ASSERT_TRUE(shown(QStringLiteral("chat-location-sheet")));
  }
  tarn::chat::ChatRoomScreen* screen() {
    return item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::ChatRoomScreen*>();
  }
  int requestsTo(const QString& method, const QString& prefix) {
    int n = 0;
    for (const QJsonValue& r : server.requests())
      if (r.toObject().value("method").toString() == method && r.toObject().value("path").toString().startsWith(prefix))
        ++n;
    return n;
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

TEST_F(PositionWindow, ALiveLocationIsSharedFollowedAndStoppedOnItsCard) {
  shotPrefix = QStringLiteral("position");
  withHostMaps();
  ASSERT_NO_FATAL_FAILURE(openSheet(kWalk));
  EXPECT_TRUE(shown(QStringLiteral("chat-location-live")));
  // Nothing is asked of the computer or sent before the user picks a duration.
  EXPECT_EQ(requestsTo("POST", "/api/v1/chat/rooms/room-ops/live-location"), 0);
  screenshots(QStringLiteral("live-offer"));
  click(QStringLiteral("chat-location-live-900"));
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-location-sheet")); }));
  QString session;
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const tarn::chat::ChatMessage& m : screen()->room()->messages())
          if (m.liveLocation && m.liveLocation->isActive()) session = m.liveLocation->sessionId;
        return !session.isEmpty();
      },
      std::chrono::seconds(30)));
  const QString card = QStringLiteral("chat-live-") + session;
  ASSERT_TRUE(shown(card));
  // The walk's later positions reach the server and come back to the card as events.
  ASSERT_TRUE(waitUntil([&] { return server.state().value("chat.live_location.positions").toInt() >= 2; },
                        std::chrono::seconds(30)));
  EXPECT_TRUE(textOf(QStringLiteral("chat-live-status")).startsWith("Live for 15 more min"))
      << textOf(QStringLiteral("chat-live-status")).toStdString();
  ASSERT_TRUE(shown(QStringLiteral("chat-live-stop")));
  ASSERT_TRUE(waitUntil([&] { return server.state().value("map.tiles").toInt() > 0; }));
  screenshots(QStringLiteral("live-running"));

  // Stopped by keyboard on its card: ended on the server and shown as ended.
  QQuickItem* stop = item(QStringLiteral("chat-live-stop"));
  ASSERT_NE(stop, nullptr);
  stop->forceActiveFocus();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-live-status")) == "Live location ended"; }));
  EXPECT_EQ(requestsTo("DELETE", "/api/v1/chat/live-location/" + session), 1);
  EXPECT_TRUE(gone(QStringLiteral("chat-live-stop")));
  const int positions = server.state().value("chat.live_location.positions").toInt();
  screenshots(QStringLiteral("live-stopped"));
  EXPECT_EQ(server.state().value("chat.live_location.positions").toInt(), positions);
}

TEST_F(PositionWindow, APlaceIsPickedOnTheMapByPointerAndKeys) {
  shotPrefix = QStringLiteral("position");
  withHostMaps();
  // Without a position the picker opens on the whole map.
  ASSERT_NO_FATAL_FAILURE(openSheet({QStringLiteral("no-such-plugin"), {}}));
  const int before = postsOfPlaces();
  click(QStringLiteral("chat-location-pick"));
  ASSERT_TRUE(shown(QStringLiteral("chat-location-picker")));
  EXPECT_EQ(textOf(QStringLiteral("chat-picker-coords")), "20.00000, 0.00000");
  ASSERT_TRUE(waitUntil([&] { return server.state().value("map.tiles").toInt() >= 4; }));
  screenshots(QStringLiteral("picker"));
  // Zoom in by pointer, then pan by the arrows of the focused map.
  click(QStringLiteral("chat-picker-zoom-in"));
  QQuickItem* map = item(QStringLiteral("chat-picker-map"));
  ASSERT_NE(map, nullptr);
  map->forceActiveFocus();
  key(Qt::Key_Right);
  key(Qt::Key_Up);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-picker-coords")) != "20.00000, 0.00000"; }));
  const QString picked = textOf(QStringLiteral("chat-picker-coords"));
  click(QStringLiteral("chat-picker-use"));
  ASSERT_TRUE(waitUntil([&] { return gone(QStringLiteral("chat-location-picker")); }));
  ASSERT_TRUE(waitUntil([&] { return postsOfPlaces() == before + 1; }));
  QString id;
  ASSERT_TRUE(waitUntil([&] {
    for (const tarn::chat::ChatMessage& m : screen()->room()->messages())
      if (m.location &&
          QStringLiteral("%1, %2").arg(m.location->lat, 0, 'f', 5).arg(m.location->lon, 0, 'f', 5) == picked)
        id = m.id;
    return !id.isEmpty();
  }));
  EXPECT_TRUE(shown(QStringLiteral("chat-location-preview-") + id));
  screenshots(QStringLiteral("picked"));
}

}  // namespace
