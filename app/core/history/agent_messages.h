#pragma once
// Messages the server's AI agents took for the user on calls (/api/v1/ai/messages/mine): the
// record, the first page of the user's messages, marking one read, the unread count, and what a
// row of the list shows. Failures of the HTTP client reach the caller unchanged.
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::recents {

#define TARN_AGENT_MESSAGE(F)                                    \
  F(std::optional<QString>, agentId, "agent_id")                 \
  F(QString, callId, "call_id")                                  \
  F(std::optional<QString>, callbackNumber, "callback_number")   \
  F(std::optional<QString>, callerName, "caller_name")           \
  F(std::optional<QString>, callerNumber, "caller_number")       \
  F(QDateTime, createdAt, "created_at")                          \
  F(std::optional<QString>, extensionId, "extension_id")         \
  F(std::optional<QString>, extensionNumber, "extension_number") \
  F(std::optional<QString>, forWhom, "for_whom")                 \
  F(QString, id, "id")                                           \
  F(QString, message, "message")                                 \
  F(std::optional<QDateTime>, readAt, "read_at")
struct AgentMessage {
  TARN_RECORD(AgentMessage, TARN_AGENT_MESSAGE)
  TARN_RECORD_JSON(AgentMessage)
  bool unread() const { return !readAt; }
};

class AiApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // The first page (at most 50), in the server's order; one item that does not read fails it.
  QCoro::Task<QList<AgentMessage>> listMine() const;
  QCoro::Task<void> markRead(QString id) const;
  // GET .../mine/unread -> {unread}.
  QCoro::Task<int> unreadCount() const;
};

// Local time as "2025-03-09 07:05" (24-hour clock, the year as it is).
QString formatLocalDateTime(const QDateTime& t);

// A row of the list: the caller's name (or number, or the unknown text) with a bullet while
// unread; the message, the call-back line and the time, one per line.
struct AgentMessageRowView {
  QString title;
  QString subtitle;
  bool unread = false;
  bool operator==(const AgentMessageRowView&) const = default;
};
using AgentMessageText = std::function<QString(const QString& key, const QVariantMap& args)>;
AgentMessageRowView agentMessageRowView(const AgentMessage& m, const AgentMessageText& text);

}  // namespace tarn::recents
