#pragma once
// OutgoingInvite: the INVITE that opens an outgoing dialog, a part of its InviteSession, from its
// sending to its final answer: the one retry answering a digest challenge, the provisional
// responses, the CANCEL we ask for (sent once a provisional came), a refusal with its reject text,
// and the 2xx that confirms the dialog (acknowledged, then handed to the call, or ended with BYE
// when we had asked to cancel).
//
// Threading: event loop only. A member of its session; each coroutine keeps the session (and with
// it this part) alive.

#include "app/sip/dialog/challenge_answer.h"
#include "app/sip/message/sip_message.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace tarn::sip {

class InviteSession;

class OutgoingInvite {
 public:
  // Headers the engine adds to an outgoing INVITE, in order; each replaces a same-named one.
  using ExtraHeaders = QList<std::pair<QString, QString>>;

  explicit OutgoingInvite(InviteSession& session) : session_(session) {}

  // Outgoing dialogs only, once; puts the session in the agent's table.
  QCoro::Task<void> send(QString offer);
  // Outgoing and unanswered only.
  void requestCancel();

  const ExtraHeaders& extraHeaders() const { return extraHeaders_; }
  const std::optional<QString>& rejectText() const { return rejectText_; }
  bool provisionalSeen() const { return provisionalSeen_; }
  bool cancelRequested() const { return cancelRequested_; }
  bool cancelSent() const { return cancelSent_; }

 private:
  friend class InviteSession;
  QCoro::Task<SipMessage> sendInvite(QString offer, AuthHeader authorization);
  void onProvisional(const SipMessage& response);
  void sendCancel();

  InviteSession& session_;
  ExtraHeaders extraHeaders_;
  std::optional<QString> rejectText_;
  bool provisionalSeen_ = false;
  bool cancelRequested_ = false;
  bool cancelSent_ = false;
};

}  // namespace tarn::sip
