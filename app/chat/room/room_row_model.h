#pragma once
// The list model the room's rows are shown through (the room's list and the open thread's), with
// the roles the message row reads.
// Threading: event loop only.

#include "app/chat/room/room_rows.h"
#include "app/platform/models/keyed_list_model.h"

#include <memory>

namespace tarn::chat {

std::unique_ptr<platform::KeyedListModel<RoomRow>> newRoomRowModel();

}  // namespace tarn::chat
