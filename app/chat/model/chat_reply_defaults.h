#pragma once
// What the chat rewrite on the REST clients fills in of older servers' replies, as the chat model
// hands it over. The rewrite (app/chat/service/http/chat_send_rewrite.cpp) defines
// setChatReplyDefaults and keeps what was set, so the model names no part of the REST stack.

#include <QtCore/QJsonObject>

namespace tarn::chat {

// A record that older servers send with fields left out: how to tell one in a reply, and how to
// fill in what it lacks. The chat model registers its room and status records at start-up
// (registerChatReplyDefaults); the rewrite keeps no field list of its own.
struct ReplyDefaults {
  bool (*isRecord)(const QJsonObject& o) = nullptr;
  void (*fill)(QJsonObject& o) = nullptr;
};
struct ChatReplyDefaults {
  ReplyDefaults room;
  ReplyDefaults status;
  // Whether a room-list entry, its defaults filled in, reads as the chat model's room.
  bool (*roomReadable)(const QJsonObject& room) = nullptr;
};
void setChatReplyDefaults(const ChatReplyDefaults& defaults);

}  // namespace tarn::chat
