/*
 * Joins two inputs that arrive separately: incoming video tracks, kept by mid, and remote
 * descriptions, which say whose mid is whose and which are active. Nothing is joined until
 * participants or main is asked, so either input may come first.
 */
#include "app/call/media/remote_video_layout.h"

#include "app/sip/sdp/sdp_rewrite.h"

#include <QtCore/QStringList>

namespace tarn::call {

void RemoteVideoLayout::add(const platform::media::RemoteTrack& track) {
  auto stream = std::make_shared<RemoteStream>();
  stream->id = track.streamIds.isEmpty()
                   ? QStringLiteral("remote-video-") + (track.mid.isEmpty() ? QStringLiteral("x") : track.mid)
                   : track.streamIds.first();
  stream->frames = track.frames;
  // Without a mid there is nothing to match, so one slot holds the latest such stream.
  if (track.mid.isEmpty()) {
    unnamed_ = stream;
    return;
  }
  bool replaced = false;
  for (auto& entry : streamsByMid_) {
    if (entry.first == track.mid) {
      entry.second = stream;
      replaced = true;
    }
  }
  if (!replaced) streamsByMid_.append({track.mid, stream});
}

// The signature must be taken before the members are overwritten, as it is computed from them.
bool RemoteVideoLayout::apply(const QString& remoteSdp) {
  const QString before = signature();
  participantsByMid_ = sip::videoParticipants(remoteSdp);
  activeMids_ = sip::activeVideoMids(remoteSdp);
  const QSet<QString> slides = sip::slidesVideoMids(remoteSdp);
  presenting_.clear();
  for (auto it = participantsByMid_.constBegin(); it != participantsByMid_.constEnd(); ++it)
    if (slides.contains(it.key()) && !presenting_.contains(it.value())) presenting_ << it.value();
  return signature() != before;
}

bool RemoteVideoLayout::setSlides(bool on) {
  if (on == slides_) return false;
  slides_ = on;
  return true;
}

QList<VideoParticipant> RemoteVideoLayout::participants() const {
  QList<VideoParticipant> out;
  QSet<QString> seen;
  for (const auto& [mid, stream] : streamsByMid_) {
    const auto participant = participantsByMid_.constFind(mid);
    if (participant == participantsByMid_.constEnd() || !activeMids_.contains(mid) || seen.contains(*participant))
      continue;
    // Marked only after the active check, so a participant's inactive first stream doesn't hide a
    // later active one.
    seen.insert(*participant);
    out << VideoParticipant{*participant, stream, presenting_.contains(*participant)};
  }
  return out;
}

RemoteStreamPtr RemoteVideoLayout::main() const {
  for (const auto& [mid, stream] : streamsByMid_)
    if (!participantsByMid_.contains(mid)) return stream;
  return unnamed_;
}

void RemoteVideoLayout::clear() {
  streamsByMid_.clear();
  unnamed_.reset();
  presenting_.clear();
}

// Looks like "a:true,b:false", in tile order. Streams are not part of it, so a new stream for the
// same participant doesn't count as a change.
QString RemoteVideoLayout::signature() const {
  QStringList parts;
  for (const VideoParticipant& p : participants())
    parts << p.participantId + u':' + (p.presenting ? QStringLiteral("true") : QStringLiteral("false"));
  return parts.join(u',');
}

}  // namespace tarn::call
