// The peer connection itself: its webrtcbin and signals, ICE servers and states, transceivers added, closing.
#include "app/platform/media/peer_connection.h"
#include "app/platform/media/peer_connection_parts.h"

#include "app/platform/media/video_frame_source.h"

#include <QtCore/QDebug>
#include <QtCore/QUrl>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <vector>

namespace tarn::platform::media {

using namespace detail;

QString sdpTypeName(SdpType type) {
  switch (type) {
    case SdpType::offer:
      return QStringLiteral("offer");
    case SdpType::pranswer:
      return QStringLiteral("pranswer");
    case SdpType::answer:
      return QStringLiteral("answer");
    case SdpType::rollback:
      return QStringLiteral("rollback");
  }
  return {};
}

QString directionName(Direction d) {
  switch (d) {
    case Direction::sendrecv:
      return QStringLiteral("sendrecv");
    case Direction::sendonly:
      return QStringLiteral("sendonly");
    case Direction::recvonly:
      return QStringLiteral("recvonly");
    case Direction::inactive:
      return QStringLiteral("inactive");
  }
  return {};
}

QString peerConnectionStateName(PeerConnectionState s) {
  switch (s) {
    case PeerConnectionState::new_:
      return QStringLiteral("new");
    case PeerConnectionState::connecting:
      return QStringLiteral("connecting");
    case PeerConnectionState::connected:
      return QStringLiteral("connected");
    case PeerConnectionState::disconnected:
      return QStringLiteral("disconnected");
    case PeerConnectionState::failed:
      return QStringLiteral("failed");
    case PeerConnectionState::closed:
      return QStringLiteral("closed");
  }
  return {};
}

namespace {

GstElement* findChildByFactory(GstElement* bin, const char* factory) {
  GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
  GValue item = G_VALUE_INIT;
  GstElement* found = nullptr;
  while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
    auto* e = GST_ELEMENT(g_value_get_object(&item));
    GstElementFactory* f = gst_element_get_factory(e);
    if (f && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)), factory) == 0)
      found = GST_ELEMENT(gst_object_ref(e));
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  return found;
}

QString turnUri(const QString& url, const IceServer& s) {
  // turn:host:port?transport=udp -> turn://user:pass@host:port?transport=udp
  const int colon = url.indexOf(u':');
  const QString scheme = url.left(colon);
  const QString rest = url.mid(colon + 1);
  const QString user = QString::fromUtf8(QUrl::toPercentEncoding(s.username));
  const QString pass = QString::fromUtf8(QUrl::toPercentEncoding(s.credential));
  return scheme + QStringLiteral("://") + user + u':' + pass + u'@' + rest;
}

}  // namespace

// ---- peer connection ----

struct PcSignals {
  static void connection(GstElement* webrtc, GParamSpec*, gpointer data);
  static void gathering(GstElement* webrtc, GParamSpec*, gpointer data);
  static void candidate(GstElement*, guint mline, gchar* candidate, gpointer data);
  static void padAdded(GstElement*, GstPad* pad, gpointer data);
};

// The relay of a peer connection knows its target's type; the callbacks reach it through this.
struct PcRelay : Relay {
  explicit PcRelay(PeerConnection* pc) : Relay(pc), pc(pc) {}
  PeerConnection* pc;

  // Receive pads held by a blocking probe until the event loop has built their chain. A held
  // streaming thread keeps its pad's stream lock, so stopping webrtcbin with a probe still in
  // place would wait for it forever: close() lets them all go first.
  struct Held {
    GstPad* pad;
    gulong probe;
  };
  // False (and nothing held) once released.
  bool keepHeld(GstPad* pad, gulong probe) {
    std::lock_guard lock(heldMutex);
    if (released) return false;
    held.push_back({pad, probe});
    return true;
  }
  // Removes the probe unless close() already did; true when it was still held.
  bool letGo(GstPad* pad, gulong probe) {
    std::lock_guard lock(heldMutex);
    for (auto it = held.begin(); it != held.end(); ++it)
      if (it->pad == pad && it->probe == probe) {
        held.erase(it);
        gst_pad_remove_probe(pad, probe);
        return true;
      }
    return false;
  }
  void releaseAll() {
    std::lock_guard lock(heldMutex);
    released = true;
    for (const Held& h : std::exchange(held, {})) gst_pad_remove_probe(h.pad, h.probe);
  }

  std::mutex heldMutex;
  std::vector<Held> held;
  bool released = false;
};

