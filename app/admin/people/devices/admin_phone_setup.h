#pragma once
// Phone set-up: a device record on the user's extension (an unused app device is reused, else
// one is created), an onboarding code for it shown as a QR code and as text, or the set-up sent
// by mail. Codes and links are secrets: they print "<redacted>" and are shown only when asked.
//   DevicesApi.listDevices   GET  /api/v1/devices ?filter=extension_id:eq:<id> &limit=200
//   DevicesApi.createDevice  POST /api/v1/devices NewDeviceRequest (every key, null where unset)
//   issueOnboardingToken     POST /api/v1/devices/{id}/onboarding-token   -> WatchEnrolment
//   sendOnboardingMail       POST /api/v1/devices/{id}/onboarding-mail    -> OnboardingMailReceipt
//   DevicesApi.pushHealth    GET  /api/v1/devices/push-health ?filter &limit -> PushHealthPage
//   DevicesApi.revokeDevice  POST /api/v1/devices/{id}/revoke (no body)  -> CallDevice
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/view_model.h"
#include "app/types/enums/text_form.h"

#include <QtCore/QDateTime>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::admin {

#define TARN_CALL_DEVICE(F)                          \
  F(QString, extensionId, "extension_id")            \
  F(bool, hasCredentials, "has_credentials")         \
  F(QString, id, "id")                               \
  F(std::optional<QString>, mac, "mac")              \
  F(std::optional<QString>, model, "model")          \
  F(QString, name, "name")                           \
  F(std::optional<QString>, revokedAt, "revoked_at") \
  F(std::optional<QString>, userAgent, "user_agent")
struct CallDevice {
  TARN_RECORD(CallDevice, TARN_CALL_DEVICE)
  TARN_RECORD_JSON(CallDevice)
};

#define TARN_WATCH_ENROLMENT(F)                                        \
  F(QString, deviceId, "device_id")                                    \
  F(std::optional<types::SecretText>, enrolmentCode, "enrolment_code") \
  F(QDateTime, expiresAt, "expires_at")                                \
  F(types::SecretText, onboardingUri, "onboarding_uri")                \
  F(types::SecretText, token, "token")                                 \
  F(std::optional<int>, usesLeft, "uses_left")
struct WatchEnrolment {
  TARN_RECORD(WatchEnrolment, TARN_WATCH_ENROLMENT)
  TARN_RECORD_JSON(WatchEnrolment)
};

#define TARN_ONBOARDING_MAIL_RECEIPT(F) \
  F(QDateTime, expiresAt, "expires_at") \
  F(QDateTime, sentAt, "sent_at")       \
  F(QString, sentTo, "sent_to")         \
  F(QString, sentVia, "sent_via")
struct OnboardingMailReceipt {
  TARN_RECORD(OnboardingMailReceipt, TARN_ONBOARDING_MAIL_RECEIPT)
  TARN_RECORD_JSON(OnboardingMailReceipt)
};

// One device's push activity (the push-health reply's items; the rest of the reply is not read).
#define TARN_REGISTERED_DEVICE(F)                               \
  F(QString, id, "id")                                          \
  F(std::optional<QDateTime>, lastReceiptAt, "last_receipt_at") \
  F(std::optional<QDateTime>, lastWokenAt, "last_woken_at")     \
  F(std::optional<QDateTime>, pushRegisteredAt, "push_registered_at")
struct RegisteredDevice {
  TARN_RECORD(RegisteredDevice, TARN_REGISTERED_DEVICE)
  TARN_RECORD_JSON(RegisteredDevice)
};

#define TARN_PUSH_HEALTH_PAGE(F)             \
  F(QList<RegisteredDevice>, items, "items") \
  F(std::optional<QString>, nextCursor, "next_cursor")
struct PushHealthPage {
  TARN_RECORD(PushHealthPage, TARN_PUSH_HEALTH_PAGE)
  TARN_RECORD_JSON(PushHealthPage)
};

