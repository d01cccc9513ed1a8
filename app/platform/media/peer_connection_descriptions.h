#pragma once
// The offers, answers and descriptions of a PeerConnection, a part of it: the texts exchanged
// with the peer and webrtcbin's own. webrtcbin refuses a direction change in a renegotiation and
// has no pranswer-then-answer, so both are handled here: webrtcbin keeps the directions of the
// first negotiation, the texts exchanged with the peer carry the real ones (written into offers
// and answers, restored before webrtcbin sees them), and each sender is gated by the direction
// last negotiated. A provisional answer is applied as the answer; the final one then only
// updates the texts when it keeps the provisional answer's ICE and DTLS identity.
// Used from the event loop only (see media_engine.h).

#include "app/platform/media/rtc_types.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

typedef struct _GstWebRTCSessionDescription GstWebRTCSessionDescription;

namespace tarn::platform::media {

class PeerConnection;

struct OfferOptions {
  bool offerToReceiveAudio = true;
  bool offerToReceiveVideo = false;
};

class PeerConnectionDescriptions {
 public:
  explicit PeerConnectionDescriptions(PeerConnection& pc) : pc_(pc) {}

  // Fail with MediaError; a closed connection fails at once.
  QCoro::Task<RtcSessionDescription> createOffer(OfferOptions options = {});
  QCoro::Task<RtcSessionDescription> createAnswer();
  QCoro::Task<void> setLocalDescription(RtcSessionDescription description);
  QCoro::Task<void> setRemoteDescription(RtcSessionDescription description);
  // Current or pending description, the local one with its gathered candidates.
  std::optional<RtcSessionDescription> localDescription() const;
  std::optional<RtcSessionDescription> remoteDescription() const;

 private:
  void updateCurrentDirections();
  QString presented(const QString& sdp, bool answer) const;
  QMap<int, Direction> directionsOf(const QString& sdp) const;
  // Our audio transceivers take the payload number the offer gives Opus.
  // Takes the payload numbers of an offer; the offer as webrtcbin is to be given it.
  QString adoptOfferedPayloads(const QString& offer);
  // Audio sections of our answer that carry Opus in the peer's new number, not the session's first.
  QList<int> answeredInAnotherNumber(const QString& answer) const;
  void adoptAnsweredPayloads(const QString& answer);
  QCoro::Task<QString> createDescription(SdpType type);  // offer or answer: webrtcbin's text
  // Sets the local or remote description (the signal's name) and takes ownership of `d`.
  QCoro::Task<void> applyDescription(const char* signal, GstWebRTCSessionDescription* d);

  PeerConnection& pc_;
  // Texts as exchanged with the peer, and the directions webrtcbin was first given per section.
  std::optional<RtcSessionDescription> localText_, committedLocal_, remoteText_, provisional_;
  QMap<int, Direction> nativeLocal_, nativeRemote_;
  QString created_;  // webrtcbin's last offer or answer, as it wrote it
};

}  // namespace tarn::platform::media
