#pragma once
// What the room screen shows around its messages, each following one ChatRoomScreen (set as
// `screen` from QML, followed through each of its changes):
// - RoomCallBannerState: the room's running call (the room's active call, read from the
//   server and again on each "call" change of the room), redrawn every second while shown;
//   join, leave and end go to the server, and joining dials the call's number through the
//   phone. A failure becomes a `toast` with its text key.
// - RoomPresenceState: this user is announced as viewing the room when it opens and every 15 s
//   (and on each "presence" change); `viewers` names the others viewing it. `encrypted` says
//   the room is end-to-end encrypted (the notice at the top of its messages); `waiting` that it is
//   and this device does not hold the room's group yet (the line above the composer, naming
//   `waitingName`, the room's peer), until a welcome or commit gives it the room's keys.
// Threading: event loop only. Work still running when the object goes changes nothing.

#include "app/chat/message/room_call.h"
#include "app/chat/public/room_screen_part.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

class ChatRoomScreen;

class RoomCallBannerState : public RoomScreenPart {
  Q_OBJECT
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString callId READ callId NOTIFY changed)
  Q_PROPERTY(bool video READ video NOTIFY changed)
  Q_PROPERTY(QString duration READ duration NOTIFY changed)
  Q_PROPERTY(QString namesKey READ namesKey NOTIFY changed)
  Q_PROPERTY(QString names READ names NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool joined READ joined NOTIFY changed)
  Q_PROPERTY(bool canEnd READ canEnd NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // How the current user is named among the participants (the screen's text for "you").
  Q_PROPERTY(QString youText READ youText WRITE setYouText NOTIFY changed)

 public:
  explicit RoomCallBannerState(QObject* parent = nullptr);

  const CallBannerView& view() const { return view_; }
  bool shown() const { return view_.shown; }
  QString callId() const { return view_.callId; }
  bool video() const { return view_.video; }
  QString duration() const { return view_.duration; }
  QString namesKey() const { return view_.namesKey; }
  QString names() const { return view_.names; }
  int count() const { return view_.count; }
  bool joined() const { return view_.joined; }
  bool canEnd() const { return view_.canEnd; }
  bool busy() const { return busy_; }
  QString youText() const { return youText_; }
  void setYouText(const QString& text);

  // Joins the banner's call, or the call of a message's card ("": the banner's).
  Q_INVOKABLE void join(const QString& callId = {});
  Q_INVOKABLE void leave();
  Q_INVOKABLE void end();

 signals:
  void toast(const QString& key);

 protected:
  void followScreen() override;

 private:
  void recompute();
  QCoro::Task<void> load(QString callId);
  QCoro::Task<void> run(QString callId, RoomCallAction action);

  platform::Subscription feed_;
  platform::Timer tick_;  // the elapsed time, each second while the banner shows
  QString myUserId_;
  QString roomId_;
  QString loadedFor_;  // the active call id last read
  std::optional<ChatCall> call_;
  CallBannerView view_;
  bool busy_ = false;
  QString youText_ = QStringLiteral("you");
};

class RoomPresenceState : public RoomScreenPart {
  Q_OBJECT
  Q_PROPERTY(QStringList viewers READ viewers NOTIFY changed)
  Q_PROPERTY(bool encrypted READ encrypted NOTIFY changed)
  Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
  Q_PROPERTY(QString waitingName READ waitingName NOTIFY changed)
  // The line's text key: a room without a named peer (a group) is not given an empty name.
  Q_PROPERTY(QString waitingKey READ waitingKey NOTIFY changed)

 public:
  explicit RoomPresenceState(QObject* parent = nullptr);

  QStringList viewers() const { return viewers_; }
  bool encrypted() const { return encrypted_; }
  bool waiting() const { return waiting_; }
  QString waitingName() const { return waitingName_; }
  QString waitingKey() const {
    return waitingName_.isEmpty() ? QStringLiteral("app.chat_x.e2e_waiting_unnamed")
                                  : QStringLiteral("app.chat_x.e2e_waiting");
  }

 signals:

 protected:
  void followScreen() override;

 private:
  void announce();
  QCoro::Task<void> runAnnounce(QString roomId);

  platform::Subscription feed_;
  platform::Timer every_;  // this device's presence, said again while the room is open
  QString roomId_;
  QString myUserId_;
  QStringList viewerIds_;
  QStringList viewers_;
  bool encrypted_ = false;
  bool running_ = false;
  bool waiting_ = false;
  QString waitingName_;
};

}  // namespace tarn::chat
