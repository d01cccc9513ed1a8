#pragma once
// The records of /api/v1/sms/ as they cross the REST interface: threads, messages, company lines,
// the media parts of an MMS, the send body and the pages. Replies are read strictly (a missing
// required key or a value of another kind throws DecodeError). SmsError is what every SMS write
// throws; its kind comes from the HTTP status first, then the server's "VELK-SMS-*" code.
// Threading: any.

#include "app/chat/model/chat_room.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"
#include "app/core/records/server_time.h"
#include "app/inbox/team/inbox_records.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>
#include <optional>

namespace tarn::inbox {

#define TARN_SMS_CONVERSATION(F)                                       \
  F(ServerTime, createdAt, "created_at")                               \
  F(std::optional<QString>, departmentId, "department_id")             \
  F(QString, id, "id")                                                 \
  F(std::optional<chat::RoomLastMessage>, lastMessage, "last_message") \
  F(ServerTime, lastMessageAt, "last_message_at")                      \
  F(QString, numberId, "number_id")                                    \
  F(QString, peer, "peer")                                             \
  F(InboxRoute, route, "route")                                        \
  F(QString, status, "status")                                         \
  F(qint64, unreadCount, "unread_count")                               \
  F(qint64, version, "version")
struct SmsConversation {
  TARN_RECORD(SmsConversation, TARN_SMS_CONVERSATION)
  TARN_RECORD_JSON(SmsConversation)
};

#define TARN_SMS_MESSAGE(F)                                 \
  F(QString, body, "body")                                  \
  F(QString, conversationId, "conversation_id")             \
  F(ServerTime, createdAt, "created_at")                    \
  F(std::optional<ServerTime>, deliveredAt, "delivered_at") \
  F(QString, direction, "direction")                        \
  F(std::optional<QString>, errorCode, "error_code")        \
  F(std::optional<ServerTime>, failedAt, "failed_at")       \
  F(QString, from, "from")                                  \
  F(QString, id, "id")                                      \
  F(QString, kind, "kind")                                  \
  F(qint64, mediaCount, "media_count")                      \
  F(QString, providerId, "provider_id")                     \
  F(qint64, segments, "segments")                           \
  F(std::optional<ServerTime>, sentAt, "sent_at")           \
  F(QString, status, "status")                              \
  F(QString, to, "to")                                      \
  F(qint64, version, "version")
struct SmsMessage {
  TARN_RECORD(SmsMessage, TARN_SMS_MESSAGE)
  TARN_RECORD_JSON(SmsMessage)
  // Any other direction counts as inbound where the client tests for "outbound".
  bool outbound() const { return direction == u"outbound"; }
  bool inbound() const { return direction == u"inbound"; }
  // sent_at when present, else created_at.
  const ServerTime& shownTime() const { return sentAt ? *sentAt : createdAt; }
};

#define TARN_SMS_NUMBER(F)                                 \
  F(ServerTime, createdAt, "created_at")                   \
  F(std::optional<QString>, departmentId, "department_id") \
  F(bool, enabled, "enabled")                              \
  F(QString, id, "id")                                     \
  F(std::optional<QString>, label, "label")                \
  F(QString, number, "number")                             \
  F(QString, providerId, "provider_id")                    \
  F(InboxRoute, route, "route")                            \
  F(ServerTime, updatedAt, "updated_at")                   \
  F(qint64, version, "version")
struct SmsNumber {
  TARN_RECORD(SmsNumber, TARN_SMS_NUMBER)
  TARN_RECORD_JSON(SmsNumber)
};

#define TARN_SMS_MEDIA_PART(F)                       \
  F(QString, contentType, "content_type")            \
  F(QString, id, "id")                               \
  F(std::optional<QString>, messageId, "message_id") \
  F(qint64, position, "position")                    \
  F(qint64, sizeBytes, "size_bytes")
struct SmsMediaPart {
  TARN_RECORD(SmsMediaPart, TARN_SMS_MEDIA_PART)
  TARN_RECORD_JSON(SmsMediaPart)
};

#define TARN_SMS_MEDIA_LIST(F) F(QList<SmsMediaPart>, items, "items")
struct SmsMediaList {
  TARN_RECORD(SmsMediaList, TARN_SMS_MEDIA_LIST)
  TARN_RECORD_JSON(SmsMediaList)
};

using SmsConversationPage = core::CursorPage<SmsConversation>;
using SmsMessagePage = core::CursorPage<SmsMessage>;
using SmsNumberPage = core::CursorPage<SmsNumber>;

// The body of a send: all four keys always written; media_urls null without media.
struct SmsSendRequest {
  QString body;
  QString from;
  QStringList mediaUrls;
  QString to;
  QJsonObject toJson() const;
};

enum class SmsSendProblem { forbidden, number, from, body, busy, generic };
QString memberName(SmsSendProblem p);
QString toString(SmsSendProblem p);  // "SmsSendProblem.<member>"

struct SmsError : std::exception {
  explicit SmsError(SmsSendProblem k) : kind(k) {}
  // 403 and 429 win over any code; then the "VELK-SMS-*" codes; else generic.
  static SmsError fromStatusAndCode(std::optional<int> status, const std::optional<QString>& code);
  SmsSendProblem kind;
  const char* what() const noexcept override { return "SmsError"; }
};

// The text key of a send failure ("app.sms.err.<member>").
QString smsErrorText(SmsSendProblem p);

inline constexpr qsizetype kSmsBodyLimit = 1600;
// Not blank once trimmed, and at most 1600 code points untrimmed.
bool smsBodyWithinLimit(const QString& text);
// The company line of a thread from its newest message: `from` of an outbound one, else `to`.
std::optional<QString> smsOwnLine(const QList<SmsMessage>& newestFirst);

}  // namespace tarn::inbox
