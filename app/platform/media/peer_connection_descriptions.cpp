// The peer connection's offers, answers and descriptions: the texts exchanged with the peer and webrtcbin's own.
#include "app/platform/media/peer_connection_descriptions.h"
#include "app/platform/media/peer_connection.h"
#include "app/platform/media/peer_connection_parts.h"

#include "app/platform/media/gst_reply.h"
#include "app/platform/media/sdp_edits.h"

#include <QtCore/QRegularExpression>

#include <gst/sdp/sdp.h>

namespace tarn::platform::media {

using namespace detail;

namespace {

// Negotiates sessions through webrtcbin while keeping two versions of every description: the text
// the peer sees and a native one that webrtcbin will accept. Creating a description asks webrtcbin
// for text by promise, then edits payload numbers, telephone events and directions for the peer.
// Setting one runs the other way: the peer's version is stored, a native version is derived and
// applied, and the transceivers are updated after webrtcbin replies. Replies cross to the event
// loop through a relay, and the coroutines resume there. Reading the local description merges
// webrtcbin's text with the stored one.
GstWebRTCSDPType toGst(SdpType t) {
  switch (t) {
    case SdpType::offer:
      return GST_WEBRTC_SDP_TYPE_OFFER;
    case SdpType::pranswer:
      return GST_WEBRTC_SDP_TYPE_PRANSWER;
    case SdpType::answer:
      return GST_WEBRTC_SDP_TYPE_ANSWER;
    case SdpType::rollback:
      return GST_WEBRTC_SDP_TYPE_ROLLBACK;
  }
  // The switch returns for its four enumerators, so this line serves only a value outside them and
  // gives the function a defined result.
  return GST_WEBRTC_SDP_TYPE_OFFER;
}

SdpType fromGst(GstWebRTCSDPType t) {
  switch (t) {
    case GST_WEBRTC_SDP_TYPE_PRANSWER:
      return SdpType::pranswer;
    case GST_WEBRTC_SDP_TYPE_ANSWER:
      return SdpType::answer;
    case GST_WEBRTC_SDP_TYPE_ROLLBACK:
      return SdpType::rollback;
    // An offer lands here too, together with a value this switch does not know.
    default:
      return SdpType::offer;
  }
}

// g_object_get hands over a description that the caller owns, so both it and the serialized text
// are freed here. A property that webrtcbin has not set yet leaves `d` null and gives an empty
// optional.
std::optional<RtcSessionDescription> readDescription(GstElement* webrtc, const char* property) {
  GstWebRTCSessionDescription* d = nullptr;
  g_object_get(webrtc, property, &d, nullptr);
  if (!d) return std::nullopt;
  gchar* text = gst_sdp_message_as_text(d->sdp);
  RtcSessionDescription out{fromGst(d->type), QString::fromUtf8(text)};
  g_free(text);
  gst_webrtc_session_description_free(d);
  return out;
}

// A GstPromise whose reply is handed to the event loop; closing the connection rejects it.
struct Pending {
  // Shared ownership keeps the relay alive until the promise is destroyed, even if the connection
  // has dropped its own reference by then.
  std::shared_ptr<Relay> relay;
  std::function<void(const GstStructure*)> onReply;
};
// Runs on whichever thread changes the promise, so it calls nothing of the connection directly.
// The reply belongs to the promise and may vanish with it; a copy is what travels to the event
// loop.
void onPromiseChanged(GstPromise* promise, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  const GstStructure* reply = gst_promise_get_reply(promise);
  GstStructure* copy = reply ? gst_structure_copy(reply) : nullptr;
  const GstPromiseResult result = gst_promise_wait(promise);
  // An interrupted or expired promise carries no usable answer. The callback still runs, with a
  // null reply, so that the waiting coroutine is not left hanging.
  if (result != GST_PROMISE_RESULT_REPLIED && copy) {
    gst_structure_free(copy);
    copy = nullptr;
  }
  postReply(*p->relay, p->onReply, copy);
}
void freePending(gpointer data) { delete static_cast<Pending*>(data); }

// An empty string means no error. A null reply counts as an error here, so a caller for whom a
// null reply is a success must test for it first, as applyDescription does.
QString replyError(const GstStructure* reply) {
  if (!reply) return QStringLiteral("no reply");
  GError* err = nullptr;
  if (gst_structure_has_field(reply, "error")) {
    gst_structure_get(reply, "error", G_TYPE_ERROR, &err, nullptr);
    QString text = QString::fromUtf8(err ? err->message : "error");
    if (err) g_error_free(err);
    return text;
  }
  return {};
}
}  // namespace

QCoro::Task<RtcSessionDescription> PeerConnectionDescriptions::createOffer(OfferOptions options) {
  if (pc_.closed_) throw MediaError("the peer connection is closed");
  // Any transceiver of the kind counts, whatever its direction. A second offer therefore reuses
  // the section of the first instead of adding another receive-only one.
  auto has = [this](MediaKind k) {
    for (const auto& t : pc_.transceivers_)
      if (t->kind() == k) return true;
    return false;
  };
  if (options.offerToReceiveAudio && !has(MediaKind::audio)) pc_.addTransceiver(MediaKind::audio, Direction::recvonly);
  if (options.offerToReceiveVideo && !has(MediaKind::video)) pc_.addTransceiver(MediaKind::video, Direction::recvonly);
  const SdpType type = SdpType::offer;
  const QString sdp = co_await createDescription(type);
  // The raw text is kept before any edit, because setLocalDescription needs webrtcbin's own
  // version when it fills in rejected sections.
  created_ = sdp;
  // Directions are written last, from the transceivers' current wishes; webrtcbin's text may still
  // show those of the first negotiation.
  co_return RtcSessionDescription{SdpType::offer, presented(withTelephoneEvent(sdp, kEventPt), false)};
}

QCoro::Task<RtcSessionDescription> PeerConnectionDescriptions::createAnswer() {
  if (pc_.closed_) throw MediaError("the peer connection is closed");
  const SdpType type = SdpType::answer;
  const QString sdp = co_await createDescription(type);
  created_ = sdp;
  const auto remote = remoteDescription();
  // The answer must use the event numbers the offer chose, and these differ by clock rate: one is
  // looked up for 8000 Hz beside PCMU, the other with the default rate.
  const auto pt = remote ? eventPayload(remote->sdp) : std::nullopt;
  const auto pcmuPt = remote ? eventPayload(remote->sdp, 8000) : std::nullopt;
  // Filled in by withOwnRejections and read below to tell whether the answer still has usable
  // audio.
  bool audio = false;
  const QString own = withOwnRejections(remote ? withOfferedRejections(sdp, remote->sdp) : sdp, audio);
  // A port starting with 1 to 9 means the section is really offered: `m=audio 9` matches, while
  // the rejected `m=audio 0` does not.
  const bool audioOffered = remote && remote->sdp.contains(QRegularExpression(QStringLiteral("(^|\\n)m=audio [1-9]")));
  // An answer without the offered audio would end the call's sound: the offer is refused instead.
  if (audioOffered && !audio) throw MediaError("the offered audio could not be answered");
  // webrtcbin answers in the session's first Opus number. If that is 111 and the peer's new offer
  // uses 96, the section is rewritten so that the peer reads Opus under 96. PCMU senders have no
  // such renumbering and are skipped.
  QString renumbered = own;
  for (const auto& t : pc_.transceivers_)
    if (const auto index = t->mlineIndex();
        index && t->kind() == MediaKind::audio && !t->sendsPcmu() && t->wirePayload() != t->audioPayload())
      renumbered = withPayloadsSwapped(renumbered, *index, t->audioPayload(), t->wirePayload());
  co_return RtcSessionDescription{SdpType::answer, presented(withTelephoneEvent(renumbered, pt, pcmuPt), true)};
}

namespace {
// Returns null if the text does not parse or has no media section. A rollback carries an empty
// message and its text is not read. The new description takes over `sdp`, so only the failure path
// frees it; the caller owns the result.
GstWebRTCSessionDescription* toGstDescription(const RtcSessionDescription& d) {
  GstSDPMessage* sdp = nullptr;
  gst_sdp_message_new(&sdp);
  if (d.type != SdpType::rollback) {
    const QByteArray text = d.sdp.toUtf8();
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(text.constData()), guint(text.size()), sdp) !=
            GST_SDP_OK ||
        gst_sdp_message_medias_len(sdp) == 0) {
      gst_sdp_message_free(sdp);
      return nullptr;
    }
  }
  return gst_webrtc_session_description_new(toGst(d.type), sdp);
}
}  // namespace

