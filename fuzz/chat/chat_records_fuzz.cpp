// Fuzzes the strict readers of the chat records: a record either reads or throws DecodeError
// (nothing else escapes), and one that reads is written and read back to the same record.
#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "fuzz/fuzz_check.h"

#include <QtCore/QJsonDocument>

using namespace tarn::chat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QJsonDocument doc = QJsonDocument::fromJson(tarn::fuzz::bytesOf(data, size));
  if (!doc.isObject()) return 0;
  tarn::fuzz::roundTrip<ChatMessage>(doc.object(), "ChatMessage");
  tarn::fuzz::roundTrip<ChatRoom>(doc.object(), "ChatRoom");
  return 0;
}
