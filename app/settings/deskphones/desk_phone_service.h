/*
 * Declares the JSON records of the provisioning endpoints, the REST group that exchanges them and
 * the service the claim form talks to. A ProvisionIntent goes into provision(), a ProvisionOutcome
 * comes back, and that outcome is the input of progress(). The service stores nothing about a
 * phone between calls, so the caller has to keep the outcome for as long as it wants to ask for
 * progress. Records are written as field lists in macros, from which TARN_RECORD here and
 * TARN_RECORD_DEFINE in the source file build the struct's code.
 */
#pragma once
// Provisioning a desk phone found on the LAN onto an extension, over the account's REST client:
//   DeskPhonesApi   POST /api/v1/devices/discovered (report)         GET /api/v1/devices/discovered
//                   POST /api/v1/devices/discovered/{id}/provision   (If-Match "v<version>")
//                   POST /api/v1/devices/discovered/{id}/assign      POST /api/v1/devices
//                   POST /api/v1/extensions                          GET|POST /api/v1/devices/{id}/provisioning
//                   GET  /api/v1/devices ?filter=extension_id:eq:<id>  (the devices with their registration)
//   DeskPhoneService  report, listServerPhones, provision (one step, else the three steps of
//                   older servers), progress (downloaded, registered).
// Links and logins the server generates are secrets (SecretText: "<redacted>" in every text
// form); they are never stored and never logged. Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"
#include "app/platform/async/clock.h"
#include "app/settings/deskphones/found_phone.h"
#include "app/types/enums/text_form.h"
#include "app/types/enums/wire_enum.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::settings {

using ProvisioningVendorWire = types::WireEnum<types::ProvisioningVendor>;
using KeyKindWire = types::WireEnum<types::KeyKindName>;

// In this and the lists below, an entry gives the C++ type, the member name and the JSON key. The
// quoted key is the wire format: changing it alters what is read from the server, while renaming
// the member does not.
#define TARN_KEY_ASSIGNMENT(F)              \
  F(KeyKindWire, kind, "kind")              \
  F(std::optional<QString>, label, "label") \
  F(QString, value, "value")
struct KeyAssignment {
  TARN_RECORD(KeyAssignment, TARN_KEY_ASSIGNMENT)
  TARN_RECORD_JSON(KeyAssignment)
};

// progressTask() judges the download by fetchCount and lastFetchAt together. lastFetchAt is
// optional, so it must be tested before use.
#define TARN_PROVISIONING_STATE(F)                               \
  F(QDateTime, createdAt, "created_at")                          \
  F(QString, deviceId, "device_id")                              \
  F(std::optional<QDateTime>, enrolUntil, "enrol_until")         \
  F(bool, enrolmentOpen, "enrolment_open")                       \
  F(int, fetchCount, "fetch_count")                              \
  F(bool, httpAuth, "http_auth")                                 \
  F(std::optional<QString>, lastFetchAddr, "last_fetch_addr")    \
  F(std::optional<QDateTime>, lastFetchAt, "last_fetch_at")      \
  F(QList<KeyAssignment>, layout, "layout")                      \
  F(std::optional<QString>, mac, "mac")                          \
  F(QDateTime, rotatedAt, "rotated_at")                          \
  F(QString, scheme, "scheme")                                   \
  F(QDateTime, updatedAt, "updated_at")                          \
  F(ProvisioningVendorWire, vendor, "vendor")                    \
  F(int, version, "version")                                     \
  F(std::optional<QString>, voicemailNumber, "voicemail_number") \
  F(QJsonArray, warnings, "warnings")
struct ProvisioningState {
  TARN_RECORD(ProvisioningState, TARN_PROVISIONING_STATE)
  TARN_RECORD_JSON(ProvisioningState)
};

