#pragma once
// The server's AI assists in a chat room: a draft reply (for the room or one message), a summary
// of the room and a message's translation, each an AiText shown in the result sheet. A call
// answered "VELK-CHAT-AI-OFF" turns the assists off until the app restarts (chatAiOffProvider).
// Also the pieces the device's own language model would take: the reply-suggestion prompt and
// the conversation transcript. Nothing here is offered for an encrypted room: its text would
// leave the device.
//   draft      POST chat/rooms/{room}/ai/draft {instruction: null, language, message_id}
//   summarize  POST chat/rooms/{room}/ai/summary {language, thread_id}
//   translate  POST chat/rooms/{room}/messages/{message}/ai/translate {to}
// Failures are ChatErrors (kind, code, status).

#include "app/ai/ondevice/on_device_ai.h"  // promptLanguageName
#include "app/chat/model/chat_message.h"
#include "app/chat/public/room_screen_part.h"
#include "app/core/l10n/locales.h"  // captionLanguageTag
#include "app/core/records/record.h"
#include "app/platform/state/provider.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::ai {

#define TARN_AI_TEXT(F)                    \
  F(bool, aiGenerated, "ai_generated")     \
  F(qint64, messageCount, "message_count") \
  F(QString, model, "model")               \
  F(QString, text, "text")
struct AiText {
  TARN_RECORD(AiText, TARN_AI_TEXT)
  TARN_RECORD_JSON(AiText)
};

struct AiDraftRequest {
  std::optional<QString> instruction;
  QString language;
  std::optional<QString> messageId;
  QJsonObject toJson() const;  // every key, null when unset
};

inline const platform::StateProvider<bool>& chatAiOffProvider = chat::roomAssistsOffProvider;
// Sets the flag for "VELK-CHAT-AI-OFF"; true then.
bool isChatAiOffError(platform::ProviderContainer& container, const std::optional<QString>& code);

using core::captionLanguageTag;

// The body with runs of white space as one space, trimmed.
QString collapsedBody(const QString& body);
bool isOwnMessage(const chat::ChatMessage& message, const QString& myUserId);
// "you" for the user's own messages, a bot's name, the member's display name, else the id.
QString transcriptAuthor(const chat::ChatMessage& message, const QString& myUserId, const QString& youText,
                         const QHash<QString, QString>& memberNames);
// Messages oldest first: those not deleted, not system lines, with words or a file; those after
// `threshold`, else the last `limit`; "author: body" or "author: [file name]" a line.
QString chatTranscript(const QList<chat::ChatMessage>& messages, std::optional<qint64> threshold,
                       const std::function<QString(const chat::ChatMessage&)>& author, int limit = 30);
QString recentTranscript(const QList<chat::ChatMessage>& messages,
                         const std::function<QString(const chat::ChatMessage&)>& author);

QCoro::Task<AiText> aiDraft(std::shared_ptr<core::ApiClient> api, QString roomId, QString language,
                            std::optional<QString> messageId);
QCoro::Task<AiText> aiSummary(std::shared_ptr<core::ApiClient> api, QString roomId, QString language,
                              std::optional<QString> threadId);
QCoro::Task<AiText> aiTranslate(std::shared_ptr<core::ApiClient> api, QString roomId, QString messageId, QString to);

}  // namespace tarn::ai
