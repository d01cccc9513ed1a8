/*
 * Builds the button rows from the shown call and the audio outputs, and maps a pressed key to its
 * action. rebuild() replaces the whole list each time, so no button state is carried over between
 * calls. press() takes the same keys as the rows but reads the call afresh, since a key can arrive
 * without a row behind it. Mute and hold go to the phone controller, the keypad, add, more and
 * audio keys open sheets, and hang-up and video are passed to the screen's other parts.
 */
#include "app/callscreen/call_controls.h"

#include "app/callscreen/call_screen_parts.h"
#include "app/callscreen/call_screen_state.h"

#include "app/call/phone/phone_controller.h"
#include "app/platform/async/detach.h"

namespace tarn::call::ui {

CallControls::CallControls(CallScreenState& screen) : QObject(&screen), screen_(screen), rows_(rowModel()) {}

CallControls::~CallControls() = default;

void CallControls::rebuild() {
  QList<CallUiRow> rows;
  const std::optional<CallInfo>& shown = screen_.shownCall();
  // With no shown call or a ringing one, rows stays empty and the setItems below clears the
  // buttons.
  if (shown && shown->state != CallState::incoming) {
    const CallInfo& c = *shown;
    rows << makeRow(QStringLiteral("call-mute"),
                    screen_.text(c.muted ? QStringLiteral("app.phone.unmute") : QStringLiteral("app.phone.mute")), {},
                    c.muted ? 0xE119 : 0xE118, c.muted, isCallLive(c));
    rows << makeRow(QStringLiteral("call-keypad"), screen_.text(QStringLiteral("app.phone.keypad")), {}, 0xE0E9, false,
                    c.isLive());
    const std::shared_ptr<AudioOutputSource> outputs = screen_.outputs();
    const QList<AudioOutputChoice> choices = outputs->choices();
    // With a single output there is nothing to choose, so the button is left out.
    if (choices.size() >= 2) {
      const std::optional<QString> selected = outputs->selectedId();
      CallUiRow audio = makeRow(QStringLiteral("call-audio"), screen_.t(QStringLiteral("app.call.audio")), {}, 0xE1AA);
      for (const AudioOutputChoice& choice : choices) {
        // An empty selection equals no id, so every choice is skipped and the row keeps its
        // general label and icon.
        if (choice.id != selected) continue;
        // Only a named headset or similar device replaces the general label; a speaker changes
        // just the icon and the selected mark.
        if (isNamedDeviceChoice(choice)) audio.label = choice.label.trimmed();
        audio.icon = choice.type == AudioRoute::speaker     ? 0xE1AB
                     : choice.type == AudioRoute::bluetooth ? 0xE05C
                     : choice.type == AudioRoute::wired     ? 0xE0F1
                                                            : 0xE1AA;
        audio.selected = choice.type == AudioRoute::speaker;
      }
      rows << audio;
    }
    if (c.state == CallState::active || c.state == CallState::held) {
      // A pending request wins over the present state: with held false and holdPending true the
      // button already offers to resume, and is marked busy below.
      const bool shownHold = c.holdPending.value_or(c.held);
      CallUiRow hold =
          makeRow(QStringLiteral("call-hold"),
                  screen_.text(shownHold ? QStringLiteral("app.phone.resume") : QStringLiteral("app.phone.hold")), {},
                  shownHold ? 0xE13C : 0xE12E, shownHold);
      hold.busy = c.holdPending.has_value();
      rows << hold;
      rows << makeRow(QStringLiteral("call-add"), screen_.t(QStringLiteral("app.call_add.button")), {}, 0xE134);
      rows << makeRow(QStringLiteral("call-more"), screen_.text(QStringLiteral("app.call_more.button")), {}, 0xE0B6);
    }
  }
  rows_->setItems(rows);
}

void CallControls::press(const QString& controlKey) {
  if (!screen_.shownCall()) return;
  PhoneController& phone = screen_.container().readNotifier(phoneControllerProvider);
  // A copy, so the values stay the same while the actions below may change the shown call.
  const CallInfo c = *screen_.shownCall();
  CallSheets& sheets = *screen_.sheets();
  if (controlKey == u"call-mute") {
    // Checked again here because a key press does not pass through the row's enabled flag.
    if (isCallLive(c)) platform::detach(phone.actions().setMuted(c.id, !c.muted), QStringLiteral("[call ui] mute"));
  } else if (controlKey == u"call-keypad") {
    if (c.isLive()) sheets.openSheet(QStringLiteral("keypad"));
  } else if (controlKey == u"call-hold") {
    // Reverses what the button shows, not what the call last reported: with held false and
    // holdPending true this sends setHold false.
    platform::detach(phone.actions().setHold(c.id, !c.holdPending.value_or(c.held)), QStringLiteral("[call ui] hold"));
  } else if (controlKey == u"call-add") {
    sheets.openSheet(QStringLiteral("add"));
  } else if (controlKey == u"call-more") {
    sheets.openSheet(QStringLiteral("more"));
  } else if (controlKey == u"call-audio") {
    sheets.openSheet(QStringLiteral("audio"));
  } else if (controlKey == u"call-hangup") {
    screen_.call()->hangUp();
  } else if (controlKey == u"call-video") {
    screen_.video()->toggleVideo();
  }
}

}  // namespace tarn::call::ui