// Reply to the last of the three steps. Both URLs are required, while the logins may be absent.
// The window's end is not on this level but in the nested provisioning record, as enrolUntil.
#define TARN_PROVISIONING_LINK(F)                                       \
  F(std::optional<types::SecretText>, httpPassword, "http_password")    \
  F(std::optional<QString>, httpUser, "http_user")                      \
  F(types::SecretText, option66Url, "option_66_url")                    \
  F(ProvisioningState, provisioning, "provisioning")                    \
  F(types::SecretText, url, "url")                                      \
  F(std::optional<types::SecretText>, webUiPassword, "web_ui_password") \
  F(std::optional<QString>, webUiUser, "web_ui_user")
struct ProvisioningLink {
  TARN_RECORD(ProvisioningLink, TARN_PROVISIONING_LINK)
  TARN_RECORD_JSON(ProvisioningLink)
};

// Of these fields the service passes on message alone, as the outcome's notifyMessage.
#define TARN_PNP_NOTIFY(F)                            \
  F(QString, body, "body")                            \
  F(QString, contentType, "content_type")             \
  F(QString, event, "event")                          \
  F(QString, message, "message")                      \
  F(QString, subscriptionState, "subscription_state") \
  F(QString, vendor, "vendor")
struct PnpNotify {
  TARN_RECORD(PnpNotify, TARN_PNP_NOTIFY)
  TARN_RECORD_JSON(PnpNotify)
};

// Its url is the provisioning URL of the outcome when ProvisionResult has no provisioningUrl.
#define TARN_SIGNED_LINK(F)             \
  F(QDateTime, expiresAt, "expires_at") \
  F(QJsonArray, findings, "findings")   \
  F(QString, id, "id")                  \
  F(types::SecretText, url, "url")
struct SignedLink {
  TARN_RECORD(SignedLink, TARN_SIGNED_LINK)
  TARN_RECORD_JSON(SignedLink)
};

// Reply to the one-step call. pnp and provisioningUrl may be absent, and provisionTask() handles
// both cases; signedLink is required, which is what makes it usable as the fallback URL.
#define TARN_PROVISION_RESULT(F)                                           \
  F(QString, deviceId, "device_id")                                        \
  F(QString, discoveryId, "discovery_id")                                  \
  F(bool, extensionCreated, "extension_created")                           \
  F(QString, extensionId, "extension_id")                                  \
  F(QString, extensionNumber, "extension_number")                          \
  F(QString, mac, "mac")                                                   \
  F(types::SecretText, option66Url, "option_66_url")                       \
  F(std::optional<PnpNotify>, pnp, "pnp")                                  \
  F(std::optional<types::SecretText>, provisioningUrl, "provisioning_url") \
  F(bool, replayed, "replayed")                                            \
  F(SignedLink, signedLink, "signed_link")                                 \
  F(QString, vendor, "vendor")                                             \
  F(int, version, "version")                                               \
  F(std::optional<types::SecretText>, webUiPassword, "web_ui_password")    \
  F(std::optional<QString>, webUiUser, "web_ui_user")                      \
  F(QDateTime, windowUntil, "window_until")
struct ProvisionResult {
  TARN_RECORD(ProvisionResult, TARN_PROVISION_RESULT)
  TARN_RECORD_JSON(ProvisionResult)
};

// An empty userId means the extension has no owner and is sent as null. An empty string is a
// different value, so the form turns its "none" choice into nullopt first.
struct NewExtension {
  QString number;
  QString displayName;
  std::optional<QString> userId;
};

// Request bodies carry every key, null where unset. Writing throws WireValueError for an unknown vendor.
QJsonObject provisionRequestBody(const std::optional<QString>& extensionId, const std::optional<NewExtension>& ext,
                                 const std::optional<QString>& mac, const QString& name,
                                 const std::optional<QString>& sipSubscribe, types::ProvisioningVendor vendor);
// Called by threeSteps() with 30 minutes for a phone whose MAC is known, else with 0.
QJsonObject provisioningUpdateBody(types::ProvisioningVendor vendor, int enrolMinutes);

// Reduced from a device item to what progress() needs; registered is true when the item holds a
// registration object.
struct ExtensionDevice {
  QString id;
  bool registered = false;
};