namespace {
// The description with each section's direction as webrtcbin was first given it; `first`
// records the direction of every section seen for the first time.
RtcSessionDescription withFirstDirections(RtcSessionDescription d, const QMap<int, Direction>& dirs,
                                          QMap<int, Direction>& first) {
  for (auto it = dirs.begin(); it != dirs.end(); ++it) {
    // Only the first direction seen for a section is stored. If it began as sendrecv and a later
    // text says sendonly, the map keeps sendrecv and the native text is set back to it.
    if (!first.contains(it.key())) first.insert(it.key(), it.value());
    d.sdp = withSectionDirection(d.sdp, it.key(), first.value(it.key()));
  }
  return d;
}
}  // namespace

// Works for both signal families, since each takes one pointer and a promise: options for the
// create signals, a description for the set signals. The promise owns `pending` and deletes it
// through freePending.
void PeerConnection::emitWithReply(const char* signal, void* argument,
                                   std::function<void(const GstStructure*)> onReply) {
  auto* pending = new Pending{relay_, std::move(onReply)};
  GstPromise* promise = gst_promise_new_with_change_func(onPromiseChanged, pending, freePending);
  g_signal_emit_by_name(webrtc_, signal, argument, promise);
  // Drops only our reference; webrtcbin holds its own for as long as it still has to reply.
  gst_promise_unref(promise);
}

