#pragma once
// The user's VIP callers as the people screen sees them, over the recents' shared
// VipCallersStore (GET/PUT /api/v1/me/vip-callers with the entity tag of the last load or save). A change is shown at
// once and put back when the server refuses it; a list of 200 takes no more.
// Threading: event loop only.

#include "app/core/history/vip_callers.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::contacts {

struct VipCallersState {
  bool loaded = false;
  QStringList callers;
  bool operator==(const VipCallersState&) const = default;
};

class VipCallersNotifier final : public platform::Notifier<VipCallersState> {
 public:
  VipCallersState build(platform::Ref& ref) override;
  QCoro::Task<void> load();
  // Adds or removes the number; false when refused (full, not loaded, or the server said no).
  QCoro::Task<bool> toggle(QString number);

 private:
  std::shared_ptr<recents::VipCallersStore> store_;
  quint64 changes_ = 0;  // the toggles made, so an earlier save's answer does not undo a later one
};
extern const platform::NotifierProvider<VipCallersNotifier> vipCallersProvider;

// Starts the toggle of one number and leaves it running (the holder shows the outcome).
void toggleVipCaller(platform::ProviderContainer& container, const QString& number);

}  // namespace tarn::contacts
