/*
 * Opens the microphone for a call, builds its peer connections and turns them into the offers and
 * answers that SIP carries. The factory creates the engine and the microphone stream, then the
 * session's start() builds the first connection. current_ carries the call, while pending_ holds
 * the connection of an ICE restart until its final answer arrives and it takes over. Signal
 * handlers compare the connection they came from with the one in use. closed_ is set once by
 * close(), and the operations check it before they begin and again after some of their waits.
 */
#include "app/call/media/media_session.h"
#include "app/call/media/media_session_steps.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/media/video_frame_source.h"
#include "app/sip/sdp/sdp_rewrite.h"
#include "app/types/enums/text_form.h"

#include <QtCore/QDebug>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>

namespace tarn::call {

namespace pm = platform::media;
using platform::Millis;
using namespace detail;

// ---- values handed to the engine ----

QString IceServerConfig::toString() const {
  // The TURN user name and credential are secrets; only the URLs print.
  return types::TextForm(u"IceServerConfig").add(urls.join(u' ')).str();
}

// A missing user name or credential leaves its key out, and toRtcConfiguration then reads it back
// as an empty string.
QVariantList iceServersToMaps(const QList<IceServerConfig>& servers) {
  QVariantList out;
  for (const auto& s : servers) {
    QVariantMap m{{QStringLiteral("urls"), s.urls}};
    if (s.username) m.insert(QStringLiteral("username"), *s.username);
    if (s.credential) m.insert(QStringLiteral("credential"), *s.credential);
    out << m;
  }
  return out;
}

// The same processing flags and single channel that create() hands to the engine; keep the two in
// step.
QVariantMap audioCaptureConstraints(const AudioProcessing& p) {
  return {{QStringLiteral("echoCancellation"), p.echoCancellation},
          {QStringLiteral("noiseSuppression"), p.noiseSuppression},
          {QStringLiteral("autoGainControl"), p.autoGainControl},
          {QStringLiteral("channelCount"), 1}};
}

// The size is only an ideal, so a camera that cannot do 1280 by 720 still opens, while 30 frames a
// second is also a ceiling. Without an id, facingMode alone guides the choice.
QVariantMap cameraConstraints(const QString& cameraId) {
  QVariantMap m{{QStringLiteral("facingMode"), QStringLiteral("user")},
                {QStringLiteral("width"), QVariantMap{{QStringLiteral("ideal"), 1280}}},
                {QStringLiteral("height"), QVariantMap{{QStringLiteral("ideal"), 720}}},
                {QStringLiteral("frameRate"), QVariantMap{{QStringLiteral("ideal"), 30}, {QStringLiteral("max"), 30}}}};
  if (!cameraId.isEmpty()) m.insert(QStringLiteral("deviceId"), cameraId);
  return m;
}

// Under the balanced policy a far end that does not bundle can still get separate audio and video
// transports. Requiring RTCP multiplexing keeps RTP and RTCP on one port.
QVariantMap peerConnectionConfiguration(const QList<IceServerConfig>& servers) {
  return {{QStringLiteral("iceServers"), iceServersToMaps(servers)},
          {QStringLiteral("sdpSemantics"), QStringLiteral("unified-plan")},
          {QStringLiteral("bundlePolicy"), QStringLiteral("balanced")},
          {QStringLiteral("rtcpMuxPolicy"), QStringLiteral("require")}};
}

pm::RtcConfiguration toRtcConfiguration(const QVariantMap& c) {
  pm::RtcConfiguration r;
  for (const QVariant& v : c.value(QStringLiteral("iceServers")).toList()) {
    const QVariantMap m = v.toMap();
    pm::IceServer s;
    const QVariant urls = m.value(QStringLiteral("urls"));
    // The WebRTC form allows one URL as plain text or a list of them; both end up as a list.
    s.urls = urls.typeId() == QMetaType::QString ? QStringList{urls.toString()} : urls.toStringList();
    s.username = m.value(QStringLiteral("username")).toString();
    s.credential = m.value(QStringLiteral("credential")).toString();
    r.iceServers << s;
  }
  r.bundlePolicy = c.value(QStringLiteral("bundlePolicy"), QStringLiteral("balanced")).toString();
  return r;
}

// ---- factory ----

MediaSessionFactory::MediaSessionFactory(std::shared_ptr<AudioSettingsStore> settings, pm::EngineOptions engine,
                                         platform::TimerService* timers, platform::Clock* clock)
    : settings_(std::move(settings)),
      engine_(std::move(engine)),
      timers_(timers ? timers : &platform::systemTimers()),
      clock_(clock ? clock : &platform::systemClock()) {}

// The settings are loaded before the microphone opens, because its processing flags go into the
// capture request. Without a settings store the defaults of AudioSettings apply.
QCoro::Task<std::shared_ptr<WebRtcMediaSession>> MediaSessionFactory::create(QList<IceServerConfig> iceServers) {
  AudioSettings settings;
  if (settings_) settings = co_await settings_->load();
  std::unique_ptr<pm::MediaEngine> engine;
  const pm::MediaStream mic = deviceOr(SipEngineErrorKind::microphoneUnavailable, [&] {
    // Built inside the guarded step, so an engine that cannot start is also reported as
    // microphoneUnavailable; the pointer lives outside because the session takes it over later.
    engine = std::make_unique<pm::MediaEngine>(engine_);
    pm::AudioConstraints audio;
    audio.echoCancellation = settings.processing.echoCancellation;
    audio.noiseSuppression = settings.processing.noiseSuppression;
    audio.autoGainControl = settings.processing.autoGainControl;
    audio.channelCount = 1;
    return engine->getUserMedia(audio, std::nullopt);
  });
  if (mic.audioTracks().isEmpty()) {
    for (const auto& t : mic.tracks) t->stop();
    throw SipEngineException(SipEngineErrorKind::microphoneUnavailable, QStringLiteral("no audio track"));
  }
  // Stored devices, every failure ignored.
  if (!settings.inputId.isEmpty() || !settings.outputId.isEmpty()) {
    const auto devices = pm::MediaEngine::enumerateDevices();
    const QString input =
        pickDevice(settings.inputId, settings.inputLabel, devicesOfKind(devices, QStringLiteral("audioinput")));
    // An empty pick means that no present device was chosen for the stored one; the engine then
    // keeps the device it already uses.
    if (!input.isEmpty()) engine->selectAudioInput(input);
    const QString output =
        pickDevice(settings.outputId, settings.outputLabel, devicesOfKind(devices, QStringLiteral("audiooutput")));
    if (!output.isEmpty()) engine->selectAudioOutput(output);
  }
  // The session receives this factory as a plain pointer and asks it for the preferred camera
  // later, so the factory must outlive its sessions.
  auto session =
      std::make_shared<WebRtcMediaSession>(this, peerConnectionConfiguration(iceServers), std::move(engine), mic);
  // A session that does not start gives the microphone back.
  auto closeMic = qScopeGuard([&] {
    for (const auto& t : mic.tracks) t->stop();
  });
  session->start();
  // From here on the session's close() stops the microphone; with the guard still armed, the call
  // would begin with a stopped track.
  closeMic.dismiss();
  co_return session;
}

// Answers an empty id when nothing is stored, nothing matches or the reading fails, so a settings
// problem never prevents the camera from being tried.
QCoro::Task<QString> MediaSessionFactory::preferredCameraId() {
  QCoro::Task<platform::Outcome<QString>> reading = platform::outcomeOf([&]() -> QCoro::Task<QString> {
    AudioSettings s;
    if (settings_) {
      QCoro::Task<AudioSettings> loading = settings_->load();
      s = co_await std::move(loading);
    }
    if (s.cameraId.isEmpty() && s.cameraLabel.isEmpty()) co_return QString();
    const auto cameras = devicesOfKind(pm::MediaEngine::enumerateDevices(), QStringLiteral("videoinput"));
    // Two passes, so an id match anywhere in the list beats an earlier label match. With id "a"
    // and label "USB" stored, and only a camera "b" labelled "USB" present, the answer is "b".
    for (const auto& c : cameras)
      if (!s.cameraId.isEmpty() && c.id == s.cameraId) co_return c.id;
    for (const auto& c : cameras)
      if (!s.cameraLabel.isEmpty() && c.label == s.cameraLabel) co_return c.id;
    co_return QString();
  });
  const platform::Outcome<QString> id = co_await std::move(reading);
  if (!id) skipped("reading the preferred camera", id.failure());
  co_return id ? id.value() : QString();
}

// ---- session ----

WebRtcMediaSession::WebRtcMediaSession(MediaSessionFactory* factory, QVariantMap configuration,
                                       std::unique_ptr<pm::MediaEngine> engine, pm::MediaStream microphone)
    : factory_(factory),
      configuration_(std::move(configuration)),
      engine_(std::move(engine)),
      audio_(*this, std::move(microphone)) {
  // A lost microphone does not end the session; listeners are only told to look at its state
  // again.
  connect(engine_.get(), &pm::MediaEngine::microphoneLost, this, [this] {
    if (!closed_) notifyChanged();
  });
}

WebRtcMediaSession::~WebRtcMediaSession() { close(); }

void WebRtcMediaSession::start() { current_ = buildPeerConnection(); }

// Serves the first connection, an ICE restart and a far end that starts afresh. Each connection
// gets the same microphone and video tracks, which is why retiring one closes the connection but
// does not stop the tracks.
std::unique_ptr<pm::PeerConnection> WebRtcMediaSession::buildPeerConnection() {
  auto pc = engine_->createPeerConnection(toRtcConfiguration(configuration_));
  // Handlers carry this pointer so that late candidates or states from a replaced connection can
  // be told from those of the live one.
  pm::PeerConnection* raw = pc.get();
  connect(raw, &pm::PeerConnection::track, this, [this](const pm::RemoteTrack& t) {
    if (t.kind == pm::MediaKind::video && !closed_) {
      remote_.add(t);
      // Once the far end has sent video, later offers keep asking for it.
      receiveVideo_ = true;
      notifyChanged();
    }
  });
  connect(raw, &pm::PeerConnection::iceCandidate, this,
          [this, raw](const QString& candidate, int) { gathering_.onIceCandidate(raw, candidate); });
  connect(raw, &pm::PeerConnection::iceGatheringStateChanged, this,
          [this, raw](pm::IceGatheringState s) { gathering_.onIceGatheringState(raw, s); });
  connect(raw, &pm::PeerConnection::connectionStateChanged, this,
          [this, raw](pm::PeerConnectionState s) { onConnectionState(raw, s); });
  const pm::MediaStream& microphone = audio_.microphoneStream();
  for (const auto& track : microphone.tracks) {
    auto t = pc->addTrack(track, microphone.id);
    // A replacement keeps the payload numbers of the session (RFC 3264 8.3.2).
    if (current_)
      for (const auto& old : current_->transceivers())
        if (old->kind() == pm::MediaKind::audio && t->kind() == pm::MediaKind::audio) {
          t->setAudioPayload(old->audioPayload());
          break;
        }
  }
  // A camera or screen already being sent moves to the new connection; otherwise an ICE restart
  // would silently end the video.
  const auto& video = video_.sent();
  if (video && !video->videoTracks().isEmpty()) {
    auto t = pc->addTrack(video->videoTracks().first(), video->id);
    t->setMaxBitrate(5000000);
  }
  return pc;
}

// Signals are cut before closing, so the close does not come back as a state of the call. Deletion
// waits for the next turn of the event loop, letting code still running inside the connection
// return first.
void WebRtcMediaSession::retire(std::unique_ptr<pm::PeerConnection> pc) {
  if (!pc) return;
  pc->disconnect(this);
  ranOrSkipped("closing a retired connection", [&] { pc->close(); });
  std::shared_ptr<pm::PeerConnection> held(std::move(pc));
  QTimer::singleShot(0, [held] {});
}

void WebRtcMediaSession::dropPending() {
  // The move leaves pending_ null, so a later answer goes to current_ again.
  if (pending_) retire(std::move(pending_));
}

// Hold stops receiving but not sending. Without a camera or screen, a held call has audio sendonly
// and video inactive, and a resumed one audio sendrecv and video recvonly. Participants' lines
// keep the direction they have.
void WebRtcMediaSession::setDirections(pm::PeerConnection* pc, bool hold) {
  for (const auto& t : pc->transceivers()) {
    if (remote_.isParticipantMid(t->mid())) continue;
    const bool sends = t->kind() == pm::MediaKind::audio || video_.sent().has_value();
    t->setDirection(hold ? (sends ? pm::Direction::sendonly : pm::Direction::inactive)
                         : (sends ? pm::Direction::sendrecv : pm::Direction::recvonly));
  }
}

void WebRtcMediaSession::onConnectionState(pm::PeerConnection* pc, pm::PeerConnectionState state) {
  // The states of a pending connection are not reported; until it takes over, the call still runs
  // on current_.
  if (closed_ || pc != current_.get()) return;
  MediaConnectionState s = MediaConnectionState::connecting;
  switch (state) {
    // A connection that has not begun yet counts as connecting.
    case pm::PeerConnectionState::new_:
    case pm::PeerConnectionState::connecting:
      s = MediaConnectionState::connecting;
      break;
    case pm::PeerConnectionState::connected:
      s = MediaConnectionState::connected;
      break;
    case pm::PeerConnectionState::disconnected:
      s = MediaConnectionState::disconnected;
      break;
    case pm::PeerConnectionState::failed:
      s = MediaConnectionState::failed;
      break;
    case pm::PeerConnectionState::closed:
      s = MediaConnectionState::closed;
      break;
  }
  emit connectionStateChanged(s);
}

// Gives every local description the same o= session id, even when a new connection wrote it, so
// the far end sees one continuing session. The version rises by one only when something besides
// the o= line differs from the last text: repeating an offer keeps the version, adding video to it
// raises it.
QString WebRtcMediaSession::withOwnOrigin(const QString& sdp) {
  static const QRegularExpression origin(QStringLiteral("^o=(\\S+) (\\S+) (\\S+) (.*)$"),
                                         QRegularExpression::MultilineOption);
  const auto m = origin.match(sdp);
  if (!m.hasMatch()) return sdp;
  // The o= line is left out of the comparison, because the engine's own line differs from the
  // rewritten one in lastLocal_ and would make every text look changed.
  const auto body = [](const QString& text) { return QString(text).remove(origin); };
  if (originId_.isEmpty()) {
    // The shift leaves at most 62 bits, so the id also fits a signed 64-bit number.
    originId_ = QString::number(QRandomGenerator::global()->generate64() >> 2);
  } else if (body(sdp) != body(lastLocal_)) {
    ++originVersion_;
  }
  QString out = sdp;
  out.replace(m.capturedStart(), m.capturedLength(),
              QStringLiteral("o=%1 %2 %3 %4").arg(m.captured(1), originId_).arg(originVersion_).arg(m.captured(4)));
  lastLocal_ = out;
  return out;
}

// An ICE restart is offered on a second connection, so the call keeps its media if the offer is
// refused. applyAnswer or rollback settles that connection; a new offer drops it first.
QCoro::Task<QString> WebRtcMediaSession::createOffer(bool hold, bool restartIce) {
  if (closed_) throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("session closed"));
  dropPending();
  pm::PeerConnection* target = current_.get();
  if (restartIce) {
    pending_ = buildPeerConnection();
    target = pending_.get();
  }
  setDirections(target, hold);
  // The waiter starts before setLocalDescription, which sets off candidate gathering; starting it
  // later could miss early candidates.
  auto waiter = gathering_.begin(target);
  pm::OfferOptions options;
  options.offerToReceiveAudio = true;
  options.offerToReceiveVideo = receiveVideo_;
  const pm::RtcSessionDescription offer = co_await target->descriptions().createOffer(options);
  const sip::SessionDescription raw{offer.sdp, QStringLiteral("offer")};
  const sip::SessionDescription munged = sip::mungeLocalDescription(raw, video_.hasScreen());
  // The adjusted text is what the engine applies, so its own view matches what the far end will be
  // told.
  const pm::RtcSessionDescription local{pm::SdpType::offer, munged.sdp};
  co_await target->descriptions().setLocalDescription(local);
  // The text leaves only after the wait for candidates, since it is to carry them itself rather
  // than have them follow separately.
  const QString text = co_await gathering_.waitForCandidates(target, waiter);
  co_return withOwnOrigin(text);
}

