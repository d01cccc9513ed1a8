#pragma once
// The call engine of every signed-in account: the active account's own line (the primary) and
// up to seven extra lines, one per other account, each a WebRtcSipEngine of its own. Calls are
// reached by Call-ID whatever line holds them; the streams of all lines are merged, every call
// snapshot naming its line (CallInfo.lineId, none for the primary line).
//
// Threading and ownership: event loop only. The engine owns its lines; a line removed is
// stopped and disposed here. Starting, stopping and the registration stream of the engine
// itself concern the primary line; the extra lines report on lineRegistrationChanged.

#include "app/call/engine/webrtc_sip_engine.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tarn::call {

// A line that is already there, or one too many.
class LineStateError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class MultiLineSipEngine : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxExtraLines = 7;

  explicit MultiLineSipEngine(MediaSessionFactory& media, WebRtcSipEngine::PushParamsSource pushParams = {},
                              sip::SipConnector connector = {});
  ~MultiLineSipEngine() override;

  WebRtcSipEngine& primary() { return *primary_; }
  const WebRtcSipEngine& primary() const { return *primary_; }
  const QString& primaryAccountId() const { return primaryAccountId_; }
  void setPrimaryAccountId(const QString& accountId) { primaryAccountId_ = accountId; }

  // A fresh line engine over the same media devices, for addLine.
  std::unique_ptr<WebRtcSipEngine> makeLine() const;
  // Throws LineStateError "line <id> exists" or "too many lines"; else keeps the line, merges
  // its streams and starts it with the account's configuration.
  QCoro::Task<void> addLine(QString accountId, std::unique_ptr<WebRtcSipEngine> line, SipAccountConfig config);
  // Stops the line (its calls hung up, the registration removed) and drops it.
  QCoro::Task<void> removeLine(QString accountId);
  bool hasLine(const QString& accountId) const { return lines_.contains(accountId); }
  WebRtcSipEngine* line(const QString& accountId) const;
  QStringList lineIds() const { return lineOrder_; }

  // The account whose line holds the call: an extra line's id, else the primary's id.
  QString lineOf(const QString& callId) const;
  bool isOnExtraLine(const QString& callId) const { return callLines_.contains(callId); }
  // The engine that holds the call (the primary when no extra line does).
  WebRtcSipEngine& engineFor(const QString& callId);

  // --- the primary line
  QCoro::Task<void> start(SipAccountConfig account) { return primary_->start(std::move(account)); }
  QCoro::Task<void> stop(platform::Millis budget = WebRtcSipEngine::kStopBudget) { return primary_->stop(budget); }
  bool isStarted() const { return primary_->isStarted(); }
  const RegistrationStatus& registration() const { return primary_->registration().status(); }
  void setIceServers(const QList<IceServerConfig>& servers) { primary_->setIceServers(servers); }

  // A call placed on one account's line: the primary for the primary's id, else that extra
  // line (SipEngineException notStarted when the account has no line).
  QCoro::Task<QString> callOn(QString accountId, QString target, std::optional<QString> callerId = std::nullopt,
                              bool video = false, bool anonymous = false,
                              std::optional<QString> accountCode = std::nullopt);

  // --- every line
  QList<CallInfo> currentCalls() const;
  // Every started line registers again (with new credentials only on the primary).
  QCoro::Task<void> reRegister(std::optional<QString> authUser = std::nullopt,
                               std::optional<QString> password = std::nullopt);
  QCoro::Task<void> networkChanged();
  void setQualityThresholds(const sip::QualityThresholds& thresholds);
  // Every line stopped together within one budget, then the extra lines dropped.
  QCoro::Task<void> stopAll(platform::Millis budget = WebRtcSipEngine::kStopBudget);

 Q_SIGNALS:
  void callUpdated(const tarn::call::CallInfo& info);
  void registrationChanged(const tarn::call::RegistrationStatus& status);
  void lineRegistrationChanged(const QString& accountId, const tarn::call::RegistrationStatus& status);
  void handoverReported(const tarn::call::HandoverReport& report);
  void linesChanged();

 private:
  void forgetCallsOf(const QString& accountId);

  MediaSessionFactory& media_;
  WebRtcSipEngine::PushParamsSource pushParams_;
  sip::SipConnector connector_;
  std::unique_ptr<WebRtcSipEngine> primary_;
  QString primaryAccountId_;
  QHash<QString, std::shared_ptr<WebRtcSipEngine>> lines_;
  QStringList lineOrder_;
  QHash<QString, QString> callLines_;  // Call-ID -> account id of an extra line
};

}  // namespace tarn::call
