#include "app/call/public/call_feature_records.h"

#include <algorithm>
#include <cmath>

#include "app/core/records/record_io.h"

namespace tarn::call {

TARN_RECORD_DEFINE(RecordingState)
TARN_RECORD_DEFINE(CallLookup)
TARN_RECORD_DEFINE(ConferenceRef)
TARN_RECORD_DEFINE(PullResult)
TARN_RECORD_DEFINE(ParkedCall)
TARN_RECORD_DEFINE(ParkSlot)
TARN_RECORD_DEFINE(ParkSlots)
TARN_RECORD_DEFINE(RecordingLink)
TARN_RECORD_DEFINE(LiveCallOnDevice)

std::optional<qint64> LiveCallOnDevice::answeredAtWholeMs() const {
  if (!answeredAtMs || !std::isfinite(*answeredAtMs)) return std::nullopt;
  return qint64(std::clamp(std::trunc(*answeredAtMs), -9007199254740992.0, 9007199254740992.0));
}
TARN_RECORD_DEFINE(MyDevice)
TARN_RECORD_DEFINE(MyLiveCalls)
TARN_RECORD_DEFINE(DoorPhone)
TARN_RECORD_DEFINE(DoorPhonePage)

bool isRecordingOn(const QString& state) { return state == u"recording" || state == u"starting" || state == u"paused"; }

}  // namespace tarn::call
