#pragma once
// The server's chat AI: a reply drafted for the composer (or as an answer to one message) and a
// message translated. Failures are ChatError (kind and code); "VELK-CHAT-AI-OFF" marks the
// account's chatAiOffProvider, which then hides the AI entries until the next sign-in.

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"
#include "app/platform/state/provider.h"

#include <QtCore/QLocale>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

#define TARN_AI_TEXT(F)                    \
  F(bool, aiGenerated, "ai_generated")     \
  F(qint64, messageCount, "message_count") \
  F(QString, model, "model")               \
  F(QString, text, "text")
struct AiText {
  TARN_RECORD(AiText, TARN_AI_TEXT)
  TARN_RECORD_JSON(AiText)
};

// The server said its chat AI is off; follows the account (a new API client starts it false).
extern const platform::StateProvider<bool> chatAiOffProvider;

// The language tag sent with an AI call: the locale's BCP 47 name ("de-AT").
QString chatLanguageTag(const QLocale& locale);

QCoro::Task<AiText> draftReply(std::shared_ptr<core::ApiClient> api, QString roomId, QString language,
                               std::optional<QString> messageId);
QCoro::Task<AiText> translateMessage(std::shared_ptr<core::ApiClient> api, QString roomId, QString messageId,
                                     QString language);

}  // namespace tarn::chat
