#pragma once
// The RFC 4733 tones a PeerConnection sends on its audio sender, a part of it, and the events
// received from the peer (taken before the jitter buffer by the receive tap).
// Used from the event loop only (see media_engine.h).

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QTimer>

namespace tarn::platform::media {

class PeerConnection;

class PeerConnectionDtmf {
 public:
  explicit PeerConnectionDtmf(PeerConnection& pc) : pc_(pc) {}

  // 0-9, *, #, A-D; ',' pauses 2 s. False without an audio sender.
  bool insertDtmf(const QString& tones, int durationMs, int gapMs);
  QList<int> receivedTelephoneEvents() const { return receivedEvents_; }
  // Closing: the tones still queued are dropped.
  void stop();

 private:
  friend class PeerConnection;
  void playDtmf();

  PeerConnection& pc_;
  QList<int> receivedEvents_;
  struct DtmfStep {
    int event;  // -1: pause
    int durationMs;
    int gapMs;
  };
  QList<DtmfStep> dtmfQueue_;
  QTimer dtmfTimer_;
  bool dtmfPlaying_ = false;
};

}  // namespace tarn::platform::media
