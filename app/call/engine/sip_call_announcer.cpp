/*
 * Sends the call's own media state to the peer as INFO requests through one MediaStateSender.
 * Updates and flushes create that sender when needed, while close and resendIfChanged leave it
 * absent if nothing has used it. The sender calls back into this class to ask whether sending is
 * allowed and to send a body.
 */
#include "app/call/engine/sip_call_announcer.h"

#include "app/call/engine/sip_call.h"
#include "app/call/engine/webrtc_sip_engine.h"
#include "app/sip/message/sip_message.h"

namespace tarn::call {

using sip::SessionState;

void SipCallAnnouncer::update(const MediaState& state) { sender().update(state); }

void SipCallAnnouncer::flushNow() { sender().flushNow(); }

void SipCallAnnouncer::onCallState(CallState state) {
  // Set before the flush, announced_ lets active, held, active announce once.
  if (!announced_ && !call_.closed_ && (state == CallState::active || state == CallState::held)) {
    announced_ = true;
    sender().flushNow();
  }
}

void SipCallAnnouncer::resendIfChanged() {
  if (sender_) sender_->resendIfChanged();
}

void SipCallAnnouncer::close() {
  if (sender_) sender_->close();
}

MediaStateSender& SipCallAnnouncer::sender() {
  if (!sender_) {
    sender_ = std::make_unique<MediaStateSender>(
        [this](QString body) { return send(std::move(body)); },
        [this] {
          // A confirmed dialog is not enough: while the call is still connecting, this is false.
          return !call_.closed_ && call_.dialog_->state() == SessionState::confirmed &&
                 (call_.info_.state == CallState::active || call_.info_.state == CallState::held);
        },
        call_.engine_.timers());
  }
  return *sender_;
}

QCoro::Task<MediaStateSendOutcome> SipCallAnnouncer::send(QString body) {
  auto self = call_.shared_from_this();
  auto sending = call_.dialog_->sendInfo(QString::fromLatin1(kMediaStateType), body);
  const sip::SipMessage response = co_await std::move(sending);
  co_return mediaStateOutcome(int(response.statusCode()), response.hasHeader(u"retry-after"));
}

}  // namespace tarn::call
