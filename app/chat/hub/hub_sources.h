#pragma once
// The hub's sources (app/chat/public/hub_sources.h) and the room list as its chat source.
// Threading: event loop only.

#include "app/chat/hub/hub_items.h"
#include "app/platform/state/provider.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace tarn::chat {
struct ChatRoomsState;
}

namespace tarn::chat::hub {

// The room list as the hub's chat source.
HubSourceList roomSource(const ChatRoomsState& rooms);

// The ids of the listed rooms, and whether a first page is on its way to replace them.
struct ListedRooms {
  QSet<QString> ids;
  bool reloading = false;
  bool operator==(const ListedRooms&) const = default;
};
ListedRooms listedRooms(const ChatRoomsState& rooms);
// The rooms `before` listed that `after` lost (left, deleted, removed by someone else), sorted.
// The rows a reload's fresh first page leaves out are not lost: they may sit on a later page.
QStringList roomsGone(const ListedRooms& before, const ListedRooms& after);

}  // namespace tarn::chat::hub