namespace {
// Trimming removes the carriage return of SDP lines, and lower case makes fingerprints comparable:
// "a=fingerprint:SHA-256 AB:CD" gives "sha-256 ab:cd". Only the first matching line counts.
std::optional<QString> firstValue(const QString& sdp, const QString& prefix) {
  for (const QString& line : sdp.split(u'\n')) {
    const QString l = line.trimmed();
    if (l.startsWith(prefix)) return l.mid(prefix.size()).trimmed().toLower();
  }
  return std::nullopt;
}
}  // namespace

// Answers on current_ for a normal renegotiation, or on a replacement when the far end's
// fingerprint or ICE user fragment changed. An own ICE restart still waiting for its answer is
// given up first.
QCoro::Task<QString> WebRtcMediaSession::answerOffer(QString offer) {
  if (closed_) throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("session closed"));
  dropPending();
  const QString cleaned = sip::sanitizeRemoteDescription(offer);
  // Runs before setRemoteDescription, during which new tracks can arrive and be added to remote_.
  if (remote_.apply(cleaned)) notifyChanged();
  bool fresh = false;
  if (const auto remote = current_->descriptions().remoteDescription()) {
    const auto oldPrint = firstValue(remote->sdp, QStringLiteral("a=fingerprint:"));
    const auto newPrint = firstValue(cleaned, QStringLiteral("a=fingerprint:"));
    const auto oldUfrag = firstValue(remote->sdp, QStringLiteral("a=ice-ufrag:"));
    const auto newUfrag = firstValue(cleaned, QStringLiteral("a=ice-ufrag:"));
    // A value missing on either side is no sign of change. The same fingerprint with the fragment
    // going from "abcd" to "wxyz" is enough for a new connection.
    fresh = (oldPrint && newPrint && *oldPrint != *newPrint) || (oldUfrag && newUfrag && *oldUfrag != *newUfrag);
  }
  // Held locally until the answer exists, so an exception on the way frees it and leaves current_
  // in service.
  std::unique_ptr<pm::PeerConnection> replacement;
  if (fresh) replacement = buildPeerConnection();
  pm::PeerConnection* target = fresh ? replacement.get() : current_.get();
  const pm::RtcSessionDescription remote{pm::SdpType::offer, cleaned};
  co_await target->descriptions().setRemoteDescription(remote);
  if (remote_.setSlides(sip::hasSlidesVideo(cleaned))) notifyChanged();
  auto waiter = gathering_.begin(target);
  const pm::RtcSessionDescription answer = co_await target->descriptions().createAnswer();
  const sip::SessionDescription raw{answer.sdp, QStringLiteral("answer")};
  const sip::SessionDescription munged = sip::mungeLocalDescription(raw, video_.hasScreen());
  const pm::RtcSessionDescription local{pm::SdpType::answer, munged.sdp};
  co_await target->descriptions().setLocalDescription(local);
  const QString text = withOwnOrigin(co_await gathering_.waitForCandidates(target, waiter));
  // If the session closed during the waits, the replacement is not installed and goes away with
  // this coroutine.
  if (fresh && !closed_) {
    // The old connection goes only once the answer is ready.
    auto old = std::move(current_);
    current_ = std::move(replacement);
    retire(std::move(old));
  }
  co_return text;
}