// Thin calls without retries or fallbacks. HTTP failures leave as platform::HttpException, so that
// the service can still look at the status, and a reply lacking a required id throws
// core::DecodeError. Arguments are taken by value because the coroutines outlast the caller's
// expression.
class DeskPhonesApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<DiscoveredPhone> reportDiscovered(QJsonObject report) const;
  QCoro::Task<DiscoveredPhoneList> listDiscovered() const;
  // The version has to come from the same record as the id, because it is sent as the If-Match
  // condition.
  QCoro::Task<ProvisionResult> provisionDiscovered(QString discoveryId, int version, QJsonObject body) const;
  // {device_id, mac}
  QCoro::Task<QJsonObject> assignDiscovered(QString discoveryId, QString extensionId, QString name) const;
  // The new device's id.
  QCoro::Task<QString> createDevice(QString extensionId, std::optional<QString> mac, std::optional<QString> model,
                                    QString name) const;
  // The new extension's id.
  QCoro::Task<QString> createExtension(NewExtension ext) const;
  QCoro::Task<ProvisioningState> getProvisioning(QString deviceId) const;
  QCoro::Task<ProvisioningLink> updateProvisioning(QString deviceId, QJsonObject body) const;
  QCoro::Task<QList<ExtensionDevice>> extensionDevices(QString extensionId) const;
};

// Comes in three shapes: id and version together after a successful report, conflict alone after a
// 409, or all defaults when the phone had neither MAC nor address.
struct ReportResult {
  std::optional<QString> id;
  std::optional<int> version;
  bool conflict = false;
};

// The form sets either extensionId or newExtension, not both. If both were set, threeSteps() would
// use the new extension, while the one-step request would carry the two of them. phone.mac may be
// one the user typed.
struct ProvisionIntent {
  FoundPhone phone;
  PhoneVendor vendor = PhoneVendor::yealink;
  QString name;
  std::optional<QString> extensionId;
  std::optional<NewExtension> newExtension;
};

// Both routes fill the ids, the URLs and startedAt. The login comes from the three steps alone,
// and notifyMessage from the one-step call alone, so a reader must expect either to be empty.
struct ProvisionOutcome {
  QString deviceId;
  QString extensionId;
  types::SecretText provisioningUrl;
  types::SecretText option66Url;
  std::optional<QString> loginUser;
  std::optional<types::SecretText> loginPassword;
  std::optional<QDateTime> windowEnd;
  std::optional<QString> notifyMessage;
  QDateTime startedAt;
  bool threeSteps = false;  // taken because the server lacks the one-step call
};

// Computed anew by each progress() call and not accumulated, so a phone that loses its
// registration reads as false again.
struct ProvisionProgress {
  bool downloaded = false;
  bool registered = false;
  bool operator==(const ProvisionProgress&) const = default;
};

// Its methods are const and keep no state between calls, but their tasks use the object while they
// wait, so it must live until they finish.
class DeskPhoneService {
 public:
  DeskPhoneService(std::shared_ptr<core::ApiClient> api, const platform::Clock& clock);
  // HTTP failures are converted to core::ApiError, while a conflict is an ordinary result that the
  // caller has to check for.
  QCoro::Task<ReportResult> report(FoundPhone phone) const;
  // Failures come out as core::ApiError.
  QCoro::Task<QList<FoundPhone>> listServerPhones() const;
  QCoro::Task<ProvisionOutcome> provision(ProvisionIntent intent) const;
  // Needs the outcome's deviceId, extensionId and startedAt; the rest is not read.
  QCoro::Task<ProvisionProgress> progress(ProvisionOutcome outcome) const;

 private:
  // The bodies of provision() and progress(). They let raw HTTP exceptions out, so they are to be
  // entered through the public methods, which add the conversion.
  QCoro::Task<ProvisionOutcome> provisionTask(ProvisionIntent intent) const;
  QCoro::Task<ProvisionOutcome> threeSteps(ProvisionIntent intent, QDateTime startedAt) const;
  QCoro::Task<ProvisionProgress> progressTask(ProvisionOutcome outcome) const;
  DeskPhonesApi& api() const;
  std::shared_ptr<core::ApiClient> client_;
  const platform::Clock& clock_;
};

}  // namespace tarn::settings
