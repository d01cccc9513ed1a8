#pragma once
// The hub's two other sources, SMS threads and team-inbox conversations, as the hub reads them:
// each a list value and the two requests the hub makes of it (reload from the first page, load
// older). The inbox screens fill them by overriding these providers; until they do, both stand
// in as lists the server does not offer this user (hidden: no rows, no chip, no notice).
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

struct HubSourceActions {
  std::function<void()> reload;
  std::function<void()> loadOlder;
};

extern const platform::Provider<HubSourceList> hubSmsListProvider;
extern const platform::Provider<HubSourceActions> hubSmsActionsProvider;
// Whether the user may send texts from at least one number: none while unknown.
extern const platform::Provider<std::optional<bool>> hubSmsNumbersAvailableProvider;
extern const platform::Provider<HubSourceList> hubInboxListProvider;
extern const platform::Provider<HubSourceActions> hubInboxActionsProvider;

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
