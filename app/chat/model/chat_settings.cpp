#include "app/chat/model/chat_settings.h"

#include "app/chat/model/chat_record_io.h"

namespace tarn::chat {

TARN_CHAT_RECORD_DEFINE(ChatPolicy)
TARN_CHAT_RECORD_DEFINE(MessageRetention)
TARN_CHAT_RECORD_DEFINE(RoomRetention)
TARN_CHAT_RECORD_DEFINE(ChatArchive)
TARN_CHAT_RECORD_DEFINE(QuietHours)
TARN_CHAT_RECORD_DEFINE(MyChatSettings)
TARN_CHAT_RECORD_DEFINE(StyleProfile)
TARN_CHAT_RECORD_DEFINE(ChatBlockList)

}  // namespace tarn::chat
