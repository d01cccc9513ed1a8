// A leak planted on purpose in a pad probe ("probe") or in a GLib main-loop callback ("idle"),
// run under the sanitizer build's leak check with the project's suppressions: the report must
// name the planted function, so the suppressions cannot be hiding our own callbacks.
#include <gst/gst.h>

#include <cstring>

namespace {

void* volatile sink = nullptr;

// noinline keeps the planted frames in the allocation stacks.
__attribute__((noinline)) void plantedLeakInProbe() {
  sink = new char[48];
  sink = nullptr;
}

__attribute__((noinline)) void plantedLeakInIdle() {
  sink = g_malloc(48);
  sink = nullptr;
}

GstPadProbeReturn onBuffer(GstPad*, GstPadProbeInfo*, gpointer) {
  plantedLeakInProbe();
  return GST_PAD_PROBE_OK;
}

gboolean onIdle(gpointer loop) {
  plantedLeakInIdle();
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

void runPipeline() {
  GstElement* pipeline = gst_parse_launch("audiotestsrc num-buffers=8 name=src ! fakesink sync=false", nullptr);
  if (!pipeline) return;
  GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
  GstPad* pad = gst_element_get_static_pad(src, "src");
  gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, nullptr, nullptr);
  gst_object_unref(pad);
  gst_object_unref(src);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* end =
      gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  if (end) gst_message_unref(end);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
}

void runIdle() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_idle_add(onIdle, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  if (argc > 1 && std::strcmp(argv[1], "idle") == 0)
    runIdle();
  else
    runPipeline();
  return 0;
}
