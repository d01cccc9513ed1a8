#include "app/chat/model/chat_message.h"

#include "app/chat/model/chat_record_io.h"

namespace tarn::chat {

TARN_CHAT_RECORD_DEFINE(ChatUserRef)
TARN_CHAT_RECORD_DEFINE(MemberLine)
TARN_CHAT_RECORD_DEFINE(ChatAttachment)
TARN_CHAT_RECORD_DEFINE(PttClipInfo)
TARN_CHAT_RECORD_DEFINE(ChatThreadState)
TARN_CHAT_RECORD_DEFINE(ForwardedFrom)
TARN_CHAT_RECORD_DEFINE(ChatGif)
TARN_CHAT_RECORD_DEFINE(ChatBotSender)
TARN_CHAT_RECORD_DEFINE(LinkPreview)
TARN_CHAT_RECORD_DEFINE(ChatLocation)
TARN_CHAT_RECORD_DEFINE(LiveLocationShare)
TARN_CHAT_RECORD_DEFINE(ChatTask)
TARN_CHAT_RECORD_DEFINE(OutOfOfficeNotice)
TARN_CHAT_RECORD_DEFINE(ChatReaction)
TARN_CHAT_RECORD_DEFINE(ChatCall)
TARN_CHAT_RECORD_DEFINE(ChatCardButton)
TARN_CHAT_RECORD_DEFINE(ChatCardField)
TARN_CHAT_RECORD_DEFINE(ChatCardFile)
TARN_CHAT_RECORD_DEFINE(ChatCardImage)
TARN_CHAT_RECORD_DEFINE(ChatCardFooter)
TARN_CHAT_RECORD_DEFINE(ChatCardContact)
TARN_CHAT_RECORD_DEFINE(ChatCard)
TARN_CHAT_RECORD_DEFINE(ChatPollOption)
TARN_CHAT_RECORD_DEFINE(ChatPoll)
TARN_CHAT_RECORD_DEFINE(ChatMessage)

ChatMessage ChatMessage::withOverlay(const QJsonObject& overlay) const {
  QJsonObject o = toJson();
  for (auto it = overlay.begin(); it != overlay.end(); ++it) o.insert(it.key(), it.value());
  return fromJson(o);
}

}  // namespace tarn::chat
