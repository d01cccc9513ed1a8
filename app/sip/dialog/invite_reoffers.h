#pragma once
// InviteReoffers: the offers exchanged inside a confirmed dialog, a part of its InviteSession.
// Ours is a re-INVITE (one retry answering a digest challenge, its ACK, and its answer applied
// before any offer of the other side is looked at); theirs a re-INVITE or UPDATE, answered by the
// call. A re-INVITE of theirs while ours is under way is refused with 491; while one of theirs is
// in progress, incomingInvitesOver() waits (RFC 3261 14.1).
//
// Threading: event loop only. A member of its session; each coroutine keeps the session (and with
// it this part) alive.

#include "app/platform/async/promise.h"
#include "app/sip/dialog/challenge_answer.h"
#include "app/sip/message/sip_message.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::sip {

class InviteSession;

struct ReinviteResult {
  std::optional<QString> answer;  // the 2xx body
  int status = 0;
  bool operator==(const ReinviteResult&) const = default;
};

class InviteReoffers {
 public:
  using AnswerApplier = std::function<QCoro::Task<void>(const QString& answer)>;

  explicit InviteReoffers(InviteSession& session) : session_(session) {}

  QCoro::Task<ReinviteResult> reinvite(QString offer, AnswerApplier applyAnswer);
  // Completes once no INVITE of the other side is in progress here (answered and acknowledged,
  // or refused) or the dialog ended: RFC 3261 14.1 allows no INVITE of ours meanwhile.
  QCoro::Task<void> incomingInvitesOver();
  bool reinviteInProgress() const { return reinviteInProgress_; }
  bool incomingInviteInProgress() const { return incomingInvites_ > 0; }

 private:
  friend class InviteSession;
  QCoro::Task<SipMessage> sendReinvite(QString offer, AuthHeader authorization);
  // A re-INVITE or UPDATE of the other side.
  QCoro::Task<void> handleOffer(SipMessage request);
  void endIncomingInvite();
  // The dialog ended: nobody waits in incomingInvitesOver() any more.
  void end();

  InviteSession& session_;
  bool reinviteInProgress_ = false;
  qint64 reinviteCSeq_ = 0;  // of our last re-INVITE, for the log
  std::optional<platform::Promise<void>> answerGuard_;
  int incomingInvites_ = 0;  // the other side's INVITEs not yet answered and acknowledged
  std::optional<platform::Promise<void>> incomingInvitesDone_;
};

}  // namespace tarn::sip