void PcSignals::connection(GstElement* webrtc, GParamSpec*, gpointer data) {
  GstWebRTCPeerConnectionState s;
  g_object_get(webrtc, "connection-state", &s, nullptr);
  auto& relay = static_cast<PcRelay&>(Relay::of(data));
  PeerConnection* pc = relay.pc;
  relay.post([pc, s] {
    static const PeerConnectionState map[] = {PeerConnectionState::new_,      PeerConnectionState::connecting,
                                              PeerConnectionState::connected, PeerConnectionState::disconnected,
                                              PeerConnectionState::failed,    PeerConnectionState::closed};
    if (pc->isClosed()) return;
    pc->setConnectionState((int(s) >= 0 && int(s) < 6) ? map[int(s)] : PeerConnectionState::failed);
  });
}

void PcSignals::gathering(GstElement* webrtc, GParamSpec*, gpointer data) {
  GstWebRTCICEGatheringState s;
  g_object_get(webrtc, "ice-gathering-state", &s, nullptr);
  auto& relay = static_cast<PcRelay&>(Relay::of(data));
  PeerConnection* pc = relay.pc;
  const auto state = s == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE    ? IceGatheringState::complete
                     : s == GST_WEBRTC_ICE_GATHERING_STATE_GATHERING ? IceGatheringState::gathering
                                                                     : IceGatheringState::new_;
  relay.post([pc, state] {
    if (!pc->isClosed()) emit pc->iceGatheringStateChanged(state);
  });
}

void PcSignals::candidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
  auto& relay = static_cast<PcRelay&>(Relay::of(data));
  PeerConnection* pc = relay.pc;
  QString text = QString::fromUtf8(candidate);
  relay.post([pc, text, mline] {
    if (pc->isClosed()) return;
    pc->addGatheredCandidate(int(mline), text);
    emit pc->iceCandidate(text, int(mline));
  });
}

namespace {
struct PadHandoff {
  GstPad* pad;
  gulong probe;
};
GstPadProbeReturn holdPad(GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }

// Whether an interface is up with an address the ICE agent gathers by itself: IPv4, or IPv6
// that is not link-local (it leaves loopback out).
bool hasGatheredInterface() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return true;  // unknown: leave the gathering to the agent
  bool found = false;
  for (const ifaddrs* i = list; i && !found; i = i->ifa_next) {
    if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    if (i->ifa_addr->sa_family == AF_INET) found = true;
    if (i->ifa_addr->sa_family == AF_INET6)
      found = !IN6_IS_ADDR_LINKLOCAL(&reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr);
  }
  ::freeifaddrs(list);
  return found;
}

// The agent's own gathering, except on a machine with nothing but loopback: there it would
// offer no candidate at all, while peers on the same machine are still reachable.
QStringList addressesToGather(const QStringList& configured) {
  if (!configured.isEmpty() || hasGatheredInterface()) return configured;
  return {QStringLiteral("127.0.0.1")};
}
}  // namespace

void PcSignals::padAdded(GstElement*, GstPad* pad, gpointer data) {
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  auto& relay = static_cast<PcRelay&>(Relay::of(data));
  PeerConnection* pc = relay.pc;
  // Hold the data until the event loop has built the receive chain.
  const gulong probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, holdPad, nullptr, nullptr);
  if (!relay.keepHeld(pad, probe)) {
    gst_pad_remove_probe(pad, probe);  // closing: nothing will build a chain for it
    return;
  }
  gst_object_ref(pad);
  auto shared = std::static_pointer_cast<PcRelay>(*static_cast<std::shared_ptr<Relay>*>(data));
  relay.post([pc, pad, probe, shared] {
    if (!pc->isClosed()) pc->handlePad(pad);
    shared->letGo(pad, probe);
    gst_object_unref(pad);
  });
}

