#include "dial_pad_links.h"
#include "app/recents/dial_pad_state.h"

#include "app/call/phone/deferred_dialer.h"
#include "app/core/history/dial_text.h"
#include "app/platform/async/detach.h"
#include "app/registry/shell_services.h"

#include <utility>

namespace tarn::recents {

DialPadLinks::DialPadLinks(DialPadState& pad) : QObject(&pad), pad_(pad) {}

void DialPadLinks::take() {
  shell::ShellServices* app = shell::shellServices();
  if (!app || !pad_.input() || !number_.isEmpty()) return;
  while (std::optional<QString> link = app->takePendingDial())
    if (offer(*link)) return;  // one question at a time; the next waits in the queue
}

bool DialPadLinks::offer(const QString& uri) {
  const std::optional<QString> number = parseDialUri(uri);
  DialerInput* input = pad_.input();
  if (!number || !input) return false;
  // A link from outside never dials by itself: it fills the entry and asks.
  input->set(*number);
  number_ = *number;
  emit changed();
  return true;
}

void DialPadLinks::confirm() {
  if (number_.isEmpty()) return;
  const QString number = std::exchange(number_, QString());
  emit changed();
  if (pad_.ready()) {
    pad_.call(false);
  } else if (std::shared_ptr<call::DeferredDialer> dialer = pad_.container().read(call::deferredDialerProvider)) {
    // The line is still starting (the app was opened by the link): the number the user said
    // yes to waits for it up to 30 s; a newer confirmed link takes its place.
    auto waiting = dialer->dialWhenReady(number, false, call::DeferredDialer::kLinkWait);
    platform::detach(std::move(waiting), QStringLiteral("[recents] dial link"));
  }
  take();
}

void DialPadLinks::dismiss() {
  if (number_.isEmpty()) return;
  number_.clear();
  emit changed();
  take();
}

}  // namespace tarn::recents
