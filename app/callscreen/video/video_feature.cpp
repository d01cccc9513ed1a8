// The texts of the call's video views.
#include "app/callscreen/video/video_texts.h"
#include "app/registry/feature_registry.h"

TARN_FEATURE(callVideo) {
  r.texts().add(QStringLiteral("en"), [] { return tarn::call::video::videoTexts(); });
}