PeerConnection::PeerConnection(MediaEngine* engine, const RtcConfiguration& configuration)
    : engine_(engine), config_(configuration) {
  relay_ = std::make_shared<PcRelay>(this);
  eventPts_[0] = std::make_shared<std::atomic<quint64>>(0);
  eventPts_[1] = std::make_shared<std::atomic<quint64>>(0);
  webrtc_ = gst_element_factory_make("webrtcbin", engine->nextName("pc").toUtf8().constData());
  if (!webrtc_) throw MediaError("webrtcbin is not available");
  const QString bp = config_.bundlePolicy;
  // webrtcbin has no balanced policy; max-compat also gives every section its own transport.
  const int bundle = bp == u"max-bundle" ? GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE : GST_WEBRTC_BUNDLE_POLICY_MAX_COMPAT;
  g_object_set(webrtc_, "bundle-policy", bundle, "latency", 60, nullptr);
  if (config_.iceTransportPolicy == u"relay")
    g_object_set(webrtc_, "ice-transport-policy", GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY, nullptr);
  GObject* ice = nullptr;
  g_object_get(webrtc_, "ice-agent", &ice, nullptr);
  if (ice) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "ice-tcp")) g_object_set(ice, "ice-tcp", FALSE, nullptr);
    for (const QString& a : addressesToGather(config_.localAddresses)) {
      gboolean ok = FALSE;
      g_signal_emit_by_name(ice, "add-local-ip-address", a.toUtf8().constData(), &ok);
    }
    g_object_unref(ice);
  }
  applyIceServers();

  auto hold = [this] { return Relay::hold(relay_); };
  auto notify = reinterpret_cast<GClosureNotify>(&Relay::releaseClosure);
  g_signal_connect_data(webrtc_, "notify::connection-state", G_CALLBACK(PcSignals::connection), hold(), notify,
                        GConnectFlags(0));
  g_signal_connect_data(webrtc_, "notify::ice-gathering-state", G_CALLBACK(PcSignals::gathering), hold(), notify,
                        GConnectFlags(0));
  g_signal_connect_data(webrtc_, "on-ice-candidate", G_CALLBACK(PcSignals::candidate), hold(), notify,
                        GConnectFlags(0));
  g_signal_connect_data(webrtc_, "pad-added", G_CALLBACK(PcSignals::padAdded), hold(), notify, GConnectFlags(0));

  if (GstElement* rtpbin = findChildByFactory(webrtc_, "rtpbin")) {
    auto* tap = new EventTap{relay_, eventPts_[0], eventPts_[1], this, {}, {}};
    g_signal_connect_data(
        rtpbin, "pad-added", G_CALLBACK(onRtpBinPad), tap,
        [](gpointer d, GClosure*) { delete static_cast<EventTap*>(d); }, GConnectFlags(0));
    gst_object_unref(rtpbin);
  }
  connect(this, &PeerConnection::telephoneEvent, this, [this](int e) { dtmf_.receivedEvents_ << e; });

  gst_bin_add(GST_BIN(engine->pipeline()), webrtc_);
  gst_element_sync_state_with_parent(webrtc_);
  dtmf_.dtmfTimer_.setSingleShot(true);
  connect(&dtmf_.dtmfTimer_, &QTimer::timeout, this, [this] { dtmf_.playDtmf(); });
}

PeerConnection::~PeerConnection() { close(); }

void PeerConnection::applyIceServers() {
  bool stunSet = false;
  bool turnSet = false;
  refusedIceServers_.clear();
  for (const IceServer& s : config_.iceServers) {
    for (const QString& url : s.urls) {
      if (url.startsWith(u"turns:")) {
        // The ICE agent opens no TLS session for these: the TURN requests, the credentials'
        // message integrity and the relayed media would go to the server in the clear.
        const RefusedIceServer refused{url, QStringLiteral("TURN over TLS is not supported by the ICE agent")};
        qWarning().noquote() << "[media] ICE server refused:" << refused.url << "-" << refused.reason;
        refusedIceServers_ << refused;
      } else if (url.startsWith(u"stun:")) {
        if (stunSet) continue;
        const QString uri = QStringLiteral("stun://") + url.mid(5);
        g_object_set(webrtc_, "stun-server", uri.toUtf8().constData(), nullptr);
        stunSet = true;
      } else if (url.startsWith(u"turn:")) {
        const QByteArray uri = turnUri(url, s).toUtf8();
        if (!turnSet) {
          g_object_set(webrtc_, "turn-server", uri.constData(), nullptr);
          turnSet = true;
        } else {
          gboolean ok = FALSE;
          g_signal_emit_by_name(webrtc_, "add-turn-server", uri.constData(), &ok);
        }
      }
    }
  }
}

void PeerConnection::setConfiguration(const RtcConfiguration& c) {
  if (closed_) return;
  config_.iceServers = c.iceServers;
  applyIceServers();
}

TransceiverPtr PeerConnection::transceiverFor(GstWebRTCRTPTransceiver* t) {
  for (const auto& x : transceivers_)
    if (x->gst() == t) return x;
  return {};
}

