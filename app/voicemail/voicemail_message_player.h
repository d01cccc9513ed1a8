#pragma once
// VoicemailMessagePlayer: the message being heard on the voicemail screen (state.player in QML):
// which one, whether it plays, where it is and how long it lasts, play and pause, scrub. A new
// message heard by someone who may manage the mailbox moves to "old"; a failure to play is told
// in the screen's toast.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace tarn::voicemail {

class VoicemailPlayback;
class VoicemailScreenState;

class VoicemailMessagePlayer : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the voicemail screen")
  Q_PROPERTY(QString playingId READ playingId NOTIFY changed)
  Q_PROPERTY(bool playing READ playing NOTIFY changed)
  Q_PROPERTY(double positionMs READ positionMs NOTIFY changed)
  Q_PROPERTY(double lengthMs READ lengthMs NOTIFY changed)

 public:
  explicit VoicemailMessagePlayer(VoicemailScreenState& screen);
  ~VoicemailMessagePlayer() override;

  QString playingId() const { return playingId_; }
  bool playing() const;
  double positionMs() const;
  double lengthMs() const;

  Q_INVOKABLE void togglePlay(const QString& messageId);
  Q_INVOKABLE void seek(const QString& messageId, double ms);

  // Stops what plays: any message, or only the given one (when it goes from the list).
  void stop();
  void stopIf(const QString& messageId);

  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  VoicemailPlayback& playback();

  VoicemailScreenState& screen_;
  QString playingId_;
  std::unique_ptr<VoicemailPlayback> playback_;
};

}  // namespace tarn::voicemail
