#pragma once
// The text key a failed chat call shows: an outdated server first, then the server's code
// (exact, case-sensitive), then the error's kind. withErrorDetail appends the server's own
// explanation, which is English, only to English texts.
#include "app/chat/model/chat_error.h"

#include <QtCore/QString>

namespace tarn::chat {

QString chatErrorKey(const ChatError& error);
// What failed to go: a picture or video, a file, a voice message or a place.
enum class FailedSendKind { photo, file, voice, location };
// A failed send: chatErrorKey, except that a refused file or a plain failure without a known
// code says what was being sent.
QString mediaFailureKey(const ChatError& error, FailedSendKind kind);
// A failed chat action: the action codes first, then chatErrorKey.
QString chatActionErrorKey(const ChatError& error);
// The room's short notice after a failed action: busy, forbidden, else a plain failure.
QString roomErrorKey(const ChatError& error);
// `english`: the texts' language tag is "en", "en-…" or "en_…" (isEnglishLocaleTag).
QString withErrorDetail(const QString& text, const ChatError& error, bool english, bool parenthesised = false);
bool isEnglishLocaleTag(const QString& tag);

// The room's send-error line after a failed photo, file, voice message or place: its kind, the
// text key (mediaFailureKey) and what follows the looked-up text, the server's detail in
// parentheses for English texts.
struct SendErrorLine {
  ChatErrorKind kind = ChatErrorKind::generic;
  QString key;
  QString detail;
  bool operator==(const SendErrorLine&) const = default;
};
SendErrorLine sendErrorLine(const ChatError& error, FailedSendKind kind, const QString& localeTag);

}  // namespace tarn::chat
