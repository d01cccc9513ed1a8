#pragma once
// The WebRTC media engine over GStreamer: one MediaEngine is one pipeline that holds the
// local capture (microphone, camera, screen), the far-end playback and every peer connection
// made from it, so that a replacement peer connection (ICE restart) is fed from the same
// capture while the current one still runs. Tracks go only to peer connections of their engine.
//
// Threads: the engine, its tracks and peer connections are used from the Qt event loop only.
// GStreamer's streaming threads never touch them: each GStreamer callback is posted to the
// event loop through a Relay (gst_relay.h) that a closing object shuts first.

#include "app/platform/media/rtc_types.h"

#include <QtCore/QHash>
#include <QtCore/QObject>

#include <atomic>
#include <memory>
#include <optional>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstDevice GstDevice;
typedef struct _GstObject GstObject;

namespace tarn::platform::media {

// The id a device is listed and chosen by: its internal name, else the first of its path or
// node properties, else its display name.
QString mediaDeviceId(GstDevice* device);

class PeerConnection;
class VideoFrameSource;

struct EngineOptions {
  // test: audiotestsrc / videotestsrc and silent sinks, so that no sound card or camera is needed.
  enum class Sources { devices, test };
  Sources sources = Sources::devices;
  double testToneHz = 440;
  // Keeps the decoded far-end audio (48 kHz mono S16) for inspection (takePlaybackSamples).
  bool playbackTap = false;
  // With test sources: the far end still plays to a real output device (tests that record it).
  bool devicePlayback = false;
  // With test sources: the screen is still captured from the X11 display (tests on Xvfb).
  bool displayCapture = false;
  // Echo cancelling, noise suppression and gain control also on test sources (devices get
  // them from the capture constraints).
  bool processTestSources = false;
  // With test sources: the microphone sends back what the far end says (an echo line).
  bool echoFarEnd = false;
  // With test sources: how the microphone behaves. missing: it cannot be opened (a machine
  // without one); failing: it stops with an error once it has started to capture.
  enum class TestMicrophone { tone, missing, failing };
  TestMicrophone testMicrophone = TestMicrophone::tone;
  // Extra options for every peer connection made by this engine (tests pin loopback, relay).
  QStringList localAddresses;
  QString iceTransportPolicy;  // empty: the configuration's own
};

struct AudioConstraints {
  bool echoCancellation = true;
  bool noiseSuppression = true;
  bool autoGainControl = true;
  int channelCount = 1;
  QString deviceId;  // empty: the selected or default input
};

// The engine's one raw audio format: each captured track, the playback mix and every far-end
// stream are 16-bit mono at 48 kHz, so senders and the mixer convert nothing.
inline constexpr const char* kRawAudioCaps = "audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved";

// The camera id of a moving test picture, for machines without a camera.
inline constexpr const char* kTestPictureCamera = "test-picture";

struct VideoConstraints {
  QString deviceId;
  QString facingMode = QStringLiteral("user");
  int width = 1280;
  int height = 720;
  int frameRate = 30;
};

struct DisplayConstraints {
  // X11 window id (decimal or 0x...), a desktop portal cast's id ("portal:<n>"), empty: the
  // whole X11 display.
  QString sourceId;
  int frameRate = 30;
};

struct MediaDeviceInfo {
  QString deviceId;
  QString kind;  // audioinput, audiooutput, videoinput
  QString label;
};

// A local capture. Disabling it sends silence (audio) or black frames are not sent (video);
// stop() releases the source.
class MediaStreamTrack {
 public:
  MediaStreamTrack(MediaKind kind, QString id, QList<GstElement*> elements, GstElement* tee, GstElement* gate);
  ~MediaStreamTrack();
  MediaKind kind() const { return kind_; }
  QString id() const { return id_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // The microphone could not be opened or failed: the track sends silence in its place.
  bool silent() const { return silent_; }
  void setSilent(bool silent) { silent_ = silent; }
  bool ended() const { return ended_; }
  void stop();
  // RMS level of the captured audio, 0..1 (after processing, before muting).
  double level() const { return level_->load(); }

  GstElement* tee() const { return tee_; }
  GstElement* source() const { return elements_.isEmpty() ? nullptr : elements_.first(); }
  void replaceSource(GstElement* source);
  void adopt(const QList<GstElement*>& elements) { elements_ << elements; }
  // Something the source needs while it captures (a portal cast's session); let go on stop.
  void keepWhileCapturing(std::shared_ptr<void> held) { held_ = std::move(held); }
  // Pipeline internals for the engine.
  std::shared_ptr<std::atomic<double>> levelCell() const { return level_; }
  std::shared_ptr<std::atomic<qint64>> frameCell() const { return frames_; }
  qint64 framesCaptured() const { return frames_->load(); }

 private:
  MediaKind kind_;
  QString id_;
  QList<GstElement*> elements_;  // source first, tee last
  GstElement* tee_ = nullptr;
  GstElement* gate_ = nullptr;  // volume (audio) or valve (video)
  bool enabled_ = true;
  bool ended_ = false;
  bool silent_ = false;
  std::shared_ptr<void> held_;
  std::shared_ptr<std::atomic<double>> level_ = std::make_shared<std::atomic<double>>(0.0);
  std::shared_ptr<std::atomic<qint64>> frames_ = std::make_shared<std::atomic<qint64>>(0);
};
using TrackPtr = std::shared_ptr<MediaStreamTrack>;

struct MediaStream {
  QString id;
  QList<TrackPtr> tracks;
  QList<TrackPtr> audioTracks() const;
  QList<TrackPtr> videoTracks() const;
  bool isEmpty() const { return tracks.isEmpty(); }
};

class MediaEngine : public QObject {
  Q_OBJECT
 public:
  explicit MediaEngine(EngineOptions options = {}, QObject* parent = nullptr);
  ~MediaEngine() override;

