#pragma once
// The loudest channel's peak in a GStreamer "level" element's message, in dB (-100 when it
// carries none).

#include <gst/gst.h>

namespace tarn::platform::media {

inline double peakDbOf(const GstStructure* s) {
  const GValue* peaks = gst_structure_get_value(s, "peak");
  double db = -100;
  // "level" still posts its peaks as the deprecated GValueArray.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (peaks && G_VALUE_HOLDS(peaks, g_value_array_get_type())) {
    auto* array = static_cast<GValueArray*>(g_value_get_boxed(peaks));
    if (array && array->n_values > 0) db = g_value_get_double(g_value_array_get_nth(array, 0));
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  return db;
}

}  // namespace tarn::platform::media
