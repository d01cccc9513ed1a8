#include "app/core/realtime/shared_voicemail_stream.h"

namespace tarn::core {

platform::Subscription openSharedVoicemailStream(EventHub& hub,
                                                 std::function<void(const StreamItem<SharedVoicemailChange>&)> onItem) {
  return openEventStream<SharedVoicemailChange>(hub, {QStringLiteral("voicemail")}, decodeSharedVoicemailChange,
                                                std::move(onItem));
}

}  // namespace tarn::core
