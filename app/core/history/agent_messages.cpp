/*
 * Fetches and marks messages through the shared REST group and turns a record into the text of a
 * list row. The three requests follow one path: compose builds the request, send starts it and the
 * reply is awaited; its JSON is then read, except when marking, where the body is ignored. The row
 * functions do no I/O and take their wording from the lookup function the caller passes in.
 */
#include "app/core/history/agent_messages.h"

#include "app/core/records/cursor_page.h"
#include "app/core/records/record_io.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonObject>

namespace tarn::recents {

TARN_RECORD_DEFINE(AgentMessage)

namespace {
core::ApiPath minePath() { return core::ApiPath(QStringLiteral("ai/messages/mine")); }
}  // namespace

QCoro::Task<QList<AgentMessage>> AiApi::listMine() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), minePath(), {{QStringLiteral("limit"), QStringLiteral("50")}}));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<AgentMessage>::fromJson(objectOf(reply)).items;
}

QCoro::Task<void> AiApi::markRead(QString id) const {
  QCoro::Task<platform::Response> sending = send(
      compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("ai/messages")).id(id).seg(QStringLiteral("read"))));
  co_await std::move(sending);
}

QCoro::Task<int> AiApi::unreadCount() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), minePath().seg(QStringLiteral("unread"))));
  const platform::Response reply = co_await std::move(sending);
  const QJsonValue unread = objectOf(reply).value(QStringLiteral("unread"));
  if (!unread.isDouble()) throw core::DecodeError("unread agent messages: \"unread\" is missing or not a number");
  co_return static_cast<int>(unread.toDouble());
}

QString formatLocalDateTime(const QDateTime& t) {
  const QDateTime local = t.toLocalTime();
  // The year goes through QString::number, so year 987 stays 987 without padding.
  return QString::number(local.date().year()) + local.toString(QStringLiteral("-MM-dd HH:mm"));
}

AgentMessageRowView agentMessageRowView(const AgentMessage& m, const AgentMessageText& text) {
  QString name = m.callerName.value_or(QString());
  // value_or above makes an absent name equal to an empty one, so both fall through to the number
  // and then to the unknown text.
  if (name.isEmpty()) name = m.callerNumber.value_or(QString());
  if (name.isEmpty()) name = text(QStringLiteral("app.agentmsg.unknown_caller"), {});
  AgentMessageRowView row;
  row.unread = m.unread();
  row.title = row.unread ? name + QStringLiteral("  \u2022") : name;
  QStringList lines{m.message};
  if (m.callbackNumber && !m.callbackNumber->isEmpty())
    lines.append(text(QStringLiteral("app.agentmsg.callback"), {{QStringLiteral("number"), *m.callbackNumber}}));
  lines.append(formatLocalDateTime(m.createdAt));
  row.subtitle = lines.join(QLatin1Char('\n'));
  return row;
}

}  // namespace tarn::recents
