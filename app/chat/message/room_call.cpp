#include "app/chat/message/room_call.h"

#include "app/chat/message/message_text.h"
#include "app/chat/public/chat_guards.h"
#include "app/core/records/record_io.h"

#include <QtCore/QStringList>

namespace tarn::chat {

CallBannerView callBannerView(const std::optional<ChatCall>& call, const QString& myUserId,
                              const std::optional<ChatRoomDetail>& detail, const QDateTime& now,
                              const QString& youText) {
  CallBannerView v;
  if (!call || call->endedAt) return v;
  v.shown = true;
  v.callId = call->id;
  v.video = call->video;
  v.duration = callDurationText(*call, now);
  QStringList names;
  for (const QString& user : call->participants) {
    if (!myUserId.isEmpty() && user == myUserId) {
      v.joined = true;
      names.append(youText);
      continue;
    }
    QString name = user;
    if (detail) {
      for (const ChatMember& m : detail->members)
        if (m.userId == user && !m.displayName.trimmed().isEmpty()) name = m.displayName.trimmed();
    }
    names.append(name);
  }
  v.count = int(names.size());
  v.names = names.join(QStringLiteral(", "));
  v.namesKey =
      names.isEmpty() ? QStringLiteral("app.chat_collab.call_nobody") : QStringLiteral("app.chat_collab.call_in_it");
  const bool starter = !myUserId.isEmpty() && call->startedBy == myUserId;
  QString role;
  if (detail) {
    role = detail->room.myRole;
    for (const ChatMember& m : detail->members)
      if (m.userId == myUserId) role = m.role;
  }
  const bool manager = detail && detail->room.kind == u"group" && (role == u"owner" || role == u"admin");
  v.canEnd = starter || manager;
  return v;
}

QCoro::Task<ChatCall> RoomCallsApi::act(QString callId, RoomCallAction action) const {
  const RoomCallsApi* self = this;
  const QString step = action == RoomCallAction::join    ? QStringLiteral("join")
                       : action == RoomCallAction::leave ? QStringLiteral("leave")
                                                         : QStringLiteral("end");
  QCoro::Task<ChatCall> guarded = guardChatCall<ChatCall>([self, callId, step]() -> QCoro::Task<ChatCall> {
    const core::ApiPath path = core::ApiPath(QStringLiteral("chat/calls")).id(callId).seg(step);
    platform::RequestOptions request = self->compose(QStringLiteral("POST"), path);
    QCoro::Task<platform::Response> sending = self->send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return ChatCall::fromJson(objectOf(reply));
  });
  co_return co_await std::move(guarded);
}

}  // namespace tarn::chat
