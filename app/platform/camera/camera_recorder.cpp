#include "app/platform/camera/camera_recorder.h"

#include "app/platform/media/gst_bus.h"
#include "app/platform/media/video_frame_source.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>

#include <gst/gst.h>

namespace tarn::platform::camera {

namespace {

enum BusKind { kEos, kError, kDenied };

// Everything after the camera's source: a tee into the preview (linked to the frame source's
// sink afterwards) and, when recording, the square H.264 branch into the muxer.
QString chainAfterSource(bool record, const QString& microphone, int side) {
  QString d = QStringLiteral(
      "videoconvert name=camin ! videorate ! video/x-raw,framerate=25/1 ! tee name=t "
      "t. ! queue leaky=downstream max-size-buffers=2 ! videoconvert name=previewout ");
  if (!record) return d;
  d += QStringLiteral(
           "t. ! queue ! aspectratiocrop aspect-ratio=1/1 ! videoscale ! "
           "video/x-raw,width=%1,height=%1,pixel-aspect-ratio=1/1 ! videoconvert ! video/x-raw,format=I420 ! "
           "openh264enc ! h264parse ! queue ! mux. ")
           .arg(side);
  if (!microphone.isEmpty())
    d += microphone + QStringLiteral(
                          " ! audioconvert name=micin ! audioresample ! audio/x-raw,channels=1,rate=48000 ! "
                          "voaacenc ! queue ! mux. ");
  d += QStringLiteral("mp4mux name=mux ! filesink name=file");
  return d;
}

void sendEosInto(GstElement* pipeline, const char* name) {
  GstElement* e = gst_bin_get_by_name(GST_BIN(pipeline), name);
  if (!e) return;
  GstPad* pad = gst_element_get_static_pad(e, "sink");
  if (pad) {
    gst_pad_send_event(pad, gst_event_new_eos());
    gst_object_unref(pad);
  }
  gst_object_unref(e);
}

}  // namespace

bool isCameraRefusal(const QString& text) {
  const QString t = text.toLower();
  for (const char* word : {"denied", "restricted", "not authorized", "permission"})
    if (t.contains(QLatin1String(word))) return true;
  return false;
}

CameraRecorder::CameraRecorder(std::shared_ptr<CameraBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
  firstFrame_.setSingleShot(true);
  firstFrame_.setInterval(kFirstFrameMs);
  connect(&firstFrame_, &QTimer::timeout, this, [this] {
    if (phase_ == Phase::opening) onError(QStringLiteral("the camera gave no picture"), false);
  });
}

CameraRecorder::~CameraRecorder() { release(); }

QSize CameraRecorder::previewSize() const { return frames_ ? frames_->size() : QSize(); }

bool CameraRecorder::open(const CameraInfo& camera, const QString& recordTo, int side) {
  release();
  media::initGst();
  GstElement* source = backend_ ? backend_->makeSource(camera) : nullptr;
  if (!source) {
    emit failed(CameraProblem::failed, QStringLiteral("no source for the camera"));
    return false;
  }
  gst_object_ref_sink(source);
  GError* error = nullptr;
  const QString description = chainAfterSource(!recordTo.isEmpty(), backend_->microphone(), side);
  GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
  if (error || !pipeline) {
    qWarning().noquote() << "[camera] pipeline not made:" << (error ? error->message : "unknown");
    if (error) g_error_free(error);
    if (pipeline) gst_object_unref(pipeline);
    gst_object_unref(source);
    emit failed(CameraProblem::failed, QStringLiteral("pipeline not made"));
    return false;
  }
  // A single chain comes back as a bin of its own; the source must sit beside it.
  if (!GST_IS_PIPELINE(pipeline)) {
    GstElement* outer = gst_pipeline_new(nullptr);
    gst_bin_add(GST_BIN(outer), pipeline);
    pipeline = outer;
  }
  frames_ = std::make_unique<media::VideoFrameSource>();
  relay_ = std::make_shared<media::Relay>(this);
  GstElement* sink = frames_->makeSink(QStringLiteral("camera-preview"));
  gst_bin_add_many(GST_BIN(pipeline), source, sink, nullptr);
  GstElement* camin = gst_bin_get_by_name(GST_BIN(pipeline), "camin");
  GstElement* previewOut = gst_bin_get_by_name(GST_BIN(pipeline), "previewout");
  const bool linked = camin && previewOut && gst_element_link(source, camin) && gst_element_link(previewOut, sink);
  if (camin) gst_object_unref(camin);
  if (previewOut) gst_object_unref(previewOut);
  gst_object_unref(source);  // the pipeline holds it now
  if (!linked) {
    gst_object_unref(pipeline);
    frames_.reset();
    emit failed(CameraProblem::failed, QStringLiteral("camera not linked"));
    return false;
  }
  if (!recordTo.isEmpty()) {
    GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline), "file");
    g_object_set(file, "location", QFile::encodeName(recordTo).constData(), nullptr);
    gst_object_unref(file);
  }
  connect(frames_.get(), &media::VideoFrameSource::frameChanged, this, [this] {
    if (phase_ == Phase::opening) onFirstFrame();
    emit frameChanged();
  });
  // Messages of an earlier opening that were already on their way are dropped.
  const int generation = generation_;
  media::watchBus(pipeline, relay_, [self = this, generation](GstMessage* message, media::Relay& relay) {
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_EOS:
        relay.post([self, generation] {
          if (generation == self->generation_) self->onEos();
        });
        break;
      case GST_MESSAGE_ERROR: {
        GError* e = nullptr;
        gst_message_parse_error(message, &e, nullptr);
        const bool denied = e && e->domain == GST_RESOURCE_ERROR && e->code == GST_RESOURCE_ERROR_NOT_AUTHORIZED;
        if (e) g_error_free(e);
        const QString text = media::gstErrorText(message);
        relay.post([self, generation, text, denied] {
          if (generation == self->generation_) self->onError(text, denied);
        });
        break;
      }
      default:
        break;
    }
  });
  pipeline_ = pipeline;
  path_ = recordTo;
  phase_ = Phase::opening;
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    onError(QStringLiteral("the camera did not start"), false);
    return false;
  }
  firstFrame_.start();
  return true;
}

