#pragma once
// What a call tells its peer about its own media (muted, camera off), a part of its SipCall: the
// INFO sender made on first use, the state announced once the call is first live, and again
// when a room is joined, a recovery ends or the line registers again.
//
// Threading and ownership: event loop only. A member of its call; closed with it.

#include "app/call/engine/media_state_sender.h"
#include "app/call/media/call_info.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::call {

class SipCall;

class SipCallAnnouncer {
 public:
  explicit SipCallAnnouncer(SipCall& call) : call_(call) {}

  // The state to announce changed (debounced).
  void update(const MediaState& state);
  // Announces the latest state at once.
  void flushNow();
  // The call's state changed: the first active or held state announces ours.
  void onCallState(CallState state);
  // The line registered again: announce a state the peer has not acknowledged.
  void resendIfChanged();
  void close();

 private:
  MediaStateSender& sender();
  // One INFO with our media state; its answer as an outcome.
  QCoro::Task<MediaStateSendOutcome> send(QString body);

  SipCall& call_;
  std::unique_ptr<MediaStateSender> sender_;
  bool announced_ = false;
};

}  // namespace tarn::call