TransceiverPtr PeerConnection::addTrack(const TrackPtr& track, const QString& streamId) {
  // A transceiver of the same kind that sends nothing yet takes the track (as after an offer).
  for (const auto& t : transceivers_) {
    if (t->kind() == track->kind() && !t->senderTrack() && t->direction() != Direction::inactive) {
      if (t->direction() == Direction::recvonly) t->setDirection(Direction::sendrecv);
      t->replaceTrack(track);
      return t;
    }
  }
  return addTransceiver(track->kind(), Direction::sendrecv, track, streamId);
}

TransceiverPtr PeerConnection::addTransceiver(MediaKind kind, Direction direction, const TrackPtr& track,
                                              const QString&) {
  if (closed_) throw MediaError("the peer connection is closed");
  GstCaps* caps = gst_caps_from_string(kind == MediaKind::audio ? kAudioPadCaps : kVideoCaps);
  GstPad* pad = gst_element_request_pad(
      webrtc_, gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(webrtc_), "sink_%u"), nullptr, caps);
  gst_caps_unref(caps);
  if (!pad) throw MediaError("no transceiver could be added");
  GstWebRTCRTPTransceiver* gt = nullptr;
  g_object_get(pad, "transceiver", &gt, nullptr);
  if (!gt) {
    gst_element_release_request_pad(webrtc_, pad);
    gst_object_unref(pad);
    throw MediaError("no transceiver could be added");
  }
  GstCaps* prefs = gst_caps_from_string(kind == MediaKind::audio ? kAudioCaps : kVideoCaps);  // NOLINT
  g_object_set(gt, "codec-preferences", prefs, nullptr);
  gst_caps_unref(prefs);
  if (kind == MediaKind::video) g_object_set(gt, "do-nack", TRUE, nullptr);
  auto t = std::make_shared<RtpTransceiver>(this, kind, gt);
  gst_object_unref(gt);
  t->setDirection(direction);
  transceivers_ << t;
  // The branch owns the pad from here on.
  t->ensureBranchWithPad(pad);
  if (track) t->replaceTrack(track);
  return t;
}

IceGatheringState PeerConnection::iceGatheringState() const {
  if (closed_) return IceGatheringState::complete;
  GstWebRTCICEGatheringState s;
  g_object_get(webrtc_, "ice-gathering-state", &s, nullptr);
  return s == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE    ? IceGatheringState::complete
         : s == GST_WEBRTC_ICE_GATHERING_STATE_GATHERING ? IceGatheringState::gathering
                                                         : IceGatheringState::new_;
}

QString PeerConnection::iceConnectionState() const {
  if (closed_) return QStringLiteral("closed");
  GstWebRTCICEConnectionState s;
  g_object_get(webrtc_, "ice-connection-state", &s, nullptr);
  static const char* const names[] = {"new", "checking", "connected", "completed", "failed", "disconnected", "closed"};
  return (int(s) >= 0 && int(s) < 7) ? QLatin1String(names[int(s)]) : QStringLiteral("new");
}

void PeerConnection::addGatheredCandidate(int mline, const QString& candidate) {
  QString line = candidate.startsWith(u"a=") ? candidate.mid(2) : candidate;
  if (!gathered_[mline].contains(line)) gathered_[mline] << line;
}

void PeerConnection::setConnectionState(PeerConnectionState s) {
  if (closed_ || s == state_) return;
  state_ = s;
  emit connectionStateChanged(s);
}

// ---- closing ----

void PeerConnection::close() {
  if (closed_) return;
  closed_ = true;
  relay_->shut();
  static_cast<PcRelay&>(*relay_).releaseAll();
  dtmf_.stop();
  for (auto& op : std::exchange(cancelPending_, {})) op.cancel();
  // Senders leave the shared capture first (a flushing webrtcbin would stop its thread), then
  // webrtcbin stops, which releases sender threads it holds until negotiation.
  for (const auto& t : transceivers_)
    if (t->branch()) t->branch()->unlinkInput();
  stopElement(webrtc_);
  for (const auto& t : transceivers_) t->detach();
  for (auto& c : receive_) {
    for (GstElement* e : c.elements) stopElement(e);
    if (c.mixerPad) engine_->releasePlaybackPad(c.mixerPad);
    for (GstElement* e : c.elements) gst_bin_remove(GST_BIN(engine_->pipeline()), e);
    if (c.frames) c.frames->detach();
  }
  receive_.clear();
  gst_bin_remove(GST_BIN(engine_->pipeline()), webrtc_);
  webrtc_ = nullptr;
  state_ = PeerConnectionState::closed;
}

}  // namespace tarn::platform::media