void CameraRecorder::onFirstFrame() {
  firstFrame_.stop();
  phase_ = Phase::open;
  emit opened();
}

void CameraRecorder::stop() {
  if (!pipeline_) return;
  if (path_.isEmpty() || phase_ != Phase::open) {
    release();
    emit finished({});
    return;
  }
  if (phase_ == Phase::finishing) return;
  phase_ = Phase::finishing;
  // The muxer writes its index at the end of the stream; the sources keep running until then.
  sendEosInto(pipeline_, "camin");
  sendEosInto(pipeline_, "micin");
}

void CameraRecorder::close() { release(); }

void CameraRecorder::release() {
  ++generation_;
  firstFrame_.stop();
  if (relay_) relay_->shut();
  relay_.reset();
  media::stopPipeline(pipeline_);
  // Later: this may run inside the frame source's own signal.
  if (frames_) {
    frames_->detach();
    frames_.release()->deleteLater();
  }
  phase_ = Phase::closed;
}

void CameraRecorder::onEos() {
  if (phase_ != Phase::finishing) return;
  const QString path = path_;
  release();
  emit finished(path);
}

void CameraRecorder::onError(const QString& text, bool denied) {
  if (phase_ == Phase::closed) return;
  qWarning().noquote() << "[camera]" << text;
  const bool wasFinishing = phase_ == Phase::finishing;
  release();
  if (!path_.isEmpty()) QFile::remove(path_);
  if (wasFinishing) {
    emit finished({});
    return;
  }
  emit failed(denied || isCameraRefusal(text) ? CameraProblem::denied : CameraProblem::failed, text);
}

}  // namespace tarn::platform::camera
