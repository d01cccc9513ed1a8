#pragma once
// AccountLinesController: every signed-in account other than the active one gets a line of its
// own in the multi-line engine, so that its calls still ring. It follows the saved account list
// and the active account, attaches and detaches lines one job at a time, retries a line whose
// server could not be reached, keeps the TURN credentials of lines signed in through REST fresh,
// and publishes each line's registration (and, for a failed set-up, why it failed).
//
// Threading and ownership: event loop only. The lines belong to the engine; the controller keeps
// only timers and subscriptions per account, released with it.

#include "app/call/engine/call_records.h"
#include "app/call/engine/multi_line_sip_engine.h"
#include "app/call/engine/sip_account_config.h"
#include "app/call/phone/network_changes.h"
#include "app/call/public/sip_setup_failure.h"
#include "app/call/public/sip_setup_service.h"
#include "app/call/public/stored_sip_device.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/serial_queue.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <optional>

namespace tarn::call {

struct AccountLinesState {
  QMap<QString, RegistrationStatus> lines;  // account id -> registration of its line
  // Lines whose set-up failed: the failure's own kind (the line shows failed / server).
  QMap<QString, SipSetupFailureKind> setupFailures;
  QSet<QString> online;  // lines signed in through REST (their server features are offered)
  bool operator==(const AccountLinesState&) const = default;
};

class AccountLinesController final : public platform::Notifier<AccountLinesState> {
 public:
  static constexpr platform::Millis kRetry{30000};

  // Where the controller reads accounts and reaches the phone; the app's come from the container.
  struct Parts {
    std::function<MultiLineSipEngine*()> engine;        // none: no line work
    std::function<MultiLineSipEngine&()> attachEngine;  // binds the phone to the engine
    std::function<QCoro::Task<void>()> phoneStopped;    // the phone's last stop
    std::function<QStringList()> accountIds;            // saved accounts, in list order
    std::function<std::optional<QString>()> activeId;
    std::function<QCoro::Task<std::optional<StoredSipDevice>>(QString id)> storedDevice;
    std::function<QCoro::Task<bool>(QString id)> hasSignInTokens;
    std::function<SipSetupService(QString id)> setupService;
    platform::Clock* clock = nullptr;
    platform::TimerService* timers = nullptr;
    std::shared_ptr<NetworkChanges> networkChanges;  // none: no network changes reach the lines
  };

  AccountLinesController() = default;
  explicit AccountLinesController(Parts parts) : parts_(std::move(parts)), partsGiven_(true) {}
  ~AccountLinesController() override;

  AccountLinesState build(platform::Ref& ref) override;

  // Both run on the job chain, one job after the other.
  QCoro::Task<void> syncLines();
  QCoro::Task<void> detachFor(QString accountId);
  // The user switched an account's line off (or on again).
  void setDetachedByUser(const QString& accountId, bool detached);
  QCoro::Task<void> refreshLineCredentials(QString accountId);
  // After a network change: a pending retry runs now, expiring credentials are refreshed.
  void networkChanged();

  bool isOnline(const QString& accountId) const { return online_.contains(accountId); }
  bool hasRetry(const QString& accountId) const { return retryTimers_.count(accountId) > 0; }

 private:
  QCoro::Task<void> syncNow();
  QCoro::Task<void> detachAccount(QString accountId);
  QCoro::Task<void> attachLine(MultiLineSipEngine* engine, QString accountId);
  void forgetLine(const QString& accountId);
  void scheduleRefresh(const QString& accountId, std::optional<platform::Millis> delay = std::nullopt);
  void scheduleSync();
  QStringList wanted();
  void setEntry(const QString& accountId, std::optional<RegistrationStatus> status,
                std::optional<SipSetupFailureKind> failure = std::nullopt);

  Parts parts_;
  bool partsGiven_ = false;
  platform::SerialQueue jobs_;
  QSet<QString> attaching_;
  QSet<QString> detachedByUser_;
  QHash<QString, QMetaObject::Connection> subscriptions_;
  QHash<QString, QList<IceServerConfig>> iceServers_;
  std::map<QString, platform::Timer> refreshTimers_;
  QSet<QString> refreshing_;
  std::map<QString, platform::Timer> retryTimers_;
  QSet<QString> online_;
  QObject context_;
};

// The app's parts over the container: the phone controller's engine, the account services'
// list and stores, and accountContextFor.
AccountLinesController::Parts accountLinesParts(platform::ProviderContainer& container);
extern const platform::NotifierProvider<AccountLinesController> accountLinesControllerProvider;

}  // namespace tarn::call
