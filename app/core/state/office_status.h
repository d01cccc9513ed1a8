#pragma once
// The office's offline state for the signed-in user: loaded at build and every 60 s through
// the VIP REST group (GET /api/v1/me/office-status). A reply with "offline" true becomes
// {offline, ringMobile}; any other reply clears it; a failed load keeps it. Released (with its
// timer) when nothing watches it.
//   officeStatusApiProvider  an ApiClient of its own over the active account's client

#include "app/core/http/api_client.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/cancel.h"
#include "app/platform/state/provider.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::types {

struct OfficeOffline {
  bool offline = true;
  bool ringMobile = false;
  bool operator==(const OfficeOffline&) const = default;
};

class OfficeStatusNotifier final : public platform::Notifier<std::optional<OfficeOffline>> {
 public:
  std::optional<OfficeOffline> build(platform::Ref& ref) override;
  QCoro::Task<void> refresh();

 private:
  platform::CancelToken buildCancel_;
};

extern const platform::Provider<std::shared_ptr<core::ApiClient>> officeStatusApiProvider;
extern const platform::NotifierProvider<OfficeStatusNotifier> officeStatusProvider;

}  // namespace tarn::types
