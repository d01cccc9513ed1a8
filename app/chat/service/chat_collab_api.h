#pragma once
// ChatCollabApi: the chat REST group for what is made together in a room (polls, tasks,
// reminders, live places, scheduled messages) and the personal lists (cursor pages {items,
// next_cursor}). Conventions: chat_rest_group.h.
//   createPoll     POST   rooms/{room}/polls            PollCreateRequest   -> ChatMessage
//   startLiveLocation  POST rooms/{room}/live-location  {duration_s, lat, lon, accuracy_m} -> ChatMessage
//   sendLivePosition   POST live-location/{session}/position {lat, lon, accuracy_m} -> LiveLocationShare
//   stopLiveLocation   DELETE live-location/{session}                           -> LiveLocationShare
//   votePoll       PUT    rooms/{room}/polls/{poll}/vote If-Match "*" {options} -> ChatPoll
//   closePoll      POST   rooms/{room}/polls/{poll}/close                   -> ChatPoll
//   createTask     POST   {m}/tasks                     TaskCreateRequest   -> ChatTask
//   remindMessage  POST   {m}/reminders                 ReminderRequest     -> Reminder
//   scheduleMessage POST  chat/scheduled {body, mention_ids, parent_id, room_id, send_at} -> ScheduledMessage
//   listPage       GET    chat/{starred|mentions|threads|reminders|scheduled}?limit&room_id&cursor
//   updateScheduled PATCH chat/scheduled/{id} If-Match version tag {body, send_at} -> ScheduledMessage
//   deleteScheduled DELETE chat/scheduled/{id} If-Match version tag; deleteReminder DELETE
//                  chat/reminders/{id} If-Match "*"                          (replies not read)

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_time.h"
#include "app/chat/model/collab_records.h"
#include "app/chat/public/collab_replies.h"
#include "app/chat/service/chat_rest_group.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

class ChatCollabApi : public ChatRestGroup {
 public:
  using ChatRestGroup::ChatRestGroup;

  QCoro::Task<ChatMessage> createPoll(QString roomId, PollCreateRequest request) const;
  QCoro::Task<ChatMessage> startLiveLocation(QString roomId, QJsonObject body) const;
  QCoro::Task<LiveLocationShare> sendLivePosition(QString sessionId, QJsonObject body) const;
  QCoro::Task<LiveLocationShare> stopLiveLocation(QString sessionId) const;
  QCoro::Task<ChatPoll> votePoll(QString roomId, QString pollId, QList<qint64> options) const;
  QCoro::Task<ChatPoll> closePoll(QString roomId, QString pollId) const;
  QCoro::Task<ChatTask> createTask(QString roomId, QString messageId, TaskCreateRequest request) const;
  QCoro::Task<Reminder> remindMessage(QString roomId, QString messageId, ReminderRequest request) const;
  QCoro::Task<ScheduledMessage> scheduleMessage(QJsonObject request) const;
  struct RawPage {
    QJsonArray items;
    std::optional<QString> nextCursor;
  };
  QCoro::Task<RawPage> listPage(QString list, std::optional<QString> cursor, int limit,
                                std::optional<QString> roomId = std::nullopt) const;
  QCoro::Task<ScheduledMessage> updateScheduled(QString id, std::optional<QString> body, ChatTime sendAt,
                                                qint64 version) const;
  QCoro::Task<void> deleteScheduled(QString id, qint64 version) const;
  QCoro::Task<void> deleteReminder(QString id) const;
};

}  // namespace tarn::chat
