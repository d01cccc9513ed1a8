#pragma once
// The whole app's phone on a line of a test proxy (for window tests through Kamailio).
#include "app/call/phone/phone_controller.h"
#include "app/call/public/sip_setup_service.h"
#include "tests/call/lines/line_peers.h"

namespace tarn::call::test {

// The app's phone on a line of the proxy's: its calls' media a tone, its SIP set-up sent where
// `line` says (as a development build's address override would).
inline platform::Override phoneOnLine(const core::SipDevOverrides& line, double tone = kToneLines) {
  return phoneControllerPartsProvider.overrideWith([line, tone](platform::Ref& ref) {
    PhoneController::Parts parts = phoneControllerParts(ref);
    parts.media = std::make_shared<MediaSessionFactory>(nullptr, tarn::test::toneSource(tone));
    platform::ProviderContainer* c = &ref.container();
    parts.setupService = [c, line] {
      SipSetupService::Parts p = SipSetupService::create(*c).parts();
      p.overrides = line;
      return SipSetupService(p);
    };
    return parts;
  });
}

}  // namespace tarn::call::test
