#pragma once
// The transfers of one INVITE dialog, a part of its InviteSession (RFC 3515, with RFC 3891's
// Replaces for an attended transfer): the REFER we send and the progress the other side reports
// of it (the session's referStatus signals), and the REFER we take, whose progress we report back
// until its final status. One taken transfer at a time.
//
// Threading: event loop only. A member of its session; each coroutine keeps the session (and with
// it this part) alive.

#include "app/sip/message/sip_message.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::sip {

class InviteSession;

// A dialog of ours named by a Replaces header: to-tag is our tag, from-tag theirs.
struct ReplacesId {
  QString callId;
  QString toTag;
  QString fromTag;
  bool operator==(const ReplacesId&) const = default;
};
// "call-id;to-tag=a;from-tag=b" (parameters in any order, early-only ignored); none without all three.
std::optional<ReplacesId> parseReplaces(const QString& value);

// What a REFER asks for: the SIP URI to call and the Replaces of its Refer-To. Other headers of
// the Refer-To are dropped: the referrer does not write our INVITE.
struct ReferTarget {
  QString uri;
  std::optional<QString> replaces;
  bool operator==(const ReferTarget&) const = default;
};
// A Refer-To value; none unless it names one sip: or sips: URI.
std::optional<ReferTarget> parseReferTo(const QString& value);

class InviteTransfer {
 public:
  explicit InviteTransfer(InviteSession& session) : session_(session) {}

  // The final status; throws SipFormatError for a target that cannot be dialled.
  QCoro::Task<int> refer(QString target, std::shared_ptr<InviteSession> replaces = nullptr);
  // Progress of the REFER we took, as a message/sipfrag NOTIFY (final ends the subscription).
  // Nothing once the dialog is gone or after the final one.
  QCoro::Task<void> notifyRefer(int status, bool final);
  // The dialog ended: no referStatus follows (referStatusesEnded was sent).
  bool statusesClosed() const { return closed_; }

 private:
  friend class InviteSession;
  void onRefer(const SipMessage& request);
  // A NOTIFY of the REFER we sent: its sipfrag status, as the session's referStatus.
  void onNotify(const SipMessage& request);
  void closeStatuses();

  InviteSession& session_;
  bool closed_ = false;
  // The REFER we took: its CSeq names the subscription; no NOTIFY after the final one.
  std::optional<qint64> takenCSeq_;
  bool takenDone_ = false;
};

}  // namespace tarn::sip
