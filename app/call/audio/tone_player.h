#pragma once
// One audio player for synthesised tones: a GStreamer pipeline from the tone's samples to an
// output device, made afresh for each play. A later play or stop supersedes an earlier one
// (the generation counter): the end of an older tone never stops a newer one.
// Threading: event loop only; the pipeline's bus messages are posted back to it.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>

typedef struct _GstElement GstElement;

namespace tarn::call {

class TonePlayer : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
  Q_PROPERTY(QString asset READ asset NOTIFY playingChanged)

 public:
  // outputDevice: the output device id at each play ("" for the system default).
  explicit TonePlayer(QString playerId, std::function<QString()> outputDevice = {}, QObject* parent = nullptr);
  ~TonePlayer() override;

  // Plays the asset once or until stopped. Failures (unknown asset, no output) are logged and
  // leave the player stopped; they never reach the caller.
  void play(const QString& assetPath, bool loop);
  void stop();

  bool isPlaying() const { return pipeline_ != nullptr; }
  QString asset() const { return pipeline_ ? asset_ : QString(); }
  bool looping() const { return loop_; }
  quint64 generation() const { return generation_; }
  const QString& playerId() const { return playerId_; }

 signals:
  void playingChanged();

 private:
  void teardown();
  void finished(quint64 generation);

  QString playerId_;
  std::function<QString()> outputDevice_;
  GstElement* pipeline_ = nullptr;
  QString asset_;
  bool loop_ = false;
  quint64 generation_ = 0;
};

// The element that plays to an output device id (the system's default sink when the id is
// empty or no device has it).
GstElement* makeAudioOutputElement(const QString& deviceId);

}  // namespace tarn::call
