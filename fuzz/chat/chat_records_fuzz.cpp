// Fuzzes the strict readers of the chat records: a record either reads or throws DecodeError
// (nothing else escapes), and one that reads is written and read back to the same record.
#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "app/core/http/cursor_page.h"

#include <QtCore/QJsonDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tarn::chat;

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_chat_records: %s\n", what);
    std::abort();
  }
}

template <typename Record>
void roundTrip(const QJsonObject& o, const char* name) {
  std::optional<Record> read;
  try {
    read = Record::fromJson(o);
  } catch (const tarn::core::DecodeError&) {
    return;
  }
  std::optional<Record> again;
  try {
    again = Record::fromJson(read->toJson());
  } catch (const tarn::core::DecodeError& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    check(false, "a record read does not read back from its own JSON");
  }
  check(*again == *read, "a record changed on the way back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!doc.isObject()) return 0;
  roundTrip<ChatMessage>(doc.object(), "ChatMessage");
  roundTrip<ChatRoom>(doc.object(), "ChatRoom");
  return 0;
}