QCoro::Task<QString> PeerConnectionDescriptions::createDescription(SdpType type) {
  // The same word completes the signal's name and names the field of the reply. It is a string
  // literal, so the callback may keep the bare pointer.
  const char* field = type == SdpType::offer ? "offer" : "answer";
  Promise<std::shared_ptr<QString>> result;
  // Registered before the signal is emitted, so that closing the connection can already reject the
  // promise while webrtcbin is at work.
  pc_.watch(result);
  const QByteArray signal = QByteArray("create-") + field;
  pc_.emitWithReply(signal.constData(), nullptr, [result, field](const GstStructure* reply) mutable {
    // The order matters: the null test comes first because the field lookup needs a structure, and
    // a reply without the expected field is a failure even if it names no error.
    if (!reply || !replyError(reply).isEmpty() || !gst_structure_has_field(reply, field)) {
      result.reject(std::make_exception_ptr(
          MediaError(("creating the " + QLatin1String(field) + " failed: " + replyError(reply)).toStdString())));
      return;
    }
    GstWebRTCSessionDescription* d = nullptr;
    // gst_structure_get gives a copy of the boxed description, which has to be freed separately
    // from the reply.
    gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &d, nullptr);
    gchar* text = gst_sdp_message_as_text(d->sdp);
    auto out = std::make_shared<QString>(QString::fromUtf8(text));
    g_free(text);
    gst_webrtc_session_description_free(d);
    result.resolve(out);
  });
  auto text = co_await result;
  const QString sdp = *text;
  co_return sdp;
}

QCoro::Task<void> PeerConnectionDescriptions::applyDescription(const char* signal, GstWebRTCSessionDescription* d) {
  Promise<bool> result;
  pc_.watch(result);
  pc_.emitWithReply(signal, d, [result](const GstStructure* reply) mutable {
    // A null reply means success here, unlike in createDescription: setting a description returns
    // no data, and webrtcbin sends a structure only to report an error.
    const QString error = reply ? replyError(reply) : QString();
    if (!error.isEmpty())
      result.reject(std::make_exception_ptr(MediaError(error.toStdString())));
    else
      result.resolve(true);
  });
  // Freed before the await, so that a rejected promise, which throws out of the coroutine, cannot
  // leak it.
  gst_webrtc_session_description_free(d);
  co_await result;
}

