#include "app/sip/ua/sip_dialog_table.h"

namespace tarn::sip {

void SipDialogTable::add(std::shared_ptr<SipDialog> dialog) {
  const QString id = dialog->callId();
  for (auto& s : dialogs_)
    if (s->callId() == id) {
      serverInvites_.remove(s.get());
      s = std::move(dialog);
      return;
    }
  dialogs_.append(std::move(dialog));
}

void SipDialogTable::remove(const SipDialog* dialog) {
  if (dialogs_.removeIf([dialog](const std::shared_ptr<SipDialog>& s) { return s.get() == dialog; }) > 0)
    serverInvites_.remove(dialog);
}

std::shared_ptr<SipDialog> SipDialogTable::find(const QString& callId) const {
  for (const auto& s : dialogs_)
    if (s->callId() == callId) return s;
  return nullptr;
}

void SipDialogTable::noteServerInvite(const SipDialog& dialog, const SipMessage& invite) {
  // A stale re-INVITE is refused by the dialog; it names nothing.
  const auto known = serverInvites_.constFind(&dialog);
  if (known == serverInvites_.cend() || invite.cseqNumber() > known->cseq)
    serverInvites_.insert(&dialog,
                          ServerInvite{invite.viaBranch().value_or(QStringView()).toString(), invite.cseqNumber()});
}

bool SipDialogTable::matchesServerInvite(const SipDialog& dialog, const SipMessage& request, bool ack) const {
  const auto known = serverInvites_.constFind(&dialog);
  if (known == serverInvites_.cend()) return false;
  // RFC 3261 9.2 and 17.2.3: a CANCEL, and the ACK of a non-2xx answer, carry the INVITE's own
  // branch; the ACK of a 2xx is a new transaction of the dialog (its tag) with the INVITE's CSeq.
  const QStringView branch = request.viaBranch().value_or(QStringView());
  if (!known->branch.isEmpty() && branch == known->branch) return request.cseqNumber() == known->cseq;
  if (!ack) return known->branch.isEmpty() && request.cseqNumber() == known->cseq;
  // A re-INVITE may overtake the ACK of the 200 before it (through a proxy's workers): that
  // ACK still reaches the dialog, which knows which 200 it waits on.
  const auto tag = request.to().tag;
  return tag && *tag == dialog.localTag() && request.cseqNumber() <= known->cseq;
}

}  // namespace tarn::sip
