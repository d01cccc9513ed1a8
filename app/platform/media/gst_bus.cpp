/*
 * Routes a pipeline's bus messages to a handler through a synchronous bus callback, and takes
 * pipelines and elements down in an order that leaves nothing running. The bus owns the handler's
 * data from the moment it is set until it is replaced or cleared.
 */
#include "app/platform/media/gst_bus.h"

#include <mutex>
#include <utility>

namespace tarn::platform::media {

namespace {

struct Watch {
  std::shared_ptr<Relay> relay;
  BusHandler handler;
};

GstBusSyncReply onMessage(GstBus*, GstMessage* message, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  watch->handler(message, *watch->relay);
  // A sync handler that answers GST_BUS_DROP owns the message and must release it; dropping also
  // keeps messages from piling up on a bus nobody reads.
  gst_message_unref(message);
  return GST_BUS_DROP;
}

}  // namespace

void initGst() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// Takes only messages of type error.
QString gstErrorText(GstMessage* message) {
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown");
  if (error) g_error_free(error);
  return text;
}

void watchBus(GstElement* pipeline, std::shared_ptr<Relay> relay, BusHandler handler) {
  GstBus* bus = gst_element_get_bus(pipeline);
  gst_bus_set_sync_handler(bus, onMessage, new Watch{std::move(relay), std::move(handler)},
                           [](gpointer data) { delete static_cast<Watch*>(data); });
  gst_object_unref(bus);
}

void stopPipeline(GstElement*& pipeline) {
  if (!pipeline) return;
  GstBus* bus = gst_element_get_bus(pipeline);
  // Cleared before the state change, so messages posted while stopping no longer reach the
  // handler.
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  pipeline = nullptr;
}

void stopElement(GstElement* e) {
  gst_element_set_locked_state(e, TRUE);
  gst_element_set_state(e, GST_STATE_NULL);
}

void removeElement(GstElement* bin, GstElement* e) {
  stopElement(e);
  // Removal drops the bin's reference, so `e` may be freed here unless the caller holds its own.
  gst_bin_remove(GST_BIN(bin), e);
}

}  // namespace tarn::platform::media
