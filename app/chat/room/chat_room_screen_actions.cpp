// The messages the room hands to the forward sheet.
#include "app/chat/room/chat_room_screen.h"

#include "app/chat/hub/forward_state.h"
#include "app/chat/model/message_list.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_encrypted_texts.h"

namespace tarn::chat {

// Collects the chosen messages and the decrypted texts held for them, and hands both to the
// forward sheet in room order; ids that are not in the room's list are skipped.
void ChatRoomScreen::pickForForward(QObject* forwardState, const QStringList& ids) const {
  auto* sheet = qobject_cast<hub::ForwardState*>(forwardState);
  if (!sheet) return;
  QList<ChatMessage> picked;
  QHash<QString, QString> plaintexts;
  for (const QString& id : ids) {
    const ChatMessage* m = messageById(id);
    if (!m) continue;
    picked.append(*m);
    if (const std::optional<QString> text = state_ ? state_->encryptedTexts().plaintextOf(id) : std::nullopt)
      plaintexts.insert(id, *text);
  }
  // The ids come in the caller's order; seq gives the room's order, and the stable sort leaves
  // messages of equal seq as they were given.
  std::stable_sort(picked.begin(), picked.end(),
                   [](const ChatMessage& a, const ChatMessage& b) { return a.seq < b.seq; });
  sheet->setPicked(roomId_, picked, plaintexts);
}

}  // namespace tarn::chat
