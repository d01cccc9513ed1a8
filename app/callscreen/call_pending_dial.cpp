/*
 * Keeps the number of a dial that has no call yet and hides it as soon as a call is shown;
 * cancelling goes to the dial entry, which owns the pending dial.
 */
#include "app/callscreen/call_pending_dial.h"

#include "app/callscreen/call_screen_parts.h"
#include "app/callscreen/call_screen_state.h"

#include "app/call/phone/dialer_input.h"
#include "app/core/numbers/number_format.h"

namespace tarn::call::ui {

CallPendingDial::CallPendingDial(CallScreenState& screen) : QObject(&screen), screen_(screen) {}

bool CallPendingDial::shown() const { return !screen_.shownCall().has_value() && number_.has_value(); }

QString CallPendingDial::number() const { return number_ ? recents::formatPhoneNumber(*number_) : QString(); }

void CallPendingDial::take(const std::optional<recents::PendingDial>& pending) {
  number_ = pending && !pending->cancelled && !pending->failed ? std::optional<QString>(pending->number) : std::nullopt;
}

// number_ stays as it is until take() brings the dial entry's new state.
void CallPendingDial::cancel() {
  if (std::shared_ptr<recents::DialerInput> input = dialEntry(screen_.container())) input->cancelPending();
}

}  // namespace tarn::call::ui
