#include "app/chat/room/room_collab.h"

#include <QtCore/QHash>

namespace tarn::chat {

QDateTime tomorrowMorning(const QDateTime& now) {
  return QDateTime(now.toLocalTime().date().addDays(1), QTime(9, 0));
}

QDateTime nextMondayMorning(const QDateTime& now) {
  const QDate today = now.toLocalTime().date();
  int days = (8 - today.dayOfWeek()) % 7;
  if (days == 0) days = 7;
  return QDateTime(today.addDays(days), QTime(9, 0));
}

QList<LaterPreset> sendLaterPresets(const QDateTime& now) {
  return {{QStringLiteral("app.chat_collab.later_1h"), QStringLiteral("chat-later-later_1h"), now.addSecs(3600)},
          {QStringLiteral("app.chat_collab.later_tomorrow"), QStringLiteral("chat-later-later_tomorrow"),
           tomorrowMorning(now)},
          {QStringLiteral("app.chat_collab.later_monday"), QStringLiteral("chat-later-later_monday"),
           nextMondayMorning(now)}};
}

PollDraft pollDraftOf(const QString& question, const QStringList& options) {
  PollDraft d;
  d.question = question.trimmed();
  for (const QString& o : options)
    if (!o.trimmed().isEmpty()) d.options.append(o.trimmed());
  if (d.question.isEmpty())
    d.problemKey = QStringLiteral("app.chat_collab.poll_need_question");
  else if (d.options.size() < 2)
    d.problemKey = QStringLiteral("app.chat_collab.poll_need_options");
  else if (d.options.size() > kMaxPollOptions)
    d.problemKey = QStringLiteral("app.chat_collab.poll_too_many");
  else if (d.options.removeDuplicates() > 0)
    d.problemKey = QStringLiteral("app.chat_collab.poll_repeated");
  return d;
}

QString chatActionErrorKey(const ChatError& error) {
  static const QHash<QString, QString> byCode{
      {QStringLiteral("VELK-CHAT-AI-OFF"), QStringLiteral("app.chat_collab.err_ai_off")},
      {QStringLiteral("VELK-CHAT-MENTION-ALL-FORBIDDEN"), QStringLiteral("app.chat_collab.err_mention_all")},
      {QStringLiteral("VELK-CHAT-URGENT-FORBIDDEN"), QStringLiteral("app.chat_collab.err_urgent")},
      {QStringLiteral("VELK-CHAT-CALL-NO-BRIDGE"), QStringLiteral("app.chat_collab.err_call_no_bridge")},
      {QStringLiteral("VELK-CHAT-CALL-NO-EXTENSION"), QStringLiteral("app.chat_collab.err_call_no_extension")},
      {QStringLiteral("VELK-CHAT-CALL-ENDED"), QStringLiteral("app.chat_collab.err_call_ended")},
      {QStringLiteral("VELK-CHAT-FORWARD-INVALID"), QStringLiteral("app.chat_collab.err_forward")},
      {QStringLiteral("VELK-CHAT-POLL-CLOSED"), QStringLiteral("app.chat_collab.err_poll_closed")},
      {QStringLiteral("VELK-CHAT-POLL-INVALID"), QStringLiteral("app.chat_collab.err_poll_invalid")},
      {QStringLiteral("VELK-CHAT-SCHEDULE-INVALID"), QStringLiteral("app.chat_collab.err_schedule")},
      {QStringLiteral("VELK-CHAT-REMINDER-INVALID"), QStringLiteral("app.chat_collab.err_reminder")},
      {QStringLiteral("VELK-CHAT-TASK-FAILED"), QStringLiteral("app.chat_collab.err_task_failed")},
      {QStringLiteral("VELK-CHAT-TASK-UNAVAILABLE"), QStringLiteral("app.chat_collab.err_task_unavailable")},
      {QStringLiteral("VELK-CHAT-SETTINGS-INVALID"), QStringLiteral("app.chat_collab.err_settings")},
      {QStringLiteral("VELK-CHAT-ANNOUNCEMENT-READ-ONLY"), QStringLiteral("app.chat_rich.not_allowed")},
  };
  if (error.code)
    if (const auto it = byCode.constFind(*error.code); it != byCode.constEnd()) return *it;
  switch (error.kind) {
    case ChatErrorKind::busy:
      return QStringLiteral("app.chat.err.busy");
    case ChatErrorKind::forbidden:
      return QStringLiteral("app.chat.err.forbidden");
    default:
      return QStringLiteral("app.chat.err.generic");
  }
}

}  // namespace tarn::chat
