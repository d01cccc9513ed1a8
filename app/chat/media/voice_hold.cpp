/*
 * Runs the press, lock and cancel gesture of a voice message as a small state machine in front of
 * the room screen's recorder. start() enters holding, drag() feeds pointer offsets to the pure
 * voiceDragStep, and release, the tick or the screen's voiceChanged signal lead back to idle.
 * finish() and cancel() go idle before they call the screen, so a voiceChanged arriving during
 * those calls finds nothing left to do.
 */
#include "app/chat/media/voice_hold.h"

#include "app/chat/room/chat_room_screen.h"

#include <QtGui/QAccessible>

namespace tarn::chat::media {
namespace {

constexpr double kLockPx = 80;
constexpr double kCancelPx = 80;

}  // namespace

// Up is a negative dy. Left to right, (-90, -85) locks because the vertical test runs first, while
// (-90, -10) gives towardsStart 90 and arms cancelling. Right to left, the same (-90, -10) gives
// -90 and stays a plain hold.
VoiceDragStep voiceDragStep(VoiceRecState state, double dx, double dy, bool rightToLeft) {
  if (state != VoiceRecState::holding) return {state, VoiceGesture::hold};
  if (dy <= -kLockPx) return {VoiceRecState::locked, VoiceGesture::hold};
  const double towardsStart = rightToLeft ? dx : -dx;
  return {VoiceRecState::holding, towardsStart >= kCancelPx ? VoiceGesture::cancel : VoiceGesture::hold};
}

VoiceHoldState::VoiceHoldState(QObject* parent) : ViewModel(parent) {
  ticks_.setInterval(250);
  connect(&ticks_, &QTimer::timeout, this, &VoiceHoldState::tick);
}

VoiceHoldState::~VoiceHoldState() = default;

QObject* VoiceHoldState::screen() const { return screen_.data(); }

void VoiceHoldState::setScreen(QObject* screen) {
  // An object of another type casts to null and so clears the screen.
  auto* s = qobject_cast<ChatRoomScreen*>(screen);
  if (s == screen_) return;
  // Without this, the previous screen's uploads would go on calling followScreen.
  disconnect(screenChanges_);
  screen_ = s;
  if (s) screenChanges_ = connect(s->uploads(), &RoomUploads::voiceChanged, this, &VoiceHoldState::followScreen);
  emit changed();
}

QString VoiceHoldState::stateName() const {
  switch (state_) {
    case VoiceRecState::holding:
      return QStringLiteral("holding");
    case VoiceRecState::locked:
      return QStringLiteral("locked");
    case VoiceRecState::idle:
      break;
  }
  return QStringLiteral("idle");
}

bool VoiceHoldState::screenReader() const { return QAccessible::isActive(); }

bool VoiceHoldState::start() {
  if (state_ != VoiceRecState::idle || !screen_ || screen_->uploads()->recordingVoice()) return false;
  // Held before the recording shows, so that the composer under the finger stays (hiding it
  // would take the press away).
  state_ = VoiceRecState::holding;
  gesture_ = VoiceGesture::hold;
  emit changed();
  // The screen refuses (encrypted room, no microphone) with its own notice.
  screen_->uploads()->startVoice();
  // startVoice() gives no result here, so the recorder is asked whether it really runs; a refusal
  // undoes the holding state set above.
  if (!screen_->uploads()->recordingVoice()) {
    toIdle();
    return false;
  }
  ticks_.start();
  return true;
}

void VoiceHoldState::pressStart() { start(); }

void VoiceHoldState::startLocked() {
  if (!start()) return;
  state_ = VoiceRecState::locked;
  emit changed();
}

void VoiceHoldState::tap() {
  if (screenReader()) {
    startLocked();
    return;
  }
  emit toast(QStringLiteral("app.chat_x.voice_hold"));
}

void VoiceHoldState::drag(double dx, double dy, bool rightToLeft) {
  if (state_ != VoiceRecState::holding) return;
  const VoiceDragStep step = voiceDragStep(state_, dx, dy, rightToLeft);
  // Pointer moves that cross no threshold emit nothing. Sliding back below 80 px does count as a
  // change, since the gesture returns to hold.
  if (step.state == state_ && step.gesture == gesture_) return;
  state_ = step.state;
  gesture_ = step.gesture;
  emit changed();
}

void VoiceHoldState::release() {
  // A locked recording goes on without the finger.
  if (state_ != VoiceRecState::holding) return;
  if (gesture_ == VoiceGesture::cancel)
    cancel();
  else
    finish();
}

void VoiceHoldState::pressCancel() {
  if (state_ == VoiceRecState::holding) cancel();
}

void VoiceHoldState::tick() {
  if (state_ == VoiceRecState::idle || !screen_) return;
  // Applies to held and locked recordings alike: at 600 000 ms the message is sent, not discarded.
  if (voiceTimeIsUp(screen_->uploads()->recorder().elapsedMs())) finish();
}

void VoiceHoldState::finish() {
  toIdle();
  if (screen_ && screen_->uploads()->recordingVoice()) screen_->uploads()->sendVoice();
}

void VoiceHoldState::cancel() {
  toIdle();
  if (screen_ && screen_->uploads()->recordingVoice()) screen_->uploads()->cancelVoice();
}

void VoiceHoldState::toIdle() {
  ticks_.stop();
  // Read before the reset, so a repeated call on an idle object emits nothing.
  const bool was = state_ != VoiceRecState::idle || gesture_ != VoiceGesture::hold;
  state_ = VoiceRecState::idle;
  gesture_ = VoiceGesture::hold;
  if (was) emit changed();
}

// The bar's send or cancel ended the recording, or it failed.
void VoiceHoldState::followScreen() {
  if (state_ != VoiceRecState::idle && screen_ && !screen_->uploads()->recordingVoice()) toIdle();
}

}  // namespace tarn::chat::media
