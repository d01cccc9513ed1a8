#pragma once
// A composer message on its way out of a room (PendingChatMessage), the client id it goes with
// (ClientIdSource: one per draft, so a repeat is dropped by the server) and the composer's rules
// for what may be sent.

#include "app/chat/model/chat_message.h"
#include "app/chat/service/e2e_envelope.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::platform {
class RandomSource;
}  // namespace tarn::platform

namespace tarn::chat {

inline constexpr qsizetype kMaxSendBytes = 65536;

// A client id per draft: the same room and draft key give the same id until reset().
class ClientIdSource {
 public:
  explicit ClientIdSource(platform::RandomSource& random) : random_(random) {}
  QString idFor(const QString& roomId, const QString& draftKey);
  void reset();

 private:
  platform::RandomSource& random_;
  std::optional<QString> cachedKey_;
  std::optional<QString> cachedId_;
};

// The draft key of a composer text.
QString composerDraftKey(const std::optional<QString>& replyId, const QList<QString>& mentionIds, const QString& text);
// Trimmed text not empty and at most 65,536 bytes in UTF-8.
bool isSendableText(const QString& text);

struct PendingChatMessage {
  QString clientId;
  QString body;  // as typed
  qint64 seqBase = 0;
  QDateTime createdAt;
  std::optional<QString> parentId;
  QList<QString> mentionIds;
  std::optional<QString> mentionScope;  // "all" or "here"
  std::optional<bool> encrypted;        // none: the room's state was not known when it was written
  std::optional<E2eReplyRef> replyRef;
  bool failed = false;

  ChatMessage toMessage(const QString& roomId, const QString& myUserId, int position) const;
  bool operator==(const PendingChatMessage&) const = default;
};

}  // namespace tarn::chat
