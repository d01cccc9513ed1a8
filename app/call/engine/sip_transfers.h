#pragma once
// The transfers of one line's calls, a part of its WebRtcSipEngine: as transferor a blind or
// attended transfer (REFER, with Replaces for the attended one) or a park, followed through
// the NOTIFY reports; as transferee a REFER of the far end taken and its call placed; and an
// incoming INVITE that replaces one of our calls answered in its place.
//
// Threading and ownership: event loop only. A member of its engine.

#include "app/call/engine/call_records.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace tarn::sip {
struct ReferTarget;
struct ReplacesId;
}  // namespace tarn::sip

namespace tarn::call {

class SipCall;
class WebRtcSipEngine;

// A transfer the far end confirmed; one it refused, or did not report on within the wait,
// throws transferFailed and leaves the call with us.
enum class TransferOutcome { done };

class SipTransfers {
 public:
  explicit SipTransfers(WebRtcSipEngine& engine) : engine_(engine) {}

  QCoro::Task<TransferOutcome> transfer(QString callId, QString target);
  // A park is done once the lot took the REFER (no progress report is waited for).
  QCoro::Task<TransferOutcome> park(QString callId, QString code);
  QCoro::Task<TransferOutcome> attendedTransfer(QString callId, QString otherCallId);
  // A REFER the far end of a live call sent us (we are the transferee): true when the target
  // can be called; the new call then starts on its own (with the Replaces the REFER named),
  // its outcome goes back as NOTIFY and, once it is answered, the referring call ends.
  bool takeTransfer(std::shared_ptr<SipCall> call, const sip::ReferTarget& target,
                    const std::optional<QString>& referredBy);
  // The live call an incoming INVITE's Replaces names, else none.
  std::shared_ptr<SipCall> replacedCall(const sip::ReplacesId& id) const;
  // Answers the call that replaces another at once, then ends the other.
  QCoro::Task<void> takeOver(std::shared_ptr<SipCall> call, std::shared_ptr<SipCall> replaced);

 private:
  QCoro::Task<void> followTransfer(std::shared_ptr<SipCall> referring, QString uri,
                                   QList<std::pair<QString, QString>> headers);
  QCoro::Task<TransferOutcome> referWith(std::shared_ptr<SipCall> call, QString target,
                                         std::shared_ptr<SipCall> replaces, bool reportNeeded = true);

  WebRtcSipEngine& engine_;
};

}  // namespace tarn::call
