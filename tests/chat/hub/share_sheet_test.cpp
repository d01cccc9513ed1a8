// Where the share screen goes after a share.
#include "app/chat/hub/share_sheet_state.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using namespace tarn::chat::hub;

TEST(ShareSheet, AfterTheShareOneRoomOpensElseHome) {
  const auto outcome = [](std::optional<QString> room) {
    ShareOutcome o;
    o.roomId = std::move(room);
    return o;
  };
  EXPECT_EQ(routeAfterShare({outcome(QStringLiteral("r1"))}), QStringLiteral("/chat/r1"));
  EXPECT_EQ(routeAfterShare({outcome(QStringLiteral("r1")), outcome(QStringLiteral("r2"))}), QStringLiteral("/home"));
  EXPECT_EQ(routeAfterShare({outcome(std::nullopt)}), QStringLiteral("/home"));  // a person whose room did not open
  EXPECT_EQ(routeAfterShare({}), QStringLiteral("/home"));
}
