#pragma once
// RoomVoicePlayback: the room's voice messages as they play (room.playback in QML): the one the
// player holds, whether it is paused, how far it has played and at which speed. A message that
// played to its end goes on with the room's next one; one played is marked heard on the screen.
// Threading: event loop only; work still running when the screen ends changes nothing.

#include "app/platform/async/alive.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::chat {

class ChatRoomScreen;
class VoicePlayer;

class RoomVoicePlayback : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString playingId READ playingId NOTIFY changed)
  // The voice message held by the player: paused, how far it has played (0…1; 0 while its
  // length is not known), and the player's speed (1, 1.5 or 2) with its label ("1.5×").
  Q_PROPERTY(bool paused READ paused NOTIFY changed)
  Q_PROPERTY(double fraction READ fraction NOTIFY positionChanged)
  // Its position as "m:ss" once it is past the start ("" before).
  Q_PROPERTY(QString position READ position NOTIFY positionChanged)
  Q_PROPERTY(double speed READ speed NOTIFY changed)
  Q_PROPERTY(QString speedLabel READ speedLabel NOTIFY changed)

 public:
  explicit RoomVoicePlayback(ChatRoomScreen& screen);
  ~RoomVoicePlayback() override;

  QString playingId() const;
  bool paused() const;
  double fraction() const;
  QString position() const;
  double speed() const;
  QString speedLabel() const;

  // The bubble's play button: the held message pauses or resumes; another one plays from its
  // start.
  Q_INVOKABLE void toggle(const QString& id);
  // The bubble's slider: the held message moves to that share of its length; on another
  // message it starts that one instead.
  Q_INVOKABLE void seek(const QString& id, double fraction);
  Q_INVOKABLE void cycleSpeed();

  // The voice messages played here or in earlier openings: their rows show them heard.
  const QStringList& heard() const { return heard_; }
  // Reads the ones kept on this computer (played meanwhile stays heard).
  QCoro::Task<void> loadHeard();

 signals:
  void changed();
  void positionChanged();

 private:
  QCoro::Task<void> runPlay(QString id, QString attachmentId);
  QCoro::Task<void> markHeard(QString id);

  ChatRoomScreen& screen_;
  platform::Lifetime lifetime_;
  std::unique_ptr<VoicePlayer> player_;
  // While a voice message plays: its position for the slider.
  QTimer tick_;
  QStringList heard_;
};

}  // namespace tarn::chat
