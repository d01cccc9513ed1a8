#include "app/admin/people/devices/admin_phone_setup.h"

#include "app/admin/people/alerts/admin_alerts_state.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/record_io.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tarn::admin {

TARN_RECORD_DEFINE(CallDevice)
TARN_RECORD_DEFINE(WatchEnrolment)
TARN_RECORD_DEFINE(OnboardingMailReceipt)
TARN_RECORD_DEFINE(RegisteredDevice)
TARN_RECORD_DEFINE(PushHealthPage)

namespace {
constexpr platform::Millis kClipboardLife{60000};
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
core::ApiPath devicePath(const QString& id, const char* action) {
  core::ApiPath p(QStringLiteral("devices"));
  p.id(id).seg(QLatin1String(action));
  return p;
}
}  // namespace

QJsonObject NewDeviceRequest::toJson() const {
  return QJsonObject{{QStringLiteral("extension_id"), extensionId},
                     {QStringLiteral("mac"), orNull(mac)},
                     {QStringLiteral("model"), orNull(model)},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("provisioning_template"), orNull(provisioningTemplate)},
                     {QStringLiteral("sip_domain"), orNull(sipDomain)},
                     {QStringLiteral("transport_policy"), orNull(transportPolicy)}};
}

QString listFilter(const QString& field, const QString& op, const QString& value) {
  return field + u':' + op + u':' + value;
}

QCoro::Task<core::CursorPage<CallDevice>> DevicesApi::listDevices(QStringList filter, int limit) const {
  core::OptionalPairs query;
  for (const QString& f : filter) query.append({QStringLiteral("filter"), f});
  query.append({QStringLiteral("limit"), QString::number(limit)});
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("devices")), query));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<CallDevice>::fromJson(reply.data);
}

QCoro::Task<CallDevice> DevicesApi::createDevice(NewDeviceRequest body) const {
  QCoro::Task<platform::Response> sending = send(compose(
      QStringLiteral("POST"), core::ApiPath(QStringLiteral("devices")), {}, platform::RequestBody(body.toJson())));
  const platform::Response reply = co_await std::move(sending);
  co_return CallDevice::fromJson(objectOf(reply));
}

QCoro::Task<WatchEnrolment> DevicesApi::issueOnboardingToken(QString deviceId) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), devicePath(deviceId, "onboarding-token")));
  const platform::Response reply = co_await std::move(sending);
  co_return WatchEnrolment::fromJson(objectOf(reply));
}

QCoro::Task<OnboardingMailReceipt> DevicesApi::sendOnboardingMail(QString deviceId) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), devicePath(deviceId, "onboarding-mail")));
  const platform::Response reply = co_await std::move(sending);
  co_return OnboardingMailReceipt::fromJson(objectOf(reply));
}

QCoro::Task<PushHealthPage> DevicesApi::pushHealth(QStringList filter, int limit) const {
  core::OptionalPairs query;
  for (const QString& f : filter) query.append({QStringLiteral("filter"), f});
  query.append({QStringLiteral("limit"), QString::number(limit)});
  core::ApiPath path(QStringLiteral("devices"));
  path.seg(QStringLiteral("push-health"));
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), path, query));
  const platform::Response reply = co_await std::move(sending);
  co_return PushHealthPage::fromJson(objectOf(reply));
}

QCoro::Task<CallDevice> DevicesApi::revokeDevice(QString deviceId) const {
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("POST"), devicePath(deviceId, "revoke")));
  const platform::Response reply = co_await std::move(sending);
  co_return CallDevice::fromJson(objectOf(reply));
}

QCoro::Task<QString> findOrCreateSetupDevice(std::shared_ptr<core::ApiClient> api, QString extensionId, QString name) {
  QCoro::Task<QString> guarded = core::guardAdminCall<QString>([api, extensionId, name]() -> QCoro::Task<QString> {
    DevicesApi& devices = api->group<DevicesApi>();
    QCoro::Task<core::CursorPage<CallDevice>> listing =
        devices.listDevices({listFilter(QStringLiteral("extension_id"), QStringLiteral("eq"), extensionId)}, 200);
    const core::CursorPage<CallDevice> page = co_await std::move(listing);
    for (const CallDevice& d : page.items)
      if (!d.revokedAt && !d.hasCredentials && !d.mac && !d.model) co_return d.id;
    NewDeviceRequest body;
    body.extensionId = extensionId;
    body.name = name;
    QCoro::Task<CallDevice> creating = devices.createDevice(body);
    const CallDevice created = co_await std::move(creating);
    co_return created.id;
  });
  co_return co_await std::move(guarded);
}

AdminPhoneSetupState::AdminPhoneSetupState(QObject* parent) : platform::ViewModel(parent) {}

AdminPhoneSetupState::~AdminPhoneSetupState() { *alive_ = false; }

