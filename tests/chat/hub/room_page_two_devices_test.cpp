// The room page's actions seen by a second signed-in device of the same user: an approved join
// request, the required flag and the picture reach the other device's room list through the
// events socket.
#include "app/chat/hub/room_details_state.h"
#include "app/chat/hub/room_list_actions.h"
#include "tests/chat/service/chat_session_support.h"

#include <QtCore/QTemporaryFile>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using tarn::chat::test::ChatSession;
using tarn::test::waitUntil;

namespace {

class RoomPageTwoDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    phone = std::make_unique<ChatSession>(server, QStringLiteral("a1"));
    laptop = std::make_unique<ChatSession>(server, QStringLiteral("a1"));
    // The page's own questions of the profile, answered as the fixture's user.
    page = std::make_unique<platform::ProviderContainer>(
        *phone->container,
        std::vector<platform::Override>{hub::hubCurrentUserIdProvider.overrideWithValue(QString("u-demo")),
                                        hub::hubSettingsWriteProvider.overrideWithValue(true)});
    details.setContainer(page.get());
    details.setRoomId("room-ops");
  }
  int laptopMembers() {
    const std::optional<ChatRoom> r = laptop->room("room-ops");
    return r ? int(r->memberCount) : -1;
  }

  tarn::test::DevServerProcess server;
  std::unique_ptr<ChatSession> phone;
  std::unique_ptr<ChatSession> laptop;
  std::unique_ptr<platform::ProviderContainer> page;
  hub::RoomDetailsState details;
};

TEST_F(RoomPageTwoDevices, ApprovedRequestsRequiredFlagAndPictureReachTheOtherDevice) {
  ASSERT_TRUE(waitUntil([&] { return phone->rooms().loaded && laptop->rooms().loaded; }));
  ASSERT_TRUE(chat::test::chatSocketsOpen(server, 2));
  ASSERT_EQ(laptopMembers(), 3);
  server.control("POST", "chat/rooms/room-ops/join-request", QJsonObject{{"user", "u-zoe"}, {"name", "Zoe"}});
  details.start();
  ASSERT_TRUE(waitUntil([&] { return details.joinRequests()->count() == 1; }, std::chrono::seconds(15)));

  details.joinRequests()->decide("u-zoe", true);
  ASSERT_TRUE(waitUntil([&] { return laptopMembers() == 4; }, std::chrono::seconds(20)));
  ASSERT_TRUE(waitUntil([&] { return details.busy().isEmpty(); }));

  QTemporaryFile picture;
  ASSERT_TRUE(picture.open());
  picture.write(QByteArray(32, 'p'));
  picture.flush();
  details.avatar()->upload(QUrl::fromLocalFile(picture.fileName()));
  ASSERT_TRUE(waitUntil(
      [&] {
        const std::optional<ChatRoom> r = laptop->room("room-ops");
        return r && r->hasAvatar.value_or(false);
      },
      std::chrono::seconds(20)));
  ASSERT_TRUE(waitUntil([&] { return details.busy().isEmpty(); }));
  // The page offers the removal once its own reload shows the picture, which may come after the
  // other device heard of it.
  ASSERT_TRUE(waitUntil([&] { return details.avatar()->present(); }, std::chrono::seconds(15)));
  details.avatar()->remove();
  ASSERT_TRUE(waitUntil(
      [&] {
        const std::optional<ChatRoom> r = laptop->room("room-ops");
        return r && !r->hasAvatar.value_or(false);
      },
      std::chrono::seconds(20)));

  server.control("POST", "chat/rooms/room-ops/fields", QJsonObject{{"system_channel", "general"}});
  ASSERT_TRUE(waitUntil([&] { return details.busy().isEmpty(); }));
  details.reload();
  ASSERT_TRUE(waitUntil([&] { return details.showRequired(); }, std::chrono::seconds(15)));
  details.setRequired(false);
  ASSERT_TRUE(waitUntil(
      [&] {
        const std::optional<ChatRoom> r = laptop->room("room-ops");
        return r && r->required == std::optional<bool>(false);
      },
      std::chrono::seconds(20)));
}

}  // namespace
