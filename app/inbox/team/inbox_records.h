#pragma once
// The records of the team inbox as they cross the REST interface: conversations with their
// route, messages with their attachment, saved replies, media capabilities, typing, provider
// templates, their pages, and the request bodies. Replies are read strictly (a missing required
// key or a value of another kind rejects the whole reply with DecodeError); times keep the
// server's text, so paging cursors go back to the microsecond. Integers are range-checked.
// Threading: any.

#include "app/chat/model/chat_room.h"
#include "app/core/records/record.h"
#include "app/core/records/server_time.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>
#include <optional>

namespace tarn::inbox {

using core::records::ServerTime;

#define TARN_INBOX_ROUTE(F) \
  F(QString, kind, "kind")  \
  F(std::optional<QString>, targetId, "target_id")
struct InboxRoute {
  TARN_RECORD(InboxRoute, TARN_INBOX_ROUTE)
  TARN_RECORD_JSON(InboxRoute)
};

#define TARN_INBOX_CONVERSATION(F)                                     \
  F(std::optional<QString>, aiHandoverReason, "ai_handover_reason")    \
  F(QString, aiState, "ai_state")                                      \
  F(std::optional<ServerTime>, archivedAt, "archived_at")              \
  F(std::optional<ServerTime>, assignedAt, "assigned_at")              \
  F(std::optional<QString>, assigneeUserId, "assignee_user_id")        \
  F(QString, channelId, "channel_id")                                  \
  F(QString, channelKind, "channel_kind")                              \
  F(std::optional<QString>, contactHandle, "contact_handle")           \
  F(QString, contactName, "contact_name")                              \
  F(ServerTime, createdAt, "created_at")                               \
  F(std::optional<QString>, departmentId, "department_id")             \
  F(std::optional<ServerTime>, firstResponseAt, "first_response_at")   \
  F(QString, id, "id")                                                 \
  F(std::optional<chat::RoomLastMessage>, lastMessage, "last_message") \
  F(ServerTime, lastMessageAt, "last_message_at")                      \
  F(std::optional<ServerTime>, offeredAt, "offered_at")                \
  F(InboxRoute, route, "route")                                        \
  F(QString, status, "status")                                         \
  F(qint64, unreadCount, "unread_count")                               \
  F(qint64, version, "version")
struct InboxConversation {
  TARN_RECORD(InboxConversation, TARN_INBOX_CONVERSATION)
  TARN_RECORD_JSON(InboxConversation)
  // contact_name when not empty, else the handle, else "".
  QString title() const;
};

#define TARN_INBOX_ATTACHMENT(F)                         \
  F(std::optional<QString>, contentType, "content_type") \
  F(std::optional<QString>, fileName, "file_name")       \
  F(QString, kind, "kind")                               \
  F(std::optional<qint64>, sizeBytes, "size_bytes")
struct InboxAttachment {
  TARN_RECORD(InboxAttachment, TARN_INBOX_ATTACHMENT)
  TARN_RECORD_JSON(InboxAttachment)
};

#define TARN_INBOX_MESSAGE(F)                                 \
  F(std::optional<InboxAttachment>, attachment, "attachment") \
  F(QString, body, "body")                                    \
  F(QString, conversationId, "conversation_id")               \
  F(ServerTime, createdAt, "created_at")                      \
  F(QString, direction, "direction")                          \
  F(std::optional<QString>, errorCode, "error_code")          \
  F(QString, id, "id")                                        \
  F(std::optional<qint64>, parts, "parts")                    \
  F(std::optional<ServerTime>, retryAt, "retry_at")           \
  F(std::optional<QString>, senderUserId, "sender_user_id")   \
  F(std::optional<ServerTime>, sentAt, "sent_at")             \
  F(QString, status, "status")
struct InboxMessage {
  TARN_RECORD(InboxMessage, TARN_INBOX_MESSAGE)
  TARN_RECORD_JSON(InboxMessage)
  bool outbound() const { return direction == u"outbound"; }
};

#define TARN_QUICK_REPLY(F)                              \
  F(QString, body, "body")                               \
  F(std::optional<QString>, channelKind, "channel_kind") \
  F(ServerTime, createdAt, "created_at")                 \
  F(std::optional<QString>, createdBy, "created_by")     \
  F(QString, id, "id")                                   \
  F(QString, kind, "kind")                               \
  F(std::optional<QString>, shortcut, "shortcut")        \
  F(QString, title, "title")                             \
  F(ServerTime, updatedAt, "updated_at")                 \
  F(qint64, version, "version")
struct QuickReply {
  TARN_RECORD(QuickReply, TARN_QUICK_REPLY)
  TARN_RECORD_JSON(QuickReply)
};

#define TARN_INBOX_MEDIA_CAPS(F)          \
  F(QString, channelKind, "channel_kind") \
  F(bool, linkFallback, "link_fallback")  \
  F(QList<QString>, mediaKinds, "media_kinds")
struct InboxMediaCapabilities {
  TARN_RECORD(InboxMediaCapabilities, TARN_INBOX_MEDIA_CAPS)
  TARN_RECORD_JSON(InboxMediaCapabilities)
};

#define TARN_INBOX_TYPING(F) F(bool, visitorTyping, "visitor_typing")
struct InboxTyping {
  TARN_RECORD(InboxTyping, TARN_INBOX_TYPING)
  TARN_RECORD_JSON(InboxTyping)
};

#define TARN_MESSAGE_TEMPLATE(F)                                       \
  F(std::optional<QString>, body, "body")                              \
  F(QList<qint64>, buttonParameterIndexes, "button_parameter_indexes") \
  F(QString, category, "category")                                     \
  F(std::optional<QString>, headerFormat, "header_format")             \
  F(bool, headerParameter, "header_parameter")                         \
  F(std::optional<QString>, headerText, "header_text")                 \
  F(QString, language, "language")                                     \
  F(QString, name, "name")                                             \
  F(qint64, parameterCount, "parameter_count")                         \
  F(bool, sendable, "sendable")                                        \
  F(QString, status, "status")
struct MessageTemplate {
  TARN_RECORD(MessageTemplate, TARN_MESSAGE_TEMPLATE)
  TARN_RECORD_JSON(MessageTemplate)
  // header_parameter with an IMAGE, VIDEO or DOCUMENT header.
  bool needsFile() const;
};

#define TARN_INBOX_CONVERSATION_PAGE(F)       \
  F(QList<InboxConversation>, items, "items") \
  F(QList<QString>, reconnectChannels, "reconnect_channels")
struct InboxConversationPage {
  TARN_RECORD(InboxConversationPage, TARN_INBOX_CONVERSATION_PAGE)
  TARN_RECORD_JSON(InboxConversationPage)
};

#define TARN_INBOX_MESSAGE_PAGE(F) F(QList<InboxMessage>, items, "items")
struct InboxMessagePage {
  TARN_RECORD(InboxMessagePage, TARN_INBOX_MESSAGE_PAGE)
  TARN_RECORD_JSON(InboxMessagePage)
};

#define TARN_QUICK_REPLY_LIST(F) F(QList<QuickReply>, items, "items")
struct QuickReplyList {
  TARN_RECORD(QuickReplyList, TARN_QUICK_REPLY_LIST)
  TARN_RECORD_JSON(QuickReplyList)
};

#define TARN_MESSAGE_TEMPLATE_LIST(F) F(QList<MessageTemplate>, items, "items")
struct MessageTemplateList {
  TARN_RECORD(MessageTemplateList, TARN_MESSAGE_TEMPLATE_LIST)
  TARN_RECORD_JSON(MessageTemplateList)
};

// Request bodies: every key written, in alphabetical order, unset ones as null.
struct TemplateButtonParameter {
  qint64 index = 0;
  QString value;
  bool operator==(const TemplateButtonParameter&) const = default;
};

struct TemplateHeaderFile {
  QString fileName;
  QByteArray bytes;  // written as standard base64; content_type always null
  bool operator==(const TemplateHeaderFile&) const = default;
};

struct TemplateSendRequest {
  QList<TemplateButtonParameter> buttonParameters;
  std::optional<QString> headerDocument;
  std::optional<TemplateHeaderFile> headerFile;
  std::optional<QString> headerImage;
  std::optional<QString> headerText;
  std::optional<QString> headerVideo;
  QString language;
  QString name;
  QStringList parameters;
  QJsonObject toJson() const;
  bool operator==(const TemplateSendRequest&) const = default;
};

// A text send has template null; a template send has body null.
struct InboxSendRequest {
  std::optional<QString> body;
  std::optional<TemplateSendRequest> templ;
  QJsonObject toJson() const;
};

QJsonObject assignRequest(const QString& userId);
QJsonObject transferRequest(const InboxRoute& route);

// The failure of an inbox action the user started.
enum class InboxProblem { conflict, forbidden, busy, file, notRetryable, noLine, generic };
QString memberName(InboxProblem p);
// The banner text key of a problem.
QString problemTextKey(InboxProblem p);

struct InboxException : std::exception {
  explicit InboxException(InboxProblem p) : problem(p) {}
  InboxProblem problem;
  const char* what() const noexcept override { return "InboxException"; }
};
// The problem a screen shows for a failed call: the inbox's own reason, else the generic one.
InboxProblem problemOf(const std::exception_ptr& error);

// The reply of the delivery call.
struct DeliveryCallResult {
  bool masked = false;
  std::optional<QString> pin;
  static DeliveryCallResult fromJson(const QJsonObject& o);
  bool operator==(const DeliveryCallResult&) const = default;
};

// The text form of a paging cursor: the time in UTC with "Z", milliseconds always and the
// server's microseconds when it sent them.
QString cursorTime(const ServerTime& t);

// Length in Unicode code points (a character outside the basic plane counts once).
qsizetype codePointCount(const QString& text);

}  // namespace tarn::inbox