void AdminPhoneSetupState::setExtensionId(const QString& id) {
  if (id == extensionId_) return;
  extensionId_ = id;
  reset();
}

void AdminPhoneSetupState::reset() {
  deviceId_.reset();
  code_.reset();
  mail_.reset();
  copied_ = false;
  emit changed();
}

QString AdminPhoneSetupState::codeText() const {
  if (!code_) return {};
  return code_->enrolmentCode ? code_->enrolmentCode->reveal() : code_->onboardingUri.reveal();
}

QString AdminPhoneSetupState::validUntil() const {
  return code_ ? formatDayAndTime(code_->expiresAt, QLocale()) : QString();
}
QString AdminPhoneSetupState::mailSentAt() const {
  return mail_ ? formatDayAndTime(mail_->sentAt, QLocale()) : QString();
}
QString AdminPhoneSetupState::mailValidUntil() const {
  return mail_ ? formatDayAndTime(mail_->expiresAt, QLocale()) : QString();
}

QCoro::Task<void> AdminPhoneSetupState::run(QString name, std::function<QCoro::Task<void>()> work) {
  if (!busy_.isEmpty()) co_return;
  const std::shared_ptr<bool> alive = alive_;
  busy_ = name;
  emit changed();
  std::optional<QString> failure;
  auto attempt = platform::outcomeOf([&] { return work(); });
  const platform::Outcome<void> done = co_await std::move(attempt);
  if (!done) failure = adminErrorKey(done.failure());
  if (!*alive) co_return;
  busy_.clear();
  emit changed();
  if (failure) emit toast(*failure, {});
}

QCoro::Task<QString> AdminPhoneSetupState::ensureDevice() {
  if (deviceId_) co_return *deviceId_;
  const std::shared_ptr<bool> alive = alive_;
  const QString extension = extensionId_;
  QCoro::Task<QString> finding =
      findOrCreateSetupDevice(container().read(core::apiClientProvider), extension, deviceName_);
  const QString id = co_await std::move(finding);
  // Kept, so that a later failure reuses this device rather than making another.
  if (*alive && extension == extensionId_) deviceId_ = id;
  co_return id;
}

void AdminPhoneSetupState::createCode() { platform::detach(createCodeTask(), QStringLiteral("admin setup code")); }
void AdminPhoneSetupState::sendMail() { platform::detach(sendMailTask(), QStringLiteral("admin setup mail")); }

QCoro::Task<void> AdminPhoneSetupState::createCodeTask() {
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<void> running = run(QStringLiteral("code"), [this, alive]() -> QCoro::Task<void> {
    // A known device is taken as it is; only an unknown one is looked up.
    QString device = deviceId_.value_or(QString());
    if (device.isEmpty()) {
      QCoro::Task<QString> finding = ensureDevice();
      device = co_await std::move(finding);
    }
    if (!*alive) co_return;
    std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
    QCoro::Task<WatchEnrolment> issuing = core::guardAdminCall<WatchEnrolment>(
        [api, device]() { return api->group<DevicesApi>().issueOnboardingToken(device); });
    WatchEnrolment code = co_await std::move(issuing);
    if (!*alive) co_return;
    code_ = std::move(code);
    copied_ = false;
  });
  co_await std::move(running);
}

QCoro::Task<void> AdminPhoneSetupState::sendMailTask() {
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<void> running = run(QStringLiteral("mail"), [this, alive]() -> QCoro::Task<void> {
    // A known device is taken as it is; only an unknown one is looked up.
    QString device = deviceId_.value_or(QString());
    if (device.isEmpty()) {
      QCoro::Task<QString> finding = ensureDevice();
      device = co_await std::move(finding);
    }
    if (!*alive) co_return;
    std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
    QCoro::Task<OnboardingMailReceipt> sending = core::guardAdminCall<OnboardingMailReceipt>(
        [api, device]() { return api->group<DevicesApi>().sendOnboardingMail(device); });
    OnboardingMailReceipt receipt = co_await std::move(sending);
    if (!*alive) co_return;
    mail_ = std::move(receipt);
    code_.reset();  // a code on show is no longer offered after a mail
    emit toast(QStringLiteral("app.admin.setup_mail_sent"), {{"email", mail_->sentTo}});
  });
  co_await std::move(running);
}

void AdminPhoneSetupState::copyCode() {
  if (!code_) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    const QString text = codeText();
    clipboard->setText(text);
    // The code signs a phone in: it leaves the clipboard after a while, as a password manager's
    // copy does, unless something else was copied since.
    clearClipboard_ = container().read(core::timersProvider)->singleShot(kClipboardLife, [text] {
      QClipboard* now = QGuiApplication::clipboard();
      if (now && now->text() == text) now->clear();
    });
  }
  copied_ = true;
  emit changed();
}

}  // namespace tarn::admin
