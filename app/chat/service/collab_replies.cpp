/*
 * Expands TARN_CHAT_RECORD_DEFINE for the request and reply records of the chat's calls, gathering
 * these definitions in one source file. ChatRoomsService fills some of them as requests, such as
 * RoomListFlags and ClearChatRequest, and reads others as replies, such as ClearMark;
 * ChatSearchPage carries the message search's hits.
 */
#include "app/chat/service/collab_replies.h"

#include "app/chat/model/chat_record_io.h"

namespace tarn::chat {

TARN_CHAT_RECORD_DEFINE(ReactionsReply)
TARN_CHAT_RECORD_DEFINE(Reactor)
TARN_CHAT_RECORD_DEFINE(ReactorsPage)
TARN_CHAT_RECORD_DEFINE(StarState)
TARN_CHAT_RECORD_DEFINE(ChatRoomSummary)
TARN_CHAT_RECORD_DEFINE(ReadReceipt)
TARN_CHAT_RECORD_DEFINE(ReceiptList)
TARN_CHAT_RECORD_DEFINE(RoomListFlags)
TARN_CHAT_RECORD_DEFINE(RoomNotifyPrefs)
TARN_CHAT_RECORD_DEFINE(ClearChatRequest)
TARN_CHAT_RECORD_DEFINE(ClearMark)
TARN_CHAT_RECORD_DEFINE(PollCreateRequest)
TARN_CHAT_RECORD_DEFINE(PollVoteRequest)
TARN_CHAT_RECORD_DEFINE(TaskCreateRequest)
TARN_CHAT_RECORD_DEFINE(ReminderRequest)
TARN_CHAT_RECORD_DEFINE(SearchHighlight)
TARN_CHAT_RECORD_DEFINE(ChatSearchHit)
TARN_CHAT_RECORD_DEFINE(ChatSearchPage)
TARN_CHAT_RECORD_DEFINE(RoomPatch)
TARN_CHAT_RECORD_DEFINE(MentionPolicy)
TARN_CHAT_RECORD_DEFINE(ForwardRequest)
TARN_CHAT_RECORD_DEFINE(ForwardResult)
TARN_CHAT_RECORD_DEFINE(ForwardReply)

}  // namespace tarn::chat