QCoro::Task<void> PeerConnectionDescriptions::setLocalDescription(RtcSessionDescription description) {
  if (pc_.closed_) throw MediaError("the peer connection is closed");
  if (description.type == SdpType::rollback) {
    // A rollback returns our text to the one of the last completed exchange, or to none if there
    // was no such exchange.
    localText_ = committedLocal_;
  } else {
    // The directions are taken from the text meant for the peer, but what webrtcbin gets are those
    // it first saw for each section.
    RtcSessionDescription native = withFirstDirections(description, directionsOf(description.sdp), nativeLocal_);
    native.sdp = withFilledRejectedSections(native.sdp, created_);
    // webrtcbin maps received payload numbers from its local answer: an answer in a renumbered
    // offer's number alone would leave the session's first number unmapped, and a stream whose
    // first packets come in it after the re-offer would be dropped whole (no clock rate).
    if (description.type == SdpType::answer || description.type == SdpType::pranswer)
      for (const int index : answeredInAnotherNumber(description.sdp))
        for (const auto& t : pc_.transceivers_)
          if (t->mlineIndex() == index)
            native.sdp = withPayloadAlias(native.sdp, index, t->wirePayload(), t->audioPayload());
    // The caller's text is stored as the peer sees it; from here on `description` is the native
    // version, with the same type.
    localText_ = description;
    description = native;
  }
  GstWebRTCSessionDescription* d = toGstDescription(description);
  if (!d) throw MediaError("the local description could not be parsed");
  const char* signal = "set-local-description";
  co_await applyDescription(signal, d);
  // The connection may have closed while the coroutine was suspended, so this is checked again
  // before its state is touched.
  if (pc_.closed_) co_return;
  // A local answer completes an exchange, so its text becomes the one a later rollback returns to.
  // A local offer is committed only when the remote answer arrives.
  if (description.type == SdpType::answer || description.type == SdpType::pranswer) committedLocal_ = localText_;
  for (const auto& t : pc_.transceivers_)
    if (t->mlineIndex()) t->markNegotiated();
  updateCurrentDirections();
}

