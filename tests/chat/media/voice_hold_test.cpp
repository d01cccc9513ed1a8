// Holding the microphone: where a drag leaves a held recording.
#include "app/chat/media/voice_hold.h"

#include <gtest/gtest.h>

namespace {

using tarn::chat::media::VoiceDragStep;
using tarn::chat::media::VoiceGesture;
using tarn::chat::media::VoiceRecState;

// Each row runs one state and one drag offset through voiceDragStep and compares the state and the
// gesture that come back together. Both thresholds are inclusive: a dy of -80 locks where -79
// still holds, and 80 px sideways arms the cancel where 79 does not.
TEST(VoiceHold, DragsLockUpwardsAndArmCancelTowardsTheLeadingEdge) {
  struct Case {
    VoiceRecState state;
    double dx;
    double dy;
    // Turns the sideways direction round: a dx of -80 arms when this is false, +80 when it is
    // true.
    bool rtl;
    VoiceDragStep step;
  };
  const VoiceDragStep held{VoiceRecState::holding, VoiceGesture::hold};
  // Armed is still the holding state and differs from held by its gesture alone.
  const VoiceDragStep armed{VoiceRecState::holding, VoiceGesture::cancel};
  const VoiceDragStep locked{VoiceRecState::locked, VoiceGesture::hold};
  const Case cases[] = {
      {VoiceRecState::holding, 0, -80, false, locked},
      {VoiceRecState::holding, 0, -79, false, held},
      {VoiceRecState::holding, -120, -90, false, locked},  // up goes first
      {VoiceRecState::holding, -80, 0, false, armed},
      {VoiceRecState::holding, -79, 0, false, held},  // back under 80 px disarms
      {VoiceRecState::holding, 80, 0, false, held},
      {VoiceRecState::holding, 80, 0, true, armed},
      {VoiceRecState::holding, -80, 0, true, held},
      {VoiceRecState::holding, 0, 200, false, held},
      {VoiceRecState::locked, -200, -200, false, locked},  // a locked recording stays
      {VoiceRecState::idle, 0, -200, false, {VoiceRecState::idle, VoiceGesture::hold}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarn::chat::media::voiceDragStep(c.state, c.dx, c.dy, c.rtl), c.step)
        << int(c.state) << " " << c.dx << "," << c.dy << (c.rtl ? " rtl" : "");
}

}  // namespace
