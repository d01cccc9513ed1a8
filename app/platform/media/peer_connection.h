#pragma once
// One WebRTC peer connection (a webrtcbin in its engine's pipeline), W3C-shaped: transceivers
// with senders fed from the engine's tracks, offer / answer and descriptions (its part
// PeerConnectionDescriptions), statistics, RTP DTMF (its part PeerConnectionDtmf).
//
// Descriptions are non-trickle: gathered candidates are written into the local description,
// which descriptions().localDescription() reads back.
// Used from the event loop only (see media_engine.h).

#include "app/platform/async/promise.h"
#include "app/platform/media/media_engine.h"
#include "app/platform/media/peer_connection_descriptions.h"
#include "app/platform/media/peer_connection_dtmf.h"
#include "app/platform/media/rtc_types.h"

#include <QtCore/QObject>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

typedef struct _GstElement GstElement;
typedef struct _GstWebRTCRTPTransceiver GstWebRTCRTPTransceiver;
typedef struct _GstStructure GstStructure;

namespace tarn::platform::media {

class PeerConnection;
struct SenderBranch;

class RtpTransceiver {
 public:
  RtpTransceiver(PeerConnection* pc, MediaKind kind, GstWebRTCRTPTransceiver* t);
  ~RtpTransceiver();
  MediaKind kind() const { return kind_; }
  QString mid() const;
  std::optional<int> mlineIndex() const;
  Direction direction() const { return direction_; }
  void setDirection(Direction d);
  // The direction of the last negotiation (none before one).
  std::optional<Direction> currentDirection() const { return current_; }

  TrackPtr senderTrack() const { return track_; }
  // Feeds the sender from another track of the engine, or none (sends nothing); no renegotiation.
  bool replaceTrack(const TrackPtr& track);
  // Sender parameters: one encoding, its bitrate ceiling and active flag.
  void setMaxBitrate(int bitsPerSecond);
  void setActive(bool active);
  bool active() const { return active_; }
  bool hasRemoteTrack() const { return remoteTrack_; }
  // The payload number of the audio codec (Opus): the one the peer's first offer gave it.
  void setAudioPayload(int pt);
  int audioPayload() const { return audioPayload_; }
  // The number the peer's latest offer gave Opus, which the sender's packets carry.
  void setWirePayload(int pt);
  int wirePayload() const { return wirePayload_; }
  // An offer without Opus that has PCMU: the sender encodes G.711 mu-law (payload 0) instead.
  void useOnlyPcmu();
  bool sendsPcmu() const { return pcmu_; }

  // Internals.
  GstWebRTCRTPTransceiver* gst() const { return t_; }
  void setCurrentDirection(std::optional<Direction> d);
  void markNegotiated() { negotiated_ = true; }
  void setRemoteTrack() { remoteTrack_ = true; }
  SenderBranch* branch() const { return branch_.get(); }
  void ensureBranch();
  void ensureBranchWithPad(struct _GstPad* pad);
  void detach();

 private:
  void updateGate();
  void adoptPayload();

  PeerConnection* pc_;
  MediaKind kind_;
  GstWebRTCRTPTransceiver* t_;
  Direction direction_ = Direction::sendrecv;
  std::optional<Direction> current_;
  TrackPtr track_;
  bool active_ = true;
  bool remoteTrack_ = false;
  bool negotiated_ = false;  // webrtcbin's own direction is fixed from here on
  int audioPayload_ = 111;
  int wirePayload_ = 111;
  bool pcmu_ = false;
  std::unique_ptr<SenderBranch> branch_;
};
using TransceiverPtr = std::shared_ptr<RtpTransceiver>;

// A remote track as it arrives: its kind, transceiver and stream ids; video comes with the
// frame source that renderers show.
struct RemoteTrack {
  MediaKind kind = MediaKind::audio;
  QString mid;
  QStringList streamIds;
  std::shared_ptr<VideoFrameSource> frames;
  TransceiverPtr transceiver;
};

class PeerConnection : public QObject {
  Q_OBJECT
 public:
  PeerConnection(MediaEngine* engine, const RtcConfiguration& configuration);
  ~PeerConnection() override;