QCoro::Task<void> PeerConnectionDescriptions::setRemoteDescription(RtcSessionDescription description) {
  if (pc_.closed_) throw MediaError("the peer connection is closed");
  if (description.type == SdpType::answer && provisional_) {
    // webrtcbin already holds the provisional answer as its answer.
    const auto ufrag = [](const QString& sdp) {
      static const QRegularExpression re(QStringLiteral("a=(ice-ufrag|fingerprint):(\\S+)"));
      QStringList out;
      for (auto it = re.globalMatch(sdp); it.hasNext();) out << it.next().captured(0);
      return out;
    };
    const bool same = ufrag(provisional_->sdp) == ufrag(description.sdp);
    provisional_.reset();
    if (!same) throw MediaError("the final answer changes the provisional answer's ICE or DTLS identity");
    remoteText_ = description;
    // This path returns before the commit at the end of the normal path, so our offer is committed
    // here.
    committedLocal_ = localText_;
    updateCurrentDirections();
    co_return;
  }
  // Both are saved because `description` is replaced by the native version below, where a pranswer
  // turns into an answer and payload numbers may change. Despite its name, `offered` holds the
  // peer's text for answers as well.
  const SdpType given = description.type;
  const QString offered = description.sdp;
  if (given != SdpType::offer) adoptAnsweredPayloads(offered);
  {
    RtcSessionDescription native = withFirstDirections(description, directionsOf(description.sdp), nativeRemote_);
    // Besides editing the text, this sets payload numbers on our transceivers, so it has to run
    // before webrtcbin is given the offer and before an answer is created.
    if (given == SdpType::offer) native.sdp = adoptOfferedPayloads(native.sdp);
    if (given == SdpType::offer) native.sdp = withoutSenderOpusParameters(native.sdp);
    native.sdp = withFilledRejectedSections(native.sdp);
    remoteText_ = description;
    if (given == SdpType::pranswer) {
      // Remembering the provisional answer is what sends the final one down the short path above.
      provisional_ = description;
      native.type = SdpType::answer;
    }
    description = native;
  }
  GstWebRTCSessionDescription* d = toGstDescription(description);
  if (!d) throw MediaError("the remote description could not be parsed");
  // Read from the peer's own text and stored before the description is applied, so the event
  // numbers are in place when webrtcbin starts to act on it.
  pc_.eventPts_[0]->store(payloadsOf(offered, QStringLiteral("telephone-event"), false));
  pc_.eventPts_[1]->store(payloadsOf(offered, QStringLiteral("telephone-event"), true));
  const char* signal = "set-remote-description";
  co_await applyDescription(signal, d);
  if (pc_.closed_) co_return;
  if (given != SdpType::offer) committedLocal_ = localText_;
  for (const auto& t : pc_.transceivers_) {
    SenderBranch* b = t->branch();
    if (!b || !b->dtmf) continue;
    // The tone generator must follow the clock of the codec being sent: 8000 Hz for PCMU, 48000 Hz
    // for Opus. If the peer lists no event at that rate, the generator keeps its previous number.
    if (const auto pt = eventPayload(offered, b->format->pcmu.load() ? 8000 : 48000))
      g_object_set(b->dtmf, "pt", *pt, nullptr);
  }
  // Transceivers that the offer created get an object here; ours keep theirs.
  GArray* all = nullptr;
  g_signal_emit_by_name(pc_.webrtc_, "get-transceivers", &all);
  if (all) {
    for (guint i = 0; i < all->len; ++i) {
      auto* gt = g_array_index(all, GstWebRTCRTPTransceiver*, i);
      // Makes the loop repeatable: after a re-offer, only transceivers without an object yet are
      // added.
      if (pc_.transceiverFor(gt)) continue;
      GstWebRTCKind kind = GST_WEBRTC_KIND_UNKNOWN;
      g_object_get(gt, "kind", &kind, nullptr);
      // A kind that webrtcbin still reports as unknown is treated as audio.
      pc_.transceivers_ << std::make_shared<RtpTransceiver>(
          &pc_, kind == GST_WEBRTC_KIND_VIDEO ? MediaKind::video : MediaKind::audio, gt);
    }
    // The signal's caller owns the returned array. Each RtpTransceiver was given its pointer
    // before this release.
    g_array_unref(all);
  }
  for (const auto& t : pc_.transceivers_)
    if (t->mlineIndex()) t->markNegotiated();
  updateCurrentDirections();
}

