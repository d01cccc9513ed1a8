#pragma once
// The pieces every GStreamer pipeline of the app's media players and tools shares: starting
// GStreamer once, handing a pipeline's bus messages to its owner on the event loop, and
// stopping an element of a running pipeline for good.

#include "app/platform/media/gst_relay.h"

#include <QtCore/QString>

#include <gst/gst.h>

#include <functional>
#include <memory>

namespace tarn::platform::media {

// Starts GStreamer for the process on first use; later calls do nothing.
void initGst();

// The text of an error message ("unknown" when it has none).
QString gstErrorText(GstMessage* message);

// Runs on GStreamer's thread for every message of the bus: it only reads the message and
// posts what the owner needs through the relay (the message is dropped afterwards).
using BusHandler = std::function<void(GstMessage* message, Relay& relay)>;

// Hands the bus messages of `pipeline` to `handler`, replacing any earlier one.
void watchBus(GstElement* pipeline, std::shared_ptr<Relay> relay, BusHandler handler);

// Stops the handing on, sets the pipeline to NULL, drops it and clears the pointer.
void stopPipeline(GstElement*& pipeline);

// Stops an element of a running bin for good, its state locked first: a bin ending an
// asynchronous state change sets every child it still holds to its own state, and an element
// put back to PLAYING that way would be disposed with its threads running.
void stopElement(GstElement* e);
// Stops `e` as above and takes it out of `bin`.
void removeElement(GstElement* bin, GstElement* e);

}  // namespace tarn::platform::media
