#pragma once
// RoomCalling: the calls the room screen's header starts (room.calling in QML): a direct room's
// voice button dials the peer's extension, another room's offers its conference and the members
// with an extension (the call sheet's rows), the video button starts a room call, and a number
// picked in the sheet is dialled through the phone. Its toasts go out through the screen's.
// Threading: event loop only; work still running when the screen ends changes nothing.

#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::chat {

class ChatRoomScreen;

// Whom the call sheet of a group room offers: its conference, then the members with an extension.
struct CallTargetRow {
  QString key;   // "chat-call-conference", "chat-call-member-<user id>"
  QString kind;  // "conference" or "member"
  QString title;
  QString subtitle;
  QString number;
  bool operator==(const CallTargetRow&) const = default;
};

class RoomCalling : public QObject {
  Q_OBJECT
  // Nobody in the room can be called (the note under the header).
  Q_PROPERTY(bool unavailable READ unavailable NOTIFY changed)
  // The call sheet's rows (roles targetKey, targetKind, targetTitle, targetSubtitle, targetNumber).
  Q_PROPERTY(QObject* targets READ targetsObject CONSTANT)

 public:
  explicit RoomCalling(ChatRoomScreen& screen);
  ~RoomCalling() override;

  bool unavailable() const { return unavailable_; }
  QObject* targetsObject() { return targets_.get(); }
  const platform::KeyedListModel<CallTargetRow>& targets() const { return *targets_; }

  // The header's voice button: a direct room dials the peer's extension; another room offers
  // its conference and the members with an extension (targetsReady).
  Q_INVOKABLE void callMembers();
  // The video button: the server starts a room call, which is dialled (the room's call banner
  // follows it from the room's change).
  Q_INVOKABLE void startRoomCall(bool video);
  // A number picked in the call sheet: dialled through the phone.
  Q_INVOKABLE void dialNumber(const QString& number, bool video = false);

  // The screen left its room.
  void end();

 signals:
  void changed();
  void targetsReady();

 private:
  QCoro::Task<void> runCallMembers();
  QCoro::Task<void> runStartRoomCall(bool video);
  QCoro::Task<void> runDial(QString number, bool video);

  ChatRoomScreen& screen_;
  platform::Lifetime lifetime_;
  bool unavailable_ = false;
  std::unique_ptr<platform::KeyedListModel<CallTargetRow>> targets_;
};

}  // namespace tarn::chat
