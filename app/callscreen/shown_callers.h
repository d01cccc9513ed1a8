#pragma once
// Who the parties of the live calls are, as the caller lookup found them: asked once per call
// (not for a conference room), kept while the call lives, shared by the call screen and the
// minimised call's card, once the colleague directory is in (a colleague's number is named as
// the directory names it). A party nobody knows has no entry; the screens keep the call's name.
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/core/identity/caller_identity.h"
#include "app/platform/state/provider.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

namespace tarn::call::ui {

struct ShownCaller {
  core::CallerIdentity identity;
  QString picture;  // the stored picture as an image source, "" for none
  bool operator==(const ShownCaller&) const = default;
};

class ShownCallers final : public platform::Notifier<QHash<QString, ShownCaller>> {
 public:
  QHash<QString, ShownCaller> build(platform::Ref& ref) override;
  // Asks for the party of `call` unless it is known or being asked for.
  void lookUp(const CallInfo& call);
  // Forgets the parties of calls that are gone.
  void keepOnly(const QList<CallInfo>& calls);

 private:
  QCoro::Task<void> run(QString callId, core::CallParty party);
  platform::ProviderContainer* container_ = nullptr;
  QSet<QString> asking_;
  QSet<QString> live_;
};

extern const platform::NotifierProvider<ShownCallers> shownCallersProvider;

// What the phone's texts call the party of `call`: who the lookup found, else the colleague
// directory's name of the number, else the call's own name or the number.
QString knownPartyName(platform::ProviderContainer& container, const CallInfo& call);

}  // namespace tarn::call::ui
