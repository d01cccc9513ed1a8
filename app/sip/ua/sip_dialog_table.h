#pragma once
// SipDialogTable: the dialogs of a SipUserAgent by Call-ID, a part of the agent (`ua.dialogs()`):
// the factory that makes the dialog of a new incoming INVITE, and for each dialog the INVITE it
// last received (its top Via branch and CSeq number), which a CANCEL must name by branch and an
// ACK by branch or by the dialog's tag and that CSeq.
//
// Threading: event loop only. A member of its agent.

#include "app/sip/message/sip_message.h"
#include "app/sip/ua/sip_dialog.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tarn::sip {

class SipUserAgent;

class SipDialogTable {
 public:
  // Makes the dialog for a new incoming INVITE (the dialog layer installs it). Without one the
  // agent answers such INVITEs 480 "Temporarily Unavailable".
  using IncomingDialogFactory = std::function<std::shared_ptr<SipDialog>(SipUserAgent& ua, const SipMessage& invite)>;

  void setIncomingDialogFactory(IncomingDialogFactory factory) { factory_ = std::move(factory); }
  const IncomingDialogFactory& incomingDialogFactory() const { return factory_; }

  // Takes the place of a dialog with the same Call-ID.
  void add(std::shared_ptr<SipDialog> dialog);
  // Removes it when the table still maps its Call-ID to it.
  void remove(const SipDialog* dialog);
  std::shared_ptr<SipDialog> find(const QString& callId) const;
  int count() const { return int(dialogs_.size()); }
  const QList<std::shared_ptr<SipDialog>>& all() const { return dialogs_; }  // table order

  // An INVITE the dialog received (its first or a re-INVITE): its ACK and CANCEL name it from now
  // on, unless the dialog already received a later one.
  void noteServerInvite(const SipDialog& dialog, const SipMessage& invite);
  // Whether a CANCEL or ACK belongs to the INVITE the dialog last received.
  bool matchesServerInvite(const SipDialog& dialog, const SipMessage& request, bool ack) const;

 private:
  struct ServerInvite {
    QString branch;
    qint64 cseq = 0;
  };
  QList<std::shared_ptr<SipDialog>> dialogs_;  // table order
  QHash<const SipDialog*, ServerInvite> serverInvites_;
  IncomingDialogFactory factory_;
};

}  // namespace tarn::sip