// A provisional answer goes in as pranswer and leaves the participants, the slides and pending_
// alone; the final answer settles them.
QCoro::Task<void> WebRtcMediaSession::applyAnswer(QString answer, bool provisional) {
  if (closed_) throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("session closed"));
  const bool toPending = pending_ != nullptr;
  pm::PeerConnection* target = toPending ? pending_.get() : current_.get();
  const QString cleaned = sip::sanitizeRemoteDescription(answer);
  if (!provisional && remote_.apply(cleaned)) notifyChanged();
  const pm::RtcSessionDescription remote{provisional ? pm::SdpType::pranswer : pm::SdpType::answer, cleaned};
  co_await target->descriptions().setRemoteDescription(remote);
  // Closing during the wait is no error for the caller: the answer no longer matters.
  if (closed_) co_return;
  if (!provisional && remote_.setSlides(sip::hasSlidesVideo(cleaned))) notifyChanged();
  // During the wait another offer or a rollback may have dropped or replaced pending_; only the
  // connection this answer was applied to may take over.
  if (toPending && !provisional && pending_.get() == target) {
    auto old = std::move(current_);
    current_ = std::move(pending_);
    retire(std::move(old));
  }
}

QCoro::Task<void> WebRtcMediaSession::rollback() {
  if (closed_) co_return;
  // The offer of an ICE restart was never applied to current_, so dropping the second connection
  // undoes it completely.
  if (pending_) {
    dropPending();
    co_return;
  }
  QCoro::Task<bool> rolling = awaitedOrSkipped("rolling back the offer", [&]() -> QCoro::Task<void> {
    // A rollback needs no SDP text. The engine may refuse it, for instance when no offer is open,
    // and that failure is skipped.
    const pm::RtcSessionDescription rollbackDescription{pm::SdpType::rollback, QString()};
    co_await current_->descriptions().setLocalDescription(rollbackDescription);
  });
  co_await std::move(rolling);
}

