#pragma once
// A call that just ended can be summarised on this computer from the captions kept of it. The
// feature that runs the model hands in whether it can summarise now and how a summary opens; the
// call host asks both and, without them, never offers a summary.
// Threading: set during static initialisation, used on the event loop.

#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <functional>

namespace tarn::shell {

struct CallEndSummary {
  // Whether a call can be summarised here in the app's language (the model, the user's setting
  // and the server's caption options together); none when no feature can.
  const platform::Provider<bool>* offered = nullptr;
  // Opens the summary of a call's transcript ("Them: …" and "You: …" lines) over the page.
  std::function<void(platform::ProviderContainer&, const QString& transcript)> open;
};

void setCallEndSummary(CallEndSummary summary);
const CallEndSummary& callEndSummary();

}  // namespace tarn::shell