  MediaEngine* engine() const { return engine_; }
  const RtcConfiguration& configuration() const { return config_; }
  // Applies new ICE servers; the transport policy and local addresses stay.
  void setConfiguration(const RtcConfiguration& configuration);
  // URLs of the current ICE servers that are not used (each also logged once when applied).
  QList<RefusedIceServer> refusedIceServers() const { return refusedIceServers_; }

  TransceiverPtr addTrack(const TrackPtr& track, const QString& streamId);
  TransceiverPtr addTransceiver(MediaKind kind, Direction direction, const TrackPtr& track = {},
                                const QString& streamId = {});
  QList<TransceiverPtr> transceivers() const { return transceivers_; }

  // Offers, answers and the descriptions.
  PeerConnectionDescriptions& descriptions() { return descriptions_; }
  const PeerConnectionDescriptions& descriptions() const { return descriptions_; }

  IceGatheringState iceGatheringState() const;
  QString iceConnectionState() const;  // new, checking, connected, completed, failed, disconnected, closed
  PeerConnectionState connectionState() const { return state_; }
  QCoro::Task<StatsReport> getStats();

  // RFC 4733 tones on the audio sender and the events received from the peer.
  PeerConnectionDtmf& dtmf() { return dtmf_; }

  void close();
  bool isClosed() const { return closed_; }

  // Internals.
  GstElement* webrtc() const { return webrtc_; }
  void handlePad(struct _GstPad* pad);
  void setConnectionState(PeerConnectionState s);
  void addGatheredCandidate(int mline, const QString& candidate);

 signals:
  void iceCandidate(const QString& candidate, int mlineIndex);
  void iceGatheringStateChanged(tarn::platform::media::IceGatheringState state);
  void connectionStateChanged(tarn::platform::media::PeerConnectionState state);
  void track(const tarn::platform::media::RemoteTrack& track);
  void telephoneEvent(int event);

 private:
  friend class PeerConnectionDescriptions;
  friend class PeerConnectionDtmf;
  void applyIceServers();
  StatsReport synthesiseStats(StatsReport report) const;
  TransceiverPtr transceiverFor(GstWebRTCRTPTransceiver* t);

  MediaEngine* engine_;
  RtcConfiguration config_;
  QList<RefusedIceServer> refusedIceServers_;
  GstElement* webrtc_ = nullptr;
  std::shared_ptr<Relay> relay_;
  QList<TransceiverPtr> transceivers_;
  PeerConnectionDescriptions descriptions_{*this};
  QMap<int, QStringList> gathered_;  // candidates per section, for descriptions of renegotiations
  PeerConnectionState state_ = PeerConnectionState::new_;
  bool closed_ = false;
  // Engine promises awaited on the event loop; closing rejects those still open.
  struct PendingOp {
    std::function<bool()> settled;
    std::function<void()> cancel;
  };
  QList<PendingOp> cancelPending_;
  template <typename T>
  void watch(Promise<T> p);
  // Emits `signal` on webrtcbin with `argument` and a promise; the reply reaches onReply on the
  // event loop (null when there is none).
  void emitWithReply(const char* signal, void* argument, std::function<void(const GstStructure*)> onReply);
  std::shared_ptr<std::atomic<quint64>> eventPts_[2];
  struct ReceiveChain {
    QList<GstElement*> elements;
    struct _GstPad* mixerPad = nullptr;
    MediaKind kind = MediaKind::audio;
    QString mid;
    std::shared_ptr<VideoFrameSource> frames;
    std::shared_ptr<std::atomic<qint64>> packets;
    QString encoding;
  };
  QList<ReceiveChain> receive_;
  PeerConnectionDtmf dtmf_{*this};
};

}  // namespace tarn::platform::media
