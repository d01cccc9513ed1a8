/*
 * Answers QML's questions about the shown call and passes the user's actions on to the phone
 * controller, the dial, the controls, the sheets and the video part. Each action looks up the
 * shown call afresh and does nothing, or falls back to the pending dial, when there is none. Phone
 * actions are detached, so these methods return before the phone has finished. A key press goes
 * through callScreenKey and then ends in the same methods as the buttons.
 */
#include "app/callscreen/call_on_screen.h"

#include "app/callscreen/call_screen_state.h"

#include "app/call/features/call_video_actions.h"
#include "app/call/phone/phone_controller.h"
#include "app/platform/async/detach.h"
#include "app/platform/router/router.h"
#include "app/types/enums/enum_traits.h"

#include <QtGui/QKeySequence>

namespace tarn::call::ui {

CallOnScreen::CallOnScreen(CallScreenState& screen) : QObject(&screen), screen_(screen) {}

bool CallOnScreen::hasCall() const { return screen_.shownCall().has_value(); }

bool CallOnScreen::incoming() const {
  const std::optional<CallInfo>& shown = screen_.shownCall();
  return shown && shown->state == CallState::incoming;
}

QString CallOnScreen::callId() const {
  const std::optional<CallInfo>& shown = screen_.shownCall();
  return shown ? shown->id : QString();
}

QString CallOnScreen::callStateName() const {
  const std::optional<CallInfo>& shown = screen_.shownCall();
  return shown ? types::memberName(shown->state) : QString();
}

bool CallOnScreen::answerWithVideo() const {
  const std::optional<CallInfo>& shown = screen_.shownCall();
  return shown && shown->remoteVideo;
}

void CallOnScreen::answer(bool video) {
  const std::optional<CallInfo>& shown = screen_.shownCall();
  if (!shown) return;
  platform::ProviderContainer& c = screen_.container();
  // The focus moves to this call, so that with several calls the screen's choice goes by the one
  // being answered.
  c.readNotifier(callFocusProvider).setState(shown->id);
  PhoneController& phone = c.readNotifier(phoneControllerProvider);
  if (!video) {
    platform::detach(phone.actions().answer(shown->id, false), QStringLiteral("[call ui] answer"));
    return;
  }
  // With the camera when it may be used, else as an audio call.
  platform::detach(call::answerWithVideo(phone, shown->id, screen_.video()->refused()),
                   QStringLiteral("[call ui] answer with video"));
}

void CallOnScreen::decline() {
  const std::optional<CallInfo>& shown = screen_.shownCall();
  if (!shown) return;
  platform::detach(screen_.container().readNotifier(phoneControllerProvider).actions().decline(shown->id),
                   QStringLiteral("[call ui] decline"));
}

void CallOnScreen::hangUp() {
  const std::optional<CallInfo>& shown = screen_.shownCall();
  if (shown) {
    platform::detach(screen_.container().readNotifier(phoneControllerProvider).actions().hangUp(shown->id),
                     QStringLiteral("[call ui] hang up"));
    return;
  }
  // The pending view: the dial is cancelled and its call hung up when it comes.
  screen_.dialing()->cancel();
}

void CallOnScreen::minimise() {
  const std::optional<CallInfo>& shown = screen_.shownCall();
  // A ringing call cannot be minimised; it has to be answered or declined.
  if (!shown || shown->state == CallState::incoming) return;
  // The flag is set before the move, because CallRouteFollower reads it with the new location and
  // would otherwise judge the move as if the call screen were still wanted.
  screen_.container().readNotifier(callScreenMinimisedProvider).setState(true);
  if (platform::Router* router = platform::Router::of(&screen_)) router->go(QStringLiteral("/home"));
}

bool CallOnScreen::handleKey(const QString& keyText, int key, int modifiers, bool inTextField) {
  const std::optional<CallInfo>& shown = screen_.shownCall();
  // An open sheet keeps the keyboard to itself, so digits typed there do not become tones.
  if (!shown || !screen_.sheets()->sheet().isEmpty()) return false;
  KeyPress p;
  // Control characters and longer texts are dropped: Enter's carriage return gives an empty text
  // here.
  p.text = keyText.size() == 1 && keyText.front().isPrint() ? keyText : QString();
  // Tells the keypad's star from the one typed on the main keys, which has the same key code.
  p.keypadMultiply = key == Qt::Key_Asterisk && (modifiers & Qt::KeypadModifier);
  // The label comes from the key code, so it is there even when a modifier spoils the text: Ctrl+M
  // may give a carriage return as text, but the label is M. Names longer than one character, such
  // as F1, are dropped.
  const QString label = QKeySequence(key).toString();
  p.label = label.size() == 1 ? label : QString();
  p.control = modifiers & Qt::ControlModifier;
  p.meta = modifiers & Qt::MetaModifier;
  p.alt = modifiers & Qt::AltModifier;
  p.inTextField = inTextField;
  const KeyOutcome out = callScreenKey(p, *shown, keys_);
  if (!out.handled()) return false;
  PhoneController& phone = screen_.container().readNotifier(phoneControllerProvider);
  const CallInfo c = *shown;
  // A tone is sent before shortcuts are considered. Past this point the shortcut is dereferenced,
  // so a handled outcome without a tone must carry one.
  if (out.dtmf) {
    platform::detach(phone.actions().sendDtmf(c.id, *out.dtmf), QStringLiteral("[call ui] key tone"));
    return true;
  }
  CallSheets& sheets = *screen_.sheets();
  switch (*out.shortcut) {
    case CallShortcut::answer:
      answer(false);
      break;
    case CallShortcut::hangup:
      hangUp();
      break;
    case CallShortcut::mute:
      screen_.controls()->press(QStringLiteral("call-mute"));
      break;
    case CallShortcut::hold:
      screen_.controls()->press(QStringLiteral("call-hold"));
      break;
    case CallShortcut::transfer:
      // The key counts as used even when transfer is unavailable, so it does not go on to
      // something else.
      if (!sheets.transferUnavailable()) sheets.openSheet(QStringLiteral("transfer"));
      break;
    case CallShortcut::keypad:
      sheets.openSheet(QStringLiteral("keypad"));
      break;
    case CallShortcut::video:
      screen_.video()->toggleVideo();
      break;
  }
  return true;
}

}  // namespace tarn::call::ui
