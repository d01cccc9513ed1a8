#pragma once
// Hold to record a voice message. A long press on the microphone starts recording (`holding`);
// sliding 80 px up locks it (`locked`: the recording bar's send and cancel end it, lifting the
// finger does nothing); sliding 80 px towards the leading edge arms cancelling, and sliding back
// disarms it. Lifting the finger sends, or discards when cancelling is armed. A plain tap only
// says how (a toast), except with a screen reader, where it starts a locked recording, as the
// keyboard and the accessibility action always do. A recording ends by itself on the first tick
// (every 250 ms) at or after 600 s. Recording, sending and the shortest length are the room
// screen's (`screen`, a ChatRoomScreen).
// Threading: event loop only.

#include "app/platform/state/view_model.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>

namespace tarn::chat {
class ChatRoomScreen;
}  // namespace tarn::chat

namespace tarn::chat::media {

enum class VoiceRecState { idle, holding, locked };
enum class VoiceGesture { hold, lock, cancel };

struct VoiceDragStep {
  VoiceRecState state;
  VoiceGesture gesture;
  bool operator==(const VoiceDragStep&) const = default;
};
// Where a drag of (dx, dy) from the press leaves a held recording (only `holding` moves); up
// goes first, so a diagonal drag up and sideways locks.
VoiceDragStep voiceDragStep(VoiceRecState state, double dx, double dy, bool rightToLeft);
inline constexpr qint64 kVoiceLongestMs = 600'000;
inline bool voiceTimeIsUp(qint64 elapsedMs) { return elapsedMs >= kVoiceLongestMs; }

class VoiceHoldState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* screen READ screen WRITE setScreen NOTIFY changed)
  // "idle", "holding" or "locked".
  Q_PROPERTY(QString state READ stateName NOTIFY changed)
  Q_PROPERTY(bool holding READ holding NOTIFY changed)
  Q_PROPERTY(bool cancelArmed READ cancelArmed NOTIFY changed)
  // A screen reader runs: taps start locked recordings and no hint is given.
  Q_PROPERTY(bool screenReader READ screenReader CONSTANT)

 public:
  explicit VoiceHoldState(QObject* parent = nullptr);
  ~VoiceHoldState() override;

  QObject* screen() const;
  void setScreen(QObject* screen);
  VoiceRecState state() const { return state_; }
  QString stateName() const;
  bool holding() const { return state_ == VoiceRecState::holding; }
  bool cancelArmed() const { return gesture_ == VoiceGesture::cancel; }
  bool screenReader() const;

  Q_INVOKABLE void pressStart();
  Q_INVOKABLE void drag(double dx, double dy, bool rightToLeft);
  Q_INVOKABLE void release();
  // The press was taken away (by the window or the system): the recording is discarded.
  Q_INVOKABLE void pressCancel();
  Q_INVOKABLE void startLocked();
  Q_INVOKABLE void tap();
  // The tick's check, also run by the timer.
  void tick();

 signals:
  void changed();
  void toast(const QString& key);

 private:
  bool start();
  void finish();
  void cancel();
  void toIdle();
  void followScreen();

  QPointer<ChatRoomScreen> screen_;
  QMetaObject::Connection screenChanges_;
  VoiceRecState state_ = VoiceRecState::idle;
  VoiceGesture gesture_ = VoiceGesture::hold;
  QTimer ticks_;
};

}  // namespace tarn::chat::media