  const EngineOptions& options() const { return options_; }

  // Throws MediaError when a camera cannot be opened. A microphone that cannot be opened is
  // replaced by silence (the track says so), and so is one that fails while it captures
  // (microphoneLost follows): a call goes on without one.
  MediaStream getUserMedia(const std::optional<AudioConstraints>& audio, const std::optional<VideoConstraints>& video);
  MediaStream getDisplayMedia(const DisplayConstraints& constraints);
  // The frames of a local video track for a self view (made once per track).
  std::shared_ptr<VideoFrameSource> preview(const TrackPtr& track);
  // Switches the camera track to the next camera; answers whether it shows the front camera.
  bool switchCamera(const TrackPtr& track);

  static QList<MediaDeviceInfo> enumerateDevices();
  // Device choice for captures opened afterwards and for the playback; false when unknown.
  bool selectAudioInput(const QString& deviceId);
  bool selectAudioOutput(const QString& deviceId);
  QString selectedAudioInput() const { return inputId_; }
  QString selectedAudioOutput() const { return outputId_; }
  // No speakerphone on the desktop: always false.
  bool setSpeakerphone(bool on);

  std::unique_ptr<PeerConnection> createPeerConnection(const RtcConfiguration& configuration);

  // Far-end audio after mixing: RMS level 0..1 and, with playbackTap, the samples so far.
  double playbackLevel() const { return playbackLevel_->load(); }
  QByteArray takePlaybackSamples();

  // Internals for peer connections.
  GstElement* pipeline() const { return pipeline_; }
  GstPad* requestPlaybackPad();
  void releasePlaybackPad(GstPad* pad);
  QString nextName(const char* prefix);

 signals:
  void error(const QString& message);
  // A microphone track that captured failed and sends silence now.
  void microphoneLost();

 private:
  void buildPlayback();
  GstElement* makeAudioSource(const AudioConstraints& c);
  GstElement* makeSilentSource();
  // An error of `source` (or an element inside it): the microphone it belongs to goes silent.
  void onSourceError(GstObject* source);
  // Ends `chain` (source first) with the gate and the tee, starts it in the pipeline, and makes
  // its track with the level (audio) or frame (video) probe.
  TrackPtr startTrack(MediaKind kind, QList<GstElement*> chain);

  EngineOptions options_;
  GstElement* pipeline_ = nullptr;
  GstElement* mixer_ = nullptr;
  GstElement* playbackSink_ = nullptr;
  QString echoProbe_;  // name of the playback's echo probe, empty without one
  QString inputId_;
  QString outputId_;
  int serial_ = 0;
  std::shared_ptr<std::atomic<double>> playbackLevel_ = std::make_shared<std::atomic<double>>(0.0);

 public:
  struct Tap;

 private:
  std::shared_ptr<Tap> tap_;
  QHash<QString, std::shared_ptr<VideoFrameSource>> previews_;  // by track id
  QList<std::weak_ptr<MediaStreamTrack>> microphones_;
  std::shared_ptr<struct Relay> relay_;
};

// Initialises GStreamer once; throws MediaError when an element the engine needs is missing.
void ensureGstreamer();

}  // namespace tarn::platform::media
