#pragma once
// A room record as the server lists it: a group "r1" named "R" that the user may post in and
// not manage, read up to its last message; `extra` replaces or adds keys.
#include "app/chat/model/chat_room.h"

#include <QtCore/QJsonObject>

namespace tarn::chat::test {

inline ChatRoom roomRecord(const QJsonObject& extra = {}) {
  QJsonObject o{{"id", "r1"},
                {"kind", "group"},
                {"name", "R"},
                {"room_type", "discussion"},
                {"activity_at", "2026-01-01T00:00:00Z"},
                {"created_at", "2025-01-01T00:00:00Z"},
                {"can_manage", false},
                {"can_post", true},
                {"legal_hold", false},
                {"member_count", 2},
                {"last_seq", 5},
                {"my_last_read_seq", 5},
                {"unread", 0},
                {"my_muted", false},
                {"my_role", "member"},
                {"version", 1}};
  for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
  return ChatRoom::fromJson(o);
}

}  // namespace tarn::chat::test