std::optional<RtcSessionDescription> PeerConnectionDescriptions::localDescription() const {
  if (pc_.closed_) return std::nullopt;
  auto d = readDescription(pc_.webrtc_, "local-description");
  if (!d) return d;
  // A renegotiation keeps the gathered transport, but webrtcbin writes no candidates for it.
  if (!pc_.gathered_.isEmpty()) {
    // The text is split and joined with the line ending it already uses, so inserted lines match
    // the rest.
    const QString eol = d->sdp.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = d->sdp.split(eol);
    // -1 stands for the session-level lines before the first `m=`; finish leaves those untouched.
    int section = -1;
    int sectionStart = -1;
    // Completes the section that ends before `end` and returns where the next one now starts. If
    // the next `m=` is at 20 and two candidates are inserted, it returns 22, so the outer loop
    // goes on from the right line.
    auto finish = [&](int end) {
      if (section < 0) return end;
      bool has = false, rejected = false;
      int last = sectionStart;
      for (int k = sectionStart; k < end; ++k) {
        // Candidates webrtcbin wrote itself are not doubled, and a bundle-only section gets none
        // because it has no transport of its own.
        if (lines[k].startsWith(u"a=candidate:") || lines[k] == u"a=bundle-only") has = true;
        // New lines go after the last non-blank line, so the empty string left by the final line
        // ending stays at the end of the text.
        if (!lines[k].trimmed().isEmpty()) last = k;
      }
      static const QRegularExpression zero(QStringLiteral("^m=\\S+ 0 "));
      rejected = zero.match(lines[sectionStart]).hasMatch();
      // A section with no candidates of its own borrows those of section 0, whose transport
      // bundled sections share.
      const QStringList add = pc_.gathered_.value(section, pc_.gathered_.value(0));
      if (has || rejected || add.isEmpty()) return end;
      QStringList extra;
      for (const QString& c : add) extra << QStringLiteral("a=") + c;
      for (int k = 0; k < extra.size(); ++k) lines.insert(last + 1 + k, extra[k]);
      return end + int(extra.size());
    };
    // Runs one step past the last line, so that the last section is finished as well; lines.size()
    // is read anew because finish may grow the list.
    for (int i = 0; i <= lines.size(); ++i) {
      if (i == lines.size() || lines[i].startsWith(u"m=")) {
        i = finish(i);
        if (i >= lines.size()) break;
        ++section;
        sectionStart = i;
      }
    }
    d->sdp = lines.join(eol);
  }
  d->sdp = withDefaultCandidates(d->sdp);
  bool audio = false;
  d->sdp = withOwnRejections(d->sdp, audio);
  // With no stored text there are no negotiated directions to restore, so webrtcbin's own stand.
  if (!localText_) return d;
  // webrtcbin's text (with its candidates) with the directions that were really negotiated.
  const QMap<int, Direction> dirs = directionsOf(localText_->sdp);
  for (auto it = dirs.begin(); it != dirs.end(); ++it) d->sdp = withSectionDirection(d->sdp, it.key(), it.value());
  // The session's first number stays mapped inside webrtcbin only (setLocalDescription).
  if (localText_->type == SdpType::answer || localText_->type == SdpType::pranswer)
    for (const int index : answeredInAnotherNumber(localText_->sdp))
      for (const auto& t : pc_.transceivers_)
        if (t->mlineIndex() == index) d->sdp = withoutPayload(d->sdp, index, t->audioPayload());
  d->type = localText_->type;
  return d;
}

std::optional<RtcSessionDescription> PeerConnectionDescriptions::remoteDescription() const {
  if (pc_.closed_) return std::nullopt;
  // The peer's text is preferred, since webrtcbin holds the edited native version.
  if (remoteText_) return remoteText_;
  return readDescription(pc_.webrtc_, "remote-description");
}

// A transceiver that already has a section keeps its session number and changes only the one on
// the wire; one without a section takes its number from the first usable audio section.
QString PeerConnectionDescriptions::adoptOfferedPayloads(const QString& offer) {
  const QStringList sections = mediaSections(offer);
  std::optional<int> firstAudio;
  for (int i = 0; i < sections.size() && !firstAudio; ++i)
    if (sections[i].startsWith(u"m=audio ") && !sections[i].startsWith(u"m=audio 0 ")) firstAudio = i;
  QString native = offer;
  for (const auto& t : pc_.transceivers_) {
    if (t->kind() != MediaKind::audio) continue;
    if (const auto index = t->mlineIndex()) {
      // A later offer may number Opus anew (a transcoding relay picks a free number each time;
      // RFC 3264 8.3.2 forbids only a number changing its codec). webrtcbin keeps the session's
      // first number, fixed by the encoder's caps on its pad: it is given the offer in that
      // number, answers with it (what we receive), and our packets leave with the new one.
      if (*index >= sections.size() || t->sendsPcmu()) continue;
      const auto pt = opusPayload(sections[*index]);
      if (!pt) continue;
      t->setWirePayload(*pt);
      if (*pt != t->audioPayload()) native = withPayloadAlias(native, *index, *pt, t->audioPayload());
      continue;
    }
    if (!firstAudio) continue;
    // Opus wins if the section has it. PCMU alone is chosen only when Opus is absent, and with
    // neither the transceiver is left as it was.
    if (const auto pt = opusPayload(sections[*firstAudio]))
      t->setAudioPayload(*pt);
    else if (offersPcmu(sections[*firstAudio]))
      t->useOnlyPcmu();
  }
  return native;
}

