#pragma once
// The banner of a room's running call (how long it runs, who is in it, join or leave, end), and
// the call actions on the server:
//   act   POST chat/calls/{call}/join | leave | end   -> ChatCall
// Failures pass through chat's write guard (ChatError; the server's code, such as
// "VELK-CHAT-CALL-ENDED", is kept).

#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "app/core/http/api_client.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

struct CallBannerView {
  bool shown = false;
  QString callId;
  bool video = false;
  QString duration;  // callDurationText at now
  // "app.chat_collab.call_in_it" with {names} and {count}, or "app.chat_collab.call_nobody".
  QString namesKey;
  QString names;
  int count = 0;
  bool joined = false;  // Leave instead of Join
  bool canEnd = false;
  bool operator==(const CallBannerView&) const = default;
};

// `youText` names the current user among the participants; the others go by their member name
// (their user id when they are not a member). End is offered to the one who started the call,
// and in a group room to its owners and admins.
CallBannerView callBannerView(const std::optional<ChatCall>& call, const QString& myUserId,
                              const std::optional<ChatRoomDetail>& detail, const QDateTime& now,
                              const QString& youText);

enum class RoomCallAction { join, leave, end };

class RoomCallsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<ChatCall> act(QString callId, RoomCallAction action) const;
};

}  // namespace tarn::chat
