#pragma once
// The whole app's phone on a line of a test proxy (for window tests through Kamailio).
#include "app/call/phone/phone_controller.h"
#include "app/call/public/sip_setup_service.h"
#include "tests/call/lines/line_peers.h"

namespace tarn::call::test {

// The app's phone on a line of the proxy's: its calls' media `media` (test sources), its SIP
// set-up sent where `line` says (as a development build's address override would).
inline platform::Override phoneOnLine(const core::SipDevOverrides& line, platform::media::EngineOptions media) {
  return phoneControllerPartsProvider.overrideWith([line, media](platform::Ref& ref) {
    PhoneController::Parts parts = phoneControllerParts(ref);
    parts.media = std::make_shared<MediaSessionFactory>(nullptr, media);
    platform::ProviderContainer* c = &ref.container();
    parts.setupService = [c, line] {
      SipSetupService::Parts p = SipSetupService::create(*c).parts();
      p.overrides = line;
      return SipSetupService(p);
    };
    return parts;
  });
}

// The same with a tone for the calls' media.
inline platform::Override phoneOnLine(const core::SipDevOverrides& line, double tone = kToneLines) {
  return phoneOnLine(line, tarn::test::toneSource(tone));
}

}  // namespace tarn::call::test