struct NewDeviceRequest {
  QString extensionId;
  std::optional<QString> mac, model;
  QString name;
  std::optional<QString> provisioningTemplate, sipDomain, transportPolicy;
  QJsonObject toJson() const;
};

class DevicesApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<core::CursorPage<CallDevice>> listDevices(QStringList filter, int limit) const;
  QCoro::Task<CallDevice> createDevice(NewDeviceRequest body) const;
  QCoro::Task<WatchEnrolment> issueOnboardingToken(QString deviceId) const;
  QCoro::Task<OnboardingMailReceipt> sendOnboardingMail(QString deviceId) const;
  QCoro::Task<PushHealthPage> pushHealth(QStringList filter, int limit) const;
  QCoro::Task<CallDevice> revokeDevice(QString deviceId) const;
};

// "field:op:value", the value kept whole.
QString listFilter(const QString& field, const QString& op, const QString& value);

// The first unused app device of the extension (not revoked, no credentials, no MAC or model),
// else a new one named `name`. Guarded: fails with ApiError.
QCoro::Task<QString> findOrCreateSetupDevice(std::shared_ptr<core::ApiClient> api, QString extensionId, QString name);

class AdminPhoneSetupState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString extensionId READ extensionId WRITE setExtensionId NOTIFY changed)
  Q_PROPERTY(bool hasCode READ hasCode NOTIFY changed)
  Q_PROPERTY(QString link READ link NOTIFY changed)
  Q_PROPERTY(QString codeText READ codeText NOTIFY changed)  // the enrolment code, else the link
  Q_PROPERTY(QString validUntil READ validUntil NOTIFY changed)
  Q_PROPERTY(int usesLeft READ usesLeft NOTIFY changed)
  Q_PROPERTY(bool copied READ copied NOTIFY changed)
  Q_PROPERTY(QString busyAction READ busyAction NOTIFY changed)
  Q_PROPERTY(bool mailSent READ mailSent NOTIFY changed)
  Q_PROPERTY(QString mailSentTo READ mailSentTo NOTIFY changed)
  Q_PROPERTY(QString mailSentAt READ mailSentAt NOTIFY changed)
  Q_PROPERTY(QString mailValidUntil READ mailValidUntil NOTIFY changed)

 public:
  explicit AdminPhoneSetupState(QObject* parent = nullptr);
  ~AdminPhoneSetupState() override;

  QString extensionId() const { return extensionId_; }
  void setExtensionId(const QString& id);
  // The device name the set-up creates (the screen's text).
  Q_INVOKABLE void setDeviceName(const QString& name) { deviceName_ = name; }
  Q_INVOKABLE void reset();
  Q_INVOKABLE void createCode();
  Q_INVOKABLE void sendMail();
  // Puts the code on the clipboard and takes it off a minute later if it is still there.
  Q_INVOKABLE void copyCode();
  QCoro::Task<void> createCodeTask();
  QCoro::Task<void> sendMailTask();

  bool hasCode() const { return code_.has_value(); }
  QString link() const { return code_ ? code_->onboardingUri.reveal() : QString(); }
  QString codeText() const;
  QString validUntil() const;
  int usesLeft() const { return code_ ? code_->usesLeft.value_or(10) : 0; }
  bool copied() const { return copied_; }
  QString busyAction() const { return busy_; }
  bool mailSent() const { return mail_.has_value(); }
  QString mailSentTo() const { return mail_ ? mail_->sentTo : QString(); }
  QString mailSentAt() const;
  QString mailValidUntil() const;

 signals:
  void changed();
  void toast(const QString& key, const QVariantMap& args);

 private:
  QCoro::Task<void> run(QString name, std::function<QCoro::Task<void>()> work);
  QCoro::Task<QString> ensureDevice();

  QString extensionId_;
  QString deviceName_;
  std::optional<QString> deviceId_;
  std::optional<WatchEnrolment> code_;
  std::optional<OnboardingMailReceipt> mail_;
  QString busy_;
  bool copied_ = false;
  platform::Timer clearClipboard_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::admin
