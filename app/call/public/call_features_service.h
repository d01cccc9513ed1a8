#pragma once
// CallFeaturesService: the one way the client reaches the features of a running call that the
// SIP dialog alone cannot give. LocalCallFeatures offers transfers and park over the engine;
// ServerCallFeatures adds recording and conferences through the server, on the REST facade of
// the account whose line holds the call. Call ids given here are SIP Call-IDs; the server's own
// id is looked up (and cached) here.
//
// Threading: event loop only. A service lives until its inputs change (sign-in, account switch),
// and with it its caches.

#include "app/call/media/call_errors.h"
#include "app/call/public/call_feature_records.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::call {

class MultiLineSipEngine;

struct ParkDialPlan {
  QString prefix = QStringLiteral("*");
  QString park = QStringLiteral("0");
  QString unpark = QStringLiteral("1");
  int orbits = 10;
  QString parkCode(int orbit) const { return prefix + park + QString::number(orbit); }
  QString unparkCode(int orbit) const { return prefix + unpark + QString::number(orbit); }
  bool operator==(const ParkDialPlan&) const = default;
};

// A REST failure as the feature's exception: 403 and 503 mean not offered; the body's detail
// (1 to 300 characters, trimmed) and code are kept. onNotFound runs for a 404.
[[noreturn]] void throwFeatureFailure(CallFeature feature, const std::exception_ptr& error,
                                      const std::function<void()>& onNotFound = {});

class CallFeaturesService {
 public:
  virtual ~CallFeaturesService() = default;
  virtual QSet<CallFeature> features() const = 0;
  virtual QCoro::Task<void> blindTransfer(QString callId, QString target) = 0;
  virtual QCoro::Task<void> attendedTransfer(QString callId, QString otherCallId) = 0;
  // The dial code the call was parked under.
  virtual QCoro::Task<QString> park(QString callId, int orbit) = 0;
  virtual QCoro::Task<void> setRecording(QString callId, bool on) = 0;
  virtual QCoro::Task<void> pauseRecording(QString callId, bool pause) = 0;
  virtual QCoro::Task<QString> recordingState(QString callId) = 0;
  virtual QCoro::Task<void> startVideoConference(QString callId) = 0;
  virtual QCoro::Task<void> endVideoConference(QString callId) = 0;
  virtual QCoro::Task<void> conference(QList<QString> callIds) = 0;
  virtual QCoro::Task<void> addToConference(QString hostCallId, QString callId,
                                            std::optional<QString> knownConferenceId) = 0;
};

class LocalCallFeatures : public CallFeaturesService {
 public:
  LocalCallFeatures(std::function<MultiLineSipEngine*()> engine,
                    std::function<QCoro::Task<ParkDialPlan>(QString callId)> planFor)
      : engine_(std::move(engine)), planFor_(std::move(planFor)) {}
  QSet<CallFeature> features() const override;
  QCoro::Task<void> blindTransfer(QString callId, QString target) override;
  QCoro::Task<void> attendedTransfer(QString callId, QString otherCallId) override;
  QCoro::Task<QString> park(QString callId, int orbit) override;
  QCoro::Task<void> setRecording(QString callId, bool on) override;
  QCoro::Task<void> pauseRecording(QString callId, bool pause) override;
  QCoro::Task<QString> recordingState(QString callId) override;
  QCoro::Task<void> startVideoConference(QString callId) override;
  QCoro::Task<void> endVideoConference(QString callId) override;
  QCoro::Task<void> conference(QList<QString> callIds) override;
  QCoro::Task<void> addToConference(QString hostCallId, QString callId,
                                    std::optional<QString> knownConferenceId) override;

 private:
  std::function<MultiLineSipEngine*()> engine_;
  std::function<QCoro::Task<ParkDialPlan>(QString callId)> planFor_;
};

class ServerCallFeatures : public CallFeaturesService {
 public:
  using FacadeFor = std::function<std::shared_ptr<core::ApiClient>(const QString& callId)>;
  ServerCallFeatures(std::shared_ptr<LocalCallFeatures> local, std::shared_ptr<core::ApiClient> active,
                     FacadeFor lineFacadeFor)
      : local_(std::move(local)), active_(std::move(active)), lineFacadeFor_(std::move(lineFacadeFor)) {}
  QSet<CallFeature> features() const override;
  QCoro::Task<void> blindTransfer(QString callId, QString target) override;
  QCoro::Task<void> attendedTransfer(QString callId, QString otherCallId) override;
  QCoro::Task<QString> park(QString callId, int orbit) override;
  QCoro::Task<void> setRecording(QString callId, bool on) override;
  QCoro::Task<void> pauseRecording(QString callId, bool pause) override;
  QCoro::Task<QString> recordingState(QString callId) override;
  QCoro::Task<void> startVideoConference(QString callId) override;
  QCoro::Task<void> endVideoConference(QString callId) override;
  QCoro::Task<void> conference(QList<QString> callIds) override;
  QCoro::Task<void> addToConference(QString hostCallId, QString callId,
                                    std::optional<QString> knownConferenceId) override;

  QCoro::Task<QString> resolveServerCallId(QString callId);
  std::optional<QString> conferenceOf(const QString& callId) const {
    return conferences_.contains(callId) ? std::optional<QString>(conferences_.value(callId)) : std::nullopt;
  }

 private:
  std::shared_ptr<core::ApiClient> facadeFor(const QString& callId) const;
  QCoro::Task<RecordingState> command(QString callId, QString action);

  std::shared_ptr<LocalCallFeatures> local_;
  std::shared_ptr<core::ApiClient> active_;
  FacadeFor lineFacadeFor_;
  QHash<QString, QString> lookups_;      // SIP Call-ID -> server call id
  QHash<QString, QString> conferences_;  // SIP Call-ID -> conference id
};

// --- the REST requests, each on one account's facade
// The account's calls group: the user's own calls on his devices, and his devices (GET me/live-calls).
class LiveCallsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<MyLiveCalls> myLiveCalls() const;
};
QCoro::Task<QString> lookupServerCallId(std::shared_ptr<core::ApiClient> api, QString sipCallId);
QCoro::Task<PullResult> pullCall(std::shared_ptr<core::ApiClient> api, QString serverCallId, QString deviceId);
QCoro::Task<ParkSlots> fetchParkSlots(std::shared_ptr<core::ApiClient> api);
// The account's park plan from its dial codes; the defaults when they cannot be read.
QCoro::Task<ParkDialPlan> fetchParkDialPlan(std::shared_ptr<core::ApiClient> api);
QCoro::Task<RecordingLink> recordingLink(std::shared_ptr<core::ApiClient> api, QString recordingId);
// The finished recording's bytes; the token goes along only when the link is on the account's
// own server (same scheme, host and port), and another host must be https (or loopback).
QCoro::Task<QByteArray> downloadRecordingBytes(std::shared_ptr<core::ApiClient> api, QString recordingId);

// The active account's service (rebuilt with the sign-in state and the other lines signed in
// as users).
extern const platform::Provider<std::shared_ptr<CallFeaturesService>> callFeaturesServiceProvider;
// The park plan of the active account: the server's dial codes, the defaults without them.
extern const platform::FutureProvider<ParkDialPlan> parkDialPlanProvider;
// The orbits of the active account that hold a parked call (GET park-slots). An error while it
// cannot be known: signed out, a device-only session, or a failed read.
extern const platform::FutureProvider<QSet<int>> occupiedOrbitsProvider;

}  // namespace tarn::call