void WebRtcMediaSession::updateIceServers(const QList<IceServerConfig>& servers) {
  // The stored configuration changes too, so connections built later start with the new servers.
  configuration_.insert(QStringLiteral("iceServers"), iceServersToMaps(servers));
  const auto config = toRtcConfiguration(configuration_);
  for (auto* pc : {current_.get(), pending_.get()}) {
    if (!pc) continue;
    ranOrSkipped("updating the ICE servers", [&] { pc->setConfiguration(config); });
  }
}

// The sent side comes from video_ and the received side from remote_; the result is a snapshot to
// fetch again after each changed signal.
VideoRoster WebRtcMediaSession::videoRoster() const {
  VideoRoster r;
  video_.fillRoster(r);
  r.remoteSlides = remote_.slides();
  r.participants = remote_.participants();
  r.fallbackRemoteStream = remote_.main();
  return r;
}

QCoro::Task<MediaStats> WebRtcMediaSession::stats() {
  if (closed_ || !current_)
    throw SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("session closed"));
  pm::PeerConnection* pc = current_.get();
  // Read before the wait, because the connection may be replaced while the report is gathered;
  // afterwards pc is not used.
  const QString ice = pc->iceConnectionState();
  const pm::StatsReport report = co_await pc->getStats();
  co_return MediaStats::fromReport(report, ice);
}

void WebRtcMediaSession::close() {
  if (closed_) return;
  // Set before anything is torn down, so signals and waits that end during the teardown find the
  // session closed. Later calls return at once, which lets the destructor call close() again.
  closed_ = true;
  video_.close();
  dropPending();
  if (current_) {
    // The connection is closed but the pointer stays set, so closed_, not current_, tells whether
    // the session is usable.
    current_->disconnect(this);
    current_->close();
  }
  for (const auto& t : audio_.microphoneStream().tracks) t->stop();
  remote_.clear();
}

void WebRtcMediaSession::notifyChanged() {
  // Nothing is announced after close(), so callers need no check of their own before notifying.
  if (!closed_) emit changed();
}

}  // namespace tarn::call
