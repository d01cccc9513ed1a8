#pragma once
// The messages hub's other sources, SMS threads and team-inbox conversations, as the hub reads
// them: each a list value and the two requests the hub makes of it (reload from the first page,
// load older). The inbox and SMS screens fill them by overriding these providers in the run's
// container; until one does, its source stands in as a list the server does not offer this user
// (hidden: no rows, no chip, no notice). The hub opens a row through the route its source
// names ("/inbox/:id", "/sms/:id").
// Threading: event loop only.

#include "app/chat/model/chat_room.h"
#include "app/core/http/api_failure.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tarn::chat::hub {

// An SMS thread or an inbox conversation as the hub lists it (their lists belong to the inbox
// screens; the hub only reads these fields).
struct HubConversation {
  QString id;
  QString title;       // contact name, else handle; the number for SMS
  QString searchText;  // what the text filter looks in
  QDateTime lastMessageAt;
  qint64 unreadCount = 0;
  QString status;  // inbox: "open", "offered", "assigned", "archived"
  QString preview;
  QString channelKind;  // inbox: "whatsapp", "telegram", …; "" for SMS
  bool operator==(const HubConversation&) const = default;
};

// What the hub reads of one source's list.
struct HubSourceList {
  QList<HubConversation> conversations;  // sms, customer
  QList<ChatRoom> rooms;                 // team
  bool hasMore = false;
  bool loadingOlder = false;
  bool loaded = false;
  std::optional<core::ApiFailure> failure;
  bool operator==(const HubSourceList&) const = default;
  bool empty() const { return conversations.isEmpty() && rooms.isEmpty(); }
};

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
// Which of the hub's sources ("sms", "customer", "team") it shows (their list is not hidden),
// as the hub last recorded it; empty until a hub was built.
using HubSourceAvailability = QMap<QString, bool>;
extern const platform::StateProvider<HubSourceAvailability> hubSourceAvailabilityProvider;

}  // namespace tarn::chat::hub
