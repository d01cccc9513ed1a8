// The room's AI assists in the chat room's part slot, and their texts.
#include "app/registry/feature_registry.h"

// Ties the name "room-ai" to the QML part that draws the assists and supplies their English texts,
// so a room shows this part only under that exact name.
TARN_FEATURE(ai_room) {
  r.addSheet(QStringLiteral("room-ai"), QStringLiteral("qrc:/Tarn/Ai/RoomAiPart.qml"));
  // The keys span three prefixes and must match their lookups letter for letter, including the
  // hyphen in "app.chat.action.ai-draft". That key and "app.chat_collab.ai_draft" carry the same
  // words, so a change of wording belongs in both.
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{
        {QStringLiteral("app.chat_collab.ai_draft"), QStringLiteral("Draft a reply with AI")},
        {QStringLiteral("app.chat_collab.ai_use_draft"), QStringLiteral("Use this draft")},
        {QStringLiteral("app.chat_collab.ai_summary_unread"), QStringLiteral("Summary of the conversation")},
        {QStringLiteral("app.chat_collab.ai_summary_thread"), QStringLiteral("Thread summary")},
        {QStringLiteral("app.chat_collab.ai_translation"), QStringLiteral("Translation")},
        {QStringLiteral("app.chat_collab.ai_summary"), QStringLiteral("Summarise with AI")},
        {QStringLiteral("app.chat.action.translate"), QStringLiteral("Translate")},
        {QStringLiteral("app.chat.action.ai-draft"), QStringLiteral("Draft a reply with AI")},
        {QStringLiteral("app.ondevice_ai.replies_title"), QStringLiteral("Suggested replies")},
        {QStringLiteral("app.ondevice_ai.replies"), QStringLiteral("Suggest replies on this computer")},
        {QStringLiteral("app.ondevice_ai.notice"),
         QStringLiteral("Written on this device. Check a suggestion before you send it.")},
    };
  });
}
