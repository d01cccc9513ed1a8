#pragma once
// What features bring to a run beside its screens, a part of FeatureRegistry (registry.run()):
// their session parts, what removing an account undoes on its server, the diagnostics page's
// reads and the providers an account's scope builds afresh.
// Threading: filled before the event loop starts; read on the event loop.

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

namespace tarn::platform {
class Override;
class ProviderContainer;
}  // namespace tarn::platform
namespace tarn::core {
class AccountServices;
}  // namespace tarn::core
namespace tarn::auth {
struct DiagnosisInputs;
}  // namespace tarn::auth
namespace QCoro {
template <typename T>
class Task;
}  // namespace QCoro

namespace tarn::shell {

class SessionPart;
struct RunServices;

// A feature's services for the run (session_part.h). `overrides` (optional) replaces providers
// of the run's container before it is built; `make` (optional) starts the feature's part once
// the container exists. Parts start by order (lower first), then id.
struct SessionPartEntry {
  QString id;
  int order = 0;
  std::function<std::vector<platform::Override>(const RunServices&)> overrides;
  std::function<std::unique_ptr<SessionPart>(platform::ProviderContainer&, const RunServices&)> make;
};

// What a feature undoes on an account's server when the account is removed here (the SIP
// device registered for this installation), over the shell's account services.
using AccountRemoval = std::function<QCoro::Task<void>(core::AccountServices&, QString accountId)>;
// What a feature adds to the diagnostics page's inputs: its own reads of the active account.
// `keep` keeps the account services alive while the reads run.
using DiagnosisSource =
    std::function<void(auth::DiagnosisInputs&, core::AccountServices&, const std::shared_ptr<void>& keep)>;

class RunContributions {
 public:
  // A feature's services for the run (see SessionPartEntry); a later one of the same id
  // replaces the earlier.
  void addSessionPart(SessionPartEntry part);
  // Run in registration order, each awaited, before an account's keys go.
  void addAccountRemoval(AccountRemoval removal);
  // Applied in registration order to each diagnosis the page runs.
  void addDiagnosisSource(DiagnosisSource source);
  // Providers a page opened for another saved account must build afresh inside that account's
  // scope (AccountScope): the account's lists that read the scope's API client.
  void addAccountScoped(std::function<std::vector<platform::Override>()> overrides);

  // The session parts by order, then id.
  std::vector<SessionPartEntry> sessionParts() const;
  const std::vector<AccountRemoval>& accountRemovals() const { return removals_; }
  const std::vector<DiagnosisSource>& diagnosisSources() const { return diagnosisSources_; }
  std::vector<platform::Override> accountScopedOverrides() const;

 private:
  std::vector<SessionPartEntry> sessionParts_;
  std::vector<AccountRemoval> removals_;
  std::vector<DiagnosisSource> diagnosisSources_;
  std::vector<std::function<std::vector<platform::Override>()>> accountScoped_;
};

}  // namespace tarn::shell