void PeerConnectionDescriptions::adoptAnsweredPayloads(const QString& answer) {
  // The answer to our offer numbers Opus as its sender expects to receive it; the session's own
  // number unless the peer renumbered it.
  const QStringList sections = mediaSections(answer);
  for (const auto& t : pc_.transceivers_) {
    const auto index = t->mlineIndex();
    if (t->kind() != MediaKind::audio || !index || *index >= sections.size() || t->sendsPcmu()) continue;
    // Only the number we send with changes; audioPayload stays, as webrtcbin's pad is tied to it.
    if (const auto pt = opusPayload(sections[*index])) t->setWirePayload(*pt);
  }
}

QList<int> PeerConnectionDescriptions::answeredInAnotherNumber(const QString& answer) const {
  QList<int> out;
  const QStringList sections = mediaSections(answer);
  for (const auto& t : pc_.transceivers_) {
    const auto index = t->mlineIndex();
    if (t->kind() != MediaKind::audio || !index || *index >= sections.size() || t->sendsPcmu() ||
        t->wirePayload() == t->audioPayload())
      continue;
    // The space after the number makes the match exact: without it, 11 would also be found in
    // `a=rtpmap:111`.
    if (!sections[*index].contains(QStringLiteral("a=rtpmap:%1 ").arg(t->audioPayload()))) out << *index;
  }
  return out;
}

// Keys are section positions, the same numbering as mlineIndex. A section for which no direction
// is found has no entry, so callers leave it as it is or use their default.
QMap<int, Direction> PeerConnectionDescriptions::directionsOf(const QString& sdp) const {
  QMap<int, Direction> out;
  const QStringList sections = mediaSections(sdp);
  for (int i = 0; i < sections.size(); ++i)
    if (auto d = directionOfSection(sections[i])) out.insert(i, *d);
  return out;
}

QString PeerConnectionDescriptions::presented(const QString& sdp, bool answer) const {
  QString out = sdp;
  const QMap<int, Direction> offered = answer && remoteText_ ? directionsOf(remoteText_->sdp) : QMap<int, Direction>();
  for (const auto& t : pc_.transceivers_) {
    const auto index = t->mlineIndex();
    if (!index) continue;
    Direction d = t->direction();
    // An answer may not exceed the offer. If the peer offers sendonly, its reverse is recvonly,
    // and our sendrecv is narrowed to recvonly.
    if (answer) d = intersect(d, reversed(offered.value(*index, Direction::sendrecv)));
    out = withSectionDirection(out, *index, d);
  }
  return out;
}

void PeerConnectionDescriptions::updateCurrentDirections() {
  const auto local = localText_;
  const auto remote = remoteText_;
  const QStringList localSections = local ? mediaSections(local->sdp) : QStringList();
  const QStringList remoteSections = remote ? mediaSections(remote->sdp) : QStringList();
  for (const auto& t : pc_.transceivers_) {
    const auto index = t->mlineIndex();
    // A transceiver that our text does not cover yet keeps its current direction.
    if (!index || *index >= localSections.size()) continue;
    auto mine = directionOfSection(localSections.at(*index));
    // Until the peer answers, our offered direction rules what we send.
    if (*index < remoteSections.size() && mine) {
      // Media flows one way only if one side sends and the other receives. With ours sendrecv and
      // theirs recvonly, `send` is true and `recv` false, giving sendonly. If no direction is
      // found in the peer's section, all its tests are false and the result is inactive.
      const auto theirs = directionOfSection(remoteSections.at(*index));
      const bool peerReceives = theirs == Direction::sendrecv || theirs == Direction::recvonly;
      const bool weSend = mine == Direction::sendrecv || mine == Direction::sendonly;
      const bool peerSends = theirs == Direction::sendrecv || theirs == Direction::sendonly;
      const bool weReceive = mine == Direction::sendrecv || mine == Direction::recvonly;
      const bool send = weSend && peerReceives;
      const bool recv = weReceive && peerSends;
      mine = send && recv ? Direction::sendrecv
             : send       ? Direction::sendonly
             : recv       ? Direction::recvonly
                          : Direction::inactive;
    }
    t->setCurrentDirection(mine);
  }
}

}  // namespace tarn::platform::media
