/*
 * Gives the hub's SMS and inbox sources their default values and turns the chat room state into
 * the shapes the hub watches. By default both sources stand as refused, with actions that do
 * nothing, so the hub can read them without a special case. roomSource() feeds the rows, while
 * listedRooms() and roomsGone() compare two states of the room list to find rooms that were lost.
 */
#include "app/chat/hub/hub_sources.h"

#include "app/chat/model/chat_rooms.h"

namespace tarn::chat::hub {

namespace {
// Loaded together with a forbidden failure: the source stands as answered and refused, not as
// still awaited.
HubSourceList notOffered() {
  HubSourceList list;
  list.loaded = true;
  core::ApiFailure failure;
  failure.forbidden = true;
  list.failure = failure;
  return list;
}
}  // namespace

const platform::Provider<HubSourceList> hubSmsListProvider(QStringLiteral("hubSmsListProvider"),
                                                           [](platform::Ref&) { return notOffered(); });
const platform::Provider<HubSourceActions> hubSmsActionsProvider(QStringLiteral("hubSmsActionsProvider"),
                                                                 [](platform::Ref&) {
                                                                   return HubSourceActions{[] {}, [] {}};
                                                                 });
// No value means unknown, which HubSourceStatus::textsNote() does not take for a missing number.
const platform::Provider<std::optional<bool>> hubSmsNumbersAvailableProvider(
    QStringLiteral("hubSmsNumbersAvailableProvider"), [](platform::Ref&) { return std::optional<bool>(); });
const platform::StateProvider<HubSourceAvailability> hubSourceAvailabilityProvider(
    QStringLiteral("hubSourceAvailabilityProvider"), [](platform::Ref&) { return HubSourceAvailability{}; });
const platform::Provider<HubSourceList> hubInboxListProvider(QStringLiteral("hubInboxListProvider"),
                                                             [](platform::Ref&) { return notOffered(); });
const platform::Provider<HubSourceActions> hubInboxActionsProvider(QStringLiteral("hubInboxActionsProvider"),
                                                                   [](platform::Ref&) {
                                                                     return HubSourceActions{[] {}, [] {}};
                                                                   });

HubSourceList roomSource(const ChatRoomsState& rooms) {
  HubSourceList list;
  list.rooms = rooms.rooms;
  list.hasMore = rooms.nextCursor.has_value();
  // Only a next page counts as older. A first load has loaded still false and a reload has
  // reloading set, so neither shows as paging.
  list.loadingOlder = rooms.loading && rooms.loaded && !rooms.reloading;
  list.loaded = rooms.loaded;
  list.failure = rooms.error;
  return list;
}

ListedRooms listedRooms(const ChatRoomsState& rooms) {
  ListedRooms p;
  p.reloading = rooms.reloading;
  for (const ChatRoom& r : rooms.rooms) p.ids.insert(r.id);
  return p;
}

QStringList roomsGone(const ListedRooms& before, const ListedRooms& after) {
  // Judged on the step where the reload ends. Going from {a, b, c} while reloading to {a, b}
  // afterwards loses nothing, but the same step without a reload gives [c].
  if (before.reloading && !after.reloading) return {};
  QStringList gone;
  for (const QString& id : before.ids)
    if (!after.ids.contains(id)) gone.append(id);
  // A QSet has no fixed order; sorting makes the result the same on each run.
  gone.sort();
  return gone;
}

}  // namespace tarn::chat::hub
