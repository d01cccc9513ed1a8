#pragma once
// What the chat action tests against the stand-in server share: the demo room and its last
// message, answers to a confirmation, a message of an open room, and the fixture of two
// signed-in sessions of the same user (a phone and a laptop) that open rooms on either.
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/message_actions.h"
#include "app/chat/service/room_history.h"
#include "app/platform/http/requests_in_flight.h"
#include "tests/chat/service/chat_session_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tarn::chat::test {

const QString kRoom = QStringLiteral("room-ops");
const QString kLast = QStringLiteral("room-ops.m40");

inline ConfirmAsk answering(bool yes, QList<ConfirmRequest>* asked = nullptr) {
  return [yes, asked](ConfirmRequest q) -> QCoro::Task<bool> {
    if (asked) asked->append(q);
    co_return yes;
  };
}

inline std::optional<ChatMessage> messageIn(const ChatRoomState& room, const QString& id) {
  for (const ChatMessage& m : room.messages())
    if (m.id == id) return m;
  return std::nullopt;
}

inline QString emojiList(const std::optional<ChatMessage>& m) {
  if (!m) return QStringLiteral("<missing>");
  QStringList out;
  for (const ChatReaction& r : m->reactions)
    out.append(QStringLiteral("%1x%2%3").arg(r.emoji).arg(r.count).arg(r.mine ? "*" : ""));
  return out.join(u',');
}

class ChatActionsOnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    phone = std::make_unique<ChatSession>(server, QStringLiteral("a1"));
    laptop = std::make_unique<ChatSession>(server, QStringLiteral("a1"));
  }
  void TearDown() override {
    for (auto& r : opened) r->dispose();
    // A room list page may still be on its way: it ends while both sessions are whole.
    platform::endRequestsInFlight();
  }
  std::shared_ptr<ChatRoomState> open(ChatSession& s, const QString& roomId) {
    s.rooms();  // the room list starts, and with it the session's events socket
    auto state = ChatRoomState::create(roomId, chatRoomDepsFrom(*s.container, s.me, platform::systemClock()));
    state->open();
    opened.append(state);
    EXPECT_TRUE(tarn::test::waitUntil([&] { return state->history().loaded() && state->detail().has_value(); }));
    return state;
  }
  MessageActions actionsOn(ChatSession& s, std::shared_ptr<ChatRoomState> room) {
    return MessageActions(std::move(room), s.container->read(roomServiceProvider),
                          s.container->read(collabServiceProvider));
  }
  // Both sessions listen to the chat topic before the first action.
  void bothListening() { ASSERT_TRUE(chat::test::chatSocketsOpen(server, 2)); }

  tarn::test::DevServerProcess server;
  std::unique_ptr<ChatSession> phone;
  std::unique_ptr<ChatSession> laptop;
  QList<std::shared_ptr<ChatRoomState>> opened;
};

}  // namespace tarn::chat::test
