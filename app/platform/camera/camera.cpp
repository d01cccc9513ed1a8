#include "app/platform/camera/camera.h"

#include "app/platform/media/gst_bus.h"

#include <QtCore/QDebug>
#include <QtCore/QFileInfo>

#include <gst/gst.h>

#include <vector>

namespace tarn::platform::camera {

namespace {

// Whether a device says it looks at the user (libcamera through PipeWire says "front").
bool devicefacesUser(GstDevice* device) {
  GstStructure* props = gst_device_get_properties(device);
  if (!props) return false;
  bool front = false;
  for (const char* key : {"api.libcamera.location", "camera.location"}) {
    const gchar* value = gst_structure_get_string(props, key);
    if (value && g_ascii_strcasecmp(value, "front") == 0) front = true;
  }
  gst_structure_free(props);
  return front;
}

class DeviceCameras final : public CameraBackend {
 public:
  ~DeviceCameras() override { clear(); }
  QList<CameraInfo> cameras() override {
    media::initGst();
    clear();
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    QList<CameraInfo> out;
    if (gst_device_monitor_start(monitor)) {
      GList* list = gst_device_monitor_get_devices(monitor);
      for (GList* l = list; l; l = l->next) {
        auto* device = GST_DEVICE(l->data);
        gchar* name = gst_device_get_display_name(device);
        const QString label = QString::fromUtf8(name ? name : "");
        g_free(name);
        out.append({QString::number(devices_.size()), label, devicefacesUser(device)});
        devices_.push_back(GST_DEVICE(gst_object_ref(device)));
      }
      g_list_free_full(list, gst_object_unref);
      gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);
    return out;
  }
  GstElement* makeSource(const CameraInfo& camera) override {
    bool ok = false;
    const int index = camera.id.toInt(&ok);
    if (!ok || index < 0 || index >= int(devices_.size())) return nullptr;
    return gst_device_create_element(devices_[size_t(index)], nullptr);
  }
  QString microphone() const override { return QStringLiteral("pulsesrc"); }

 private:
  void clear() {
    for (GstDevice* d : devices_) gst_object_unref(d);
    devices_.clear();
  }
  std::vector<GstDevice*> devices_;
};

class DescribedCamera final : public CameraBackend {
 public:
  DescribedCamera(QString label, QString video, QString audio)
      : label_(std::move(label)), video_(std::move(video)), audio_(std::move(audio)) {}
  QList<CameraInfo> cameras() override { return {{QStringLiteral("0"), label_, true}}; }
  GstElement* makeSource(const CameraInfo& camera) override {
    if (camera.id != u"0") return nullptr;
    media::initGst();
    GError* error = nullptr;
    // A fragment may end in caps, which only stand between two elements.
    const QString description = video_ + QStringLiteral(" ! identity");
    GstElement* bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (error) {
      qWarning().noquote() << "[camera] source not made:" << error->message;
      g_error_free(error);
      if (bin) gst_object_unref(bin);
      return nullptr;
    }
    return bin;
  }
  QString microphone() const override { return audio_; }

 private:
  QString label_, video_, audio_;
};

class NoCameras final : public CameraBackend {
 public:
  QList<CameraInfo> cameras() override { return {}; }
  GstElement* makeSource(const CameraInfo&) override { return nullptr; }
  QString microphone() const override { return {}; }
};

const QString kTestTone = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.1");
const QString kSilence = QStringLiteral("audiotestsrc is-live=true wave=silence");

}  // namespace

CameraBackend::~CameraBackend() = default;

std::shared_ptr<CameraBackend> deviceCameras() { return std::make_shared<DeviceCameras>(); }

std::shared_ptr<CameraBackend> describedCamera(const QString& label, const QString& video, const QString& audio) {
  return std::make_shared<DescribedCamera>(label, video, audio);
}

std::shared_ptr<CameraBackend> stillPictureCamera(const QString& imagePath) {
  // The path is one quoted property value of the fragment: quotes and backslashes escaped.
  QString quoted = imagePath;
  quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
  // The decoder is named: decodebin's late pads do not link inside a described bin.
  const QString suffix = QFileInfo(imagePath).suffix().toLower();
  const QString decoder = suffix == u"jpg" || suffix == u"jpeg" ? QStringLiteral("jpegdec") : QStringLiteral("pngdec");
  const QString video = QStringLiteral(
                            "filesrc location=\"%1\" ! %2 ! videoconvert ! imagefreeze is-live=true ! "
                            "video/x-raw,framerate=15/1")
                            .arg(quoted, decoder);
  return describedCamera(QFileInfo(imagePath).fileName(), video, kSilence);
}

std::shared_ptr<CameraBackend> noCameras() { return std::make_shared<NoCameras>(); }

std::optional<CameraInfo> chooseNoteCamera(const QList<CameraInfo>& cameras) {
  for (const CameraInfo& c : cameras)
    if (c.facesUser) return c;
  if (cameras.isEmpty()) return std::nullopt;
  return cameras.first();
}

const Provider<std::shared_ptr<CameraBackend>> cameraBackendProvider(
    QStringLiteral("cameraBackendProvider"), [](Ref&) -> std::shared_ptr<CameraBackend> {
      const QString choice = qEnvironmentVariable("TARN_CAMERA").trimmed();
      if (choice == u"none") return noCameras();
      if (choice == u"test")
        return describedCamera(QStringLiteral("Test camera"),
                               QStringLiteral("videotestsrc is-live=true pattern=ball ! video/x-raw,framerate=25/1"),
                               kTestTone);
      if (!choice.isEmpty()) return stillPictureCamera(choice);
      return deviceCameras();
    });

}  // namespace tarn::platform::camera
