#pragma once
// What the user agent needs of an INVITE dialog. The dialog layer (InviteSession) implements it;
// the agent keeps dialogs by Call-ID, routes requests and stray 2xx responses to them, and hangs
// them up when it stops.

#include "app/sip/message/sip_message.h"

#include <QCoro/QCoroTask>

#include <QtCore/QString>

namespace tarn::sip {

class SipDialog {
 public:
  virtual ~SipDialog() = default;
  virtual QString callId() const = 0;
  virtual QString localTag() const = 0;
  // Sent once right after an incoming dialog was created.
  virtual void sendRinging() = 0;
  // A retransmitted initial INVITE: re-send the last final response, else the last provisional.
  virtual void onInviteRetransmission(const SipMessage& invite) = 0;
  // A 2xx to INVITE that found no transaction (a retransmission): re-send the ACK when it
  // matches the last one.
  virtual void resendAck(const SipMessage& response) = 0;
  virtual void onAck(const SipMessage& ack) = 0;
  virtual void onCancel(const SipMessage& cancel) = 0;
  // A request whose To tag equals localTag().
  virtual void handleInDialogRequest(const SipMessage& request) = 0;
  // Ends the dialog in whatever way its state needs.
  virtual QCoro::Task<void> hangUp() = 0;
};

}  // namespace tarn::sip
