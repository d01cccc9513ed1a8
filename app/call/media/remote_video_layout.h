#pragma once
// The far end's video streams and how its description lays them out: one tile per conference
// participant (the first active stream of each, with its presenting flag), and the one stream
// outside the conference (a one-to-one call's video). Bookkeeping only: no media of its own.
// Threading: event loop only.

#include "app/platform/media/peer_connection.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <memory>
#include <utility>

namespace tarn::platform::media {
class VideoFrameSource;
}

namespace tarn::call {

// A remote video stream: its frames for the renderer.
struct RemoteStream {
  QString id;
  std::shared_ptr<platform::media::VideoFrameSource> frames;
};
using RemoteStreamPtr = std::shared_ptr<RemoteStream>;

struct VideoParticipant {
  QString participantId;
  RemoteStreamPtr stream;
  bool presenting = false;
};

class RemoteVideoLayout {
 public:
  // A video track came in: it takes the place of the stream with the same mid.
  void add(const platform::media::RemoteTrack& track);
  // Reads the participants, their active sections and the presenters from a remote
  // description; true when the tiles or their presenting flags changed.
  bool apply(const QString& remoteSdp);
  // The far end shares its screen (a one-to-one call's slides); true when that changed.
  bool setSlides(bool on);
  bool slides() const { return slides_; }
  bool isParticipantMid(const QString& mid) const { return !mid.isEmpty() && participantsByMid_.contains(mid); }
  bool hasParticipants() const { return !participantsByMid_.isEmpty(); }
  // One per participant with an active stream, in the order the streams came.
  QList<VideoParticipant> participants() const;
  // The first stream that belongs to no participant.
  RemoteStreamPtr main() const;
  void clear();

 private:
  QString signature() const;

  QList<std::pair<QString, RemoteStreamPtr>> streamsByMid_;  // insertion order
  RemoteStreamPtr unnamed_;                                  // a track without a mid
  bool slides_ = false;
  QSet<QString> activeMids_;
  QMap<QString, QString> participantsByMid_;
  QList<QString> presenting_;
};

}  // namespace tarn::call
