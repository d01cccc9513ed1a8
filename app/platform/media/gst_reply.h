#pragma once
// A reply structure copied on a GStreamer thread and handed to the event loop. The posted call
// owns the copy: when the relay is shut, or the target goes before the call runs, dropping the
// call frees it.

#include "app/platform/media/gst_relay.h"

#include <gst/gst.h>

#include <functional>
#include <memory>

namespace tarn::platform::media {

inline void postReply(Relay& relay, std::function<void(const GstStructure*)> onReply, GstStructure* copy) {
  std::shared_ptr<GstStructure> owned;
  if (copy) owned.reset(copy, gst_structure_free);
  relay.post([fn = std::move(onReply), owned] { fn(owned.get()); });
}

}  // namespace tarn::platform::media
