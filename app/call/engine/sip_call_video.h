#pragma once
// The camera and the shared screen of a call, a part of its SipCall. Changes are negotiated one
// after the other (each a re-INVITE); the same request while one runs joins it, and a refused
// change puts the local media back as it was.
//
// Threading and ownership: event loop only. A member of its call; each coroutine keeps the call
// (and with it this part) alive.

#include "app/platform/async/promise.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::call {

class SipCall;
struct CallInfoChange;

class SipCallVideo {
 public:
  explicit SipCallVideo(SipCall& call) : call_(call) {}

  // Turns the camera on before the first offer or answer; errors leave the call audio-only.
  QCoro::Task<void> enableCameraEarly();
  QCoro::Task<void> setCamera(bool on);
  QCoro::Task<void> shareScreen(bool on, std::optional<QString> sourceId);

 private:
  QCoro::Task<void> serialMediaOp(QString key, std::function<QCoro::Task<void>()> change);
  QCoro::Task<void> cameraChange(bool on);
  QCoro::Task<void> shareChange(bool on, std::optional<QString> sourceId);
  // Waits for a running re-INVITE, then offers the local media as they now stand: false when the
  // peer refused or the call ended meanwhile.
  QCoro::Task<bool> offerChange();
  void noteRemoteVideo(CallInfoChange& c) const;

  SipCall& call_;
  std::optional<platform::Promise<void>> mediaOp_;
  QString mediaOpKey_;
  quint64 mediaOpId_ = 0;
};

}  // namespace tarn::call
