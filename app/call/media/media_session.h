#pragma once
// The media session of one call: the microphone opened for it, the optional camera or screen,
// one current peer connection and at most one pending replacement (ICE restart, or a peer with a
// new ICE or DTLS identity), the local descriptions that go into SIP messages (candidates
// included: SIP does not trickle) and the remote video streams the video views show.
//
// Every local description is rewritten with mungeLocalDescription before it is installed and
// every remote one cleaned with sanitizeRemoteDescription. The SIP call object drives the session
// on the event loop; operations interleave at their waits and re-check `closed` after each.
// Failures of secondary steps (directions, tracks, parameters, closing) are swallowed.

#include "app/call/media/audio_settings.h"
#include "app/call/media/call_errors.h"
#include "app/call/media/conference_room.h"
#include "app/call/media/local_video.h"
#include "app/call/media/media_stats.h"
#include "app/call/media/remote_video_layout.h"
#include "app/call/media/session_audio.h"
#include "app/call/media/session_gathering.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/promise.h"
#include "app/platform/media/media_engine.h"
#include "app/platform/media/peer_connection.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::platform::media {
class VideoFrameSource;
}

namespace tarn::call {

using types::MediaConnectionState;
using types::SipEngineErrorKind;

// One ICE server as provisioned. The credential is a secret: it never goes into text.
struct IceServerConfig {
  QStringList urls;
  std::optional<QString> username;
  std::optional<QString> credential;
  QString toString() const;
  bool operator==(const IceServerConfig&) const = default;
};

QVariantList iceServersToMaps(const QList<IceServerConfig>& servers);
QVariantMap audioCaptureConstraints(const AudioProcessing& processing);
QVariantMap cameraConstraints(const QString& cameraId);
// The peer-connection configuration map: iceServers, sdpSemantics, bundlePolicy, rtcpMuxPolicy.
QVariantMap peerConnectionConfiguration(const QList<IceServerConfig>& servers);
platform::media::RtcConfiguration toRtcConfiguration(const QVariantMap& configuration);

struct VideoRoster {
  std::optional<platform::media::MediaStream> localStream;
  std::shared_ptr<platform::media::VideoFrameSource> localFrames;  // self view of localStream
  RemoteStreamPtr fallbackRemoteStream;
  bool screenSharing = false;
  bool frontCamera = true;
  bool remoteSlides = false;
  // The machine has no camera: the camera track sends a moving test picture.
  bool testPicture = false;
  QList<VideoParticipant> participants;
  std::optional<ConferenceRoom> room;  // the call's conference room (the engine adds it)
};

class WebRtcMediaSession;

class MediaSessionFactory {
 public:
  // settings: the stored audio settings (none: defaults). engine: capture sources and the
  // options for every peer connection (tests use test sources and pin loopback).
  explicit MediaSessionFactory(std::shared_ptr<AudioSettingsStore> settings = {},
                               platform::media::EngineOptions engine = {}, platform::TimerService* timers = nullptr,
                               platform::Clock* clock = nullptr);

  // Opens the microphone and builds the session with its first peer connection; a machine
  // without a working microphone gets a session that sends silence (microphoneMissing).
  // Throws SipEngineException microphoneUnavailable when the capture gives no audio track.
  QCoro::Task<std::shared_ptr<WebRtcMediaSession>> create(QList<IceServerConfig> iceServers);
  // The stored camera: its id when a camera has it, else the camera with its label, else empty.
  QCoro::Task<QString> preferredCameraId();

  const platform::media::EngineOptions& engineOptions() const { return engine_; }
  platform::TimerService& timers() const { return *timers_; }
  platform::Clock& clock() const { return *clock_; }

 private:
  std::shared_ptr<AudioSettingsStore> settings_;
  platform::media::EngineOptions engine_;
  platform::TimerService* timers_;
  platform::Clock* clock_;
};

class WebRtcMediaSession : public QObject {
  Q_OBJECT
 public:
  WebRtcMediaSession(MediaSessionFactory* factory, QVariantMap configuration,
                     std::unique_ptr<platform::media::MediaEngine> engine, platform::media::MediaStream microphone);
  ~WebRtcMediaSession() override;

  // Builds the first peer connection (the factory's last step).
  void start();

  QCoro::Task<QString> createOffer(bool hold = false, bool restartIce = false);
  QCoro::Task<QString> answerOffer(QString offer);
  QCoro::Task<void> applyAnswer(QString answer, bool provisional = false);
  QCoro::Task<void> rollback();  // never throws
  void updateIceServers(const QList<IceServerConfig>& servers);
  VideoRoster videoRoster() const;
  QCoro::Task<MediaStats> stats();
  void close();

  // Pieces the SIP side and the video views read.
  bool isClosed() const { return closed_; }
  const QVariantMap& configuration() const { return configuration_; }
  bool hasPendingPeerConnection() const { return pending_ != nullptr; }
  platform::media::PeerConnection* peerConnection() const { return current_.get(); }
  // The last offer or answer handed to the SIP side, with this session's own origin line.
  const QString& lastLocalDescription() const { return lastLocal_; }
  platform::media::PeerConnection* pendingPeerConnection() const { return pending_.get(); }
  platform::media::MediaEngine* engine() const { return engine_.get(); }
  // The microphone, its mute and devices, the key tones.
  SessionAudio& audio() { return audio_; }
  const SessionAudio& audio() const { return audio_; }
  bool receiveVideo() const { return receiveVideo_; }
  // The far end's video streams and their layout.
  const RemoteVideoLayout& remoteVideo() const { return remote_; }
  // The camera or the shared screen the call sends.
  LocalVideo& video() { return video_; }
  const LocalVideo& video() const { return video_; }

  // The waits for the candidates of each description made.
  SessionGathering& gathering() { return gathering_; }

  void notifyChanged();
  void onConnectionState(platform::media::PeerConnection* pc, platform::media::PeerConnectionState state);

 signals:
  void connectionStateChanged(tarn::types::MediaConnectionState state);
  void changed();

 private:
  friend class LocalVideo;
  friend class SessionAudio;
  friend class SessionGathering;
  std::unique_ptr<platform::media::PeerConnection> buildPeerConnection();
  void setDirections(platform::media::PeerConnection* pc, bool hold);
  // Our origin on a description we hand out (webrtcbin copies the offerer's into its answers and
  // a new peer connection starts its own): one session id for the call, the version one up for
  // each changed description (RFC 3264 5, 8).
  QString withOwnOrigin(const QString& sdp);
  void dropPending();

  MediaSessionFactory* factory_;
  QVariantMap configuration_;
  std::unique_ptr<platform::media::MediaEngine> engine_;
  SessionAudio audio_;
  std::unique_ptr<platform::media::PeerConnection> current_;
  std::unique_ptr<platform::media::PeerConnection> pending_;
  bool closed_ = false;
  SessionGathering gathering_{*this};
  LocalVideo video_{*this};
  RemoteVideoLayout remote_;
  bool receiveVideo_ = false;
  QString originId_;
  quint64 originVersion_ = 0;
  QString lastLocal_;
  // Old peer connections are deleted on a later turn: their own coroutines may still unwind.
  void retire(std::unique_ptr<platform::media::PeerConnection> pc);
};

}  // namespace tarn::call
