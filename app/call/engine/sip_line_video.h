#pragma once
// The video of one line's calls, a part of its WebRtcSipEngine: the camera and the shared
// screen of a call by Call-ID, its camera switched, and what its call screen draws.
//
// Threading and ownership: event loop only. A member of its engine; an unknown call throws
// SipEngineException unknownCall, as every per-call operation of the engine does.

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::call {

class WebRtcSipEngine;
struct VideoRoster;

class SipLineVideo {
 public:
  explicit SipLineVideo(WebRtcSipEngine& engine) : engine_(engine) {}

  QCoro::Task<void> setCamera(QString callId, bool on);
  QCoro::Task<void> shareScreen(QString callId, bool on, std::optional<QString> sourceId = std::nullopt);
  void switchCamera(const QString& callId);
  // What the call screen draws; the empty roster for an unknown call or one without media.
  VideoRoster roster(const QString& callId) const;

 private:
  WebRtcSipEngine& engine_;
};

}  // namespace tarn::call
