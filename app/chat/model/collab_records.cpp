#include "app/chat/model/collab_records.h"

#include "app/chat/model/chat_record_io.h"

namespace tarn::chat {

TARN_CHAT_RECORD_DEFINE(ScheduledMessage)
TARN_CHAT_RECORD_DEFINE(Reminder)
TARN_CHAT_RECORD_DEFINE(ThreadListItem)
TARN_CHAT_RECORD_DEFINE(MessageRefItem)
TARN_CHAT_RECORD_DEFINE(ThreadReplies)
TARN_CHAT_RECORD_DEFINE(ReadMarker)
TARN_CHAT_RECORD_DEFINE(RoomPin)
TARN_CHAT_RECORD_DEFINE(PinList)
TARN_CHAT_RECORD_DEFINE(DirectoryRoom)
TARN_CHAT_RECORD_DEFINE(DirectoryList)

}  // namespace tarn::chat
