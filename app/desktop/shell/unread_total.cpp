#include "app/desktop/shell/unread_total.h"

#include "app/chat/model/chat_rooms.h"
#include "app/core/support/clock_providers.h"
#include "app/inbox/public/sms.h"

#include <limits>

namespace tarn::desktop {

// Gone with its last reader: it keeps the room and SMS lists (and their sockets) alive.
const platform::Provider<int> unreadTotalProvider(
    QStringLiteral("unreadTotalProvider"),
    [](platform::Ref& ref) {
      const chat::ChatRoomsState& rooms = ref.watch(chat::chatRoomsProvider);
      const qint64 total = chat::chatUnreadTotal(rooms.rooms, ref.read(core::clockProvider)->now().toUTC()) +
                           ref.watch(inbox::smsUnreadTotalProvider);
      return static_cast<int>(std::min<qint64>(total, std::numeric_limits<int>::max()));
    },
    platform::Retention::autoDispose);

}  // namespace tarn::desktop
