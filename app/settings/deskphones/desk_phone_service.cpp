/*
 * Builds the REST requests for desk phones, decodes their replies and decides which route a
 * provision takes. DeskPhonesApi methods make one request each and let failures out as exceptions;
 * DeskPhoneService gives those failures a meaning. provisionTask() first gets the phone a
 * discovery record through report(), then tries the one-step call, and turns to threeSteps() if
 * there is no usable record or the server lacks that call. The outcome is later handed to
 * progress(), which asks whether the phone fetched its settings and registered. The service's
 * coroutines hold client_ in a local while they wait, or run inside one that does.
 */
#include "app/settings/deskphones/desk_phone_service.h"

#include "app/core/http/api_failure.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record_io.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonValue>

namespace tarn::settings {

namespace {

using core::ApiPath;

// Keeps the key in the body with an explicit null: a phone without a MAC sends "mac": null, not a
// body lacking "mac".
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

QString wireOf(types::ProvisioningVendor vendor) { return types::toWire(vendor); }

// Empty when no response came at all. An empty optional equals no number, so in report() a lost
// connection is neither a 409 nor a 400 and goes out as an error.
std::optional<int> statusOf(const platform::HttpException& e) {
  return e.response ? std::optional<int>(e.response->statusCode) : std::nullopt;
}

}  // namespace

TARN_RECORD_DEFINE(KeyAssignment)
TARN_RECORD_DEFINE(ProvisioningState)
TARN_RECORD_DEFINE(ProvisioningLink)
TARN_RECORD_DEFINE(PnpNotify)
TARN_RECORD_DEFINE(SignedLink)
TARN_RECORD_DEFINE(ProvisionResult)

QJsonObject provisionRequestBody(const std::optional<QString>& extensionId, const std::optional<NewExtension>& ext,
                                 const std::optional<QString>& mac, const QString& name,
                                 const std::optional<QString>& sipSubscribe, types::ProvisioningVendor vendor) {
  // Stays null when an existing extension is used; then extension_id carries the target instead.
  QJsonValue newExtension(QJsonValue::Null);
  if (ext)
    newExtension = QJsonObject{{QStringLiteral("display_name"), ext->displayName},
                               {QStringLiteral("number"), ext->number},
                               {QStringLiteral("user_id"), orNull(ext->userId)}};
  return {{QStringLiteral("extension_id"), orNull(extensionId)},
          {QStringLiteral("link_minutes"), QJsonValue::Null},
          {QStringLiteral("mac"), orNull(mac)},
          {QStringLiteral("name"), name},
          {QStringLiteral("new_extension"), newExtension},
          {QStringLiteral("sip_subscribe"), orNull(sipSubscribe)},
          {QStringLiteral("vendor"), wireOf(vendor)},
          {QStringLiteral("window_minutes"), 30}};
}

// Sets the vendor and the enrolment minutes; the remaining settings go out as null.
QJsonObject provisioningUpdateBody(types::ProvisioningVendor vendor, int enrolMinutes) {
  return {{QStringLiteral("enrol_minutes"), enrolMinutes}, {QStringLiteral("http_auth"), QJsonValue::Null},
          {QStringLiteral("layout"), QJsonValue::Null},    {QStringLiteral("scheme"), QJsonValue::Null},
          {QStringLiteral("vendor"), wireOf(vendor)},      {QStringLiteral("voicemail_number"), QJsonValue::Null}};
}

QCoro::Task<DiscoveredPhone> DeskPhonesApi::reportDiscovered(QJsonObject report) const {
  QCoro::Task<platform::Response> sending = send(compose(
      QStringLiteral("POST"), ApiPath(QStringLiteral("devices/discovered")), {}, platform::RequestBody(report)));
  const platform::Response reply = co_await std::move(sending);
  co_return DiscoveredPhone::fromJson(objectOf(reply));
}

QCoro::Task<DiscoveredPhoneList> DeskPhonesApi::listDiscovered() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), ApiPath(QStringLiteral("devices/discovered"))));
  const platform::Response reply = co_await std::move(sending);
  co_return DiscoveredPhoneList::fromJson(objectOf(reply));
}

// If-Match ties the call to the version of the record the client last saw, so a version 3 read
// earlier is not applied to a record that has since moved on.
QCoro::Task<ProvisionResult> DeskPhonesApi::provisionDiscovered(QString discoveryId, int version,
                                                                QJsonObject body) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"),
                   ApiPath(QStringLiteral("devices/discovered")).id(discoveryId).seg(QStringLiteral("provision")), {},
                   platform::RequestBody(body), {{QStringLiteral("If-Match"), core::versionTag(version)}}));
  const platform::Response reply = co_await std::move(sending);
  co_return ProvisionResult::fromJson(objectOf(reply));
}

QCoro::Task<QJsonObject> DeskPhonesApi::assignDiscovered(QString discoveryId, QString extensionId, QString name) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"),
                   ApiPath(QStringLiteral("devices/discovered")).id(discoveryId).seg(QStringLiteral("assign")), {},
                   platform::RequestBody(
                       QJsonObject{{QStringLiteral("extension_id"), extensionId}, {QStringLiteral("name"), name}})));
  const platform::Response reply = co_await std::move(sending);
  const QJsonObject o = objectOf(reply);
  // Checked here because threeSteps() reads device_id with toString(), which would turn a missing
  // value into an empty id and carry it into the next request's path.
  if (!o.value(QStringLiteral("device_id")).isString() || !o.value(QStringLiteral("mac")).isString())
    throw core::DecodeError("AssignResult: \"device_id\" or \"mac\" is missing");
  co_return o;
}

// MAC and model may both be unknown and are then sent as null. The reply must hold a string id, as
// updateProvisioning() builds its path from it.
QCoro::Task<QString> DeskPhonesApi::createDevice(QString extensionId, std::optional<QString> mac,
                                                 std::optional<QString> model, QString name) const {
  const QJsonObject body{{QStringLiteral("extension_id"), extensionId},
                         {QStringLiteral("mac"), orNull(mac)},
                         {QStringLiteral("model"), orNull(model)},
                         {QStringLiteral("name"), name},
                         {QStringLiteral("provisioning_template"), QJsonValue::Null},
                         {QStringLiteral("sip_domain"), QJsonValue::Null},
                         {QStringLiteral("transport_policy"), QJsonValue::Null}};
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), ApiPath(QStringLiteral("devices")), {}, platform::RequestBody(body)));
  const platform::Response reply = co_await std::move(sending);
  const QJsonValue id = objectOf(reply).value(QStringLiteral("id"));
  if (!id.isString()) throw core::DecodeError("CallDevice: \"id\" is missing");
  co_return id.toString();
}

// Number, display name and owner are the values given; the other settings are sent as null. The
// returned id is also what threeSteps() needs to delete the extension again.
QCoro::Task<QString> DeskPhonesApi::createExtension(NewExtension ext) const {
  const QJsonObject body{{QStringLiteral("call_waiting"), QJsonValue::Null},
                         {QStringLiteral("class_of_service"), QJsonValue::Null},
                         {QStringLiteral("display_name"), ext.displayName},
                         {QStringLiteral("enabled"), QJsonValue::Null},
                         {QStringLiteral("kind"), QJsonValue::Null},
                         {QStringLiteral("may_watch"), QJsonValue::Null},
                         {QStringLiteral("number"), ext.number},
                         {QStringLiteral("one_way_check"), QJsonValue::Null},
                         {QStringLiteral("target_flow_id"), QJsonValue::Null},
                         {QStringLiteral("user_id"), orNull(ext.userId)}};
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), ApiPath(QStringLiteral("extensions")), {}, platform::RequestBody(body)));
  const platform::Response reply = co_await std::move(sending);
  const QJsonValue id = objectOf(reply).value(QStringLiteral("id"));
  if (!id.isString()) throw core::DecodeError("Extension: \"id\" is missing");
  co_return id.toString();
}

QCoro::Task<ProvisioningState> DeskPhonesApi::getProvisioning(QString deviceId) const {
  QCoro::Task<platform::Response> sending = send(compose(
      QStringLiteral("GET"), ApiPath(QStringLiteral("devices")).id(deviceId).seg(QStringLiteral("provisioning"))));
  const platform::Response reply = co_await std::move(sending);
  co_return ProvisioningState::fromJson(objectOf(reply));
}

QCoro::Task<ProvisioningLink> DeskPhonesApi::updateProvisioning(QString deviceId, QJsonObject body) const {
  QCoro::Task<platform::Response> sending = send(compose(
      QStringLiteral("POST"), ApiPath(QStringLiteral("devices")).id(deviceId).seg(QStringLiteral("provisioning")), {},
      platform::RequestBody(body)));
  const platform::Response reply = co_await std::move(sending);
  co_return ProvisioningLink::fromJson(objectOf(reply));
}

// Asks for up to 200 devices in one request and follows no further page. For the id "e7" the
// filter reads "extension_id:eq:e7". Decoding is lenient: a reply without "items" gives an empty
// list, and an item without an id gives an empty id, which simply matches no device.
QCoro::Task<QList<ExtensionDevice>> DeskPhonesApi::extensionDevices(QString extensionId) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), ApiPath(QStringLiteral("devices")),
                   {{QStringLiteral("filter"), QStringLiteral("extension_id:eq:") + extensionId},
                    {QStringLiteral("limit"), QStringLiteral("200")}}));
  const platform::Response reply = co_await std::move(sending);
  QList<ExtensionDevice> out;
  for (const QJsonValue& v : objectOf(reply).value(QStringLiteral("items")).toArray()) {
    const QJsonObject d = v.toObject();
    // A live registration is an object; none, null or absent is not registered.
    out.append({d.value(QStringLiteral("id")).toString(), d.value(QStringLiteral("registration")).isObject()});
  }
  co_return out;
}

// The clock is kept by reference and has to outlive the service.
DeskPhoneService::DeskPhoneService(std::shared_ptr<core::ApiClient> api, const platform::Clock& clock)
    : client_(std::move(api)), clock_(clock) {}

// Hands out a reference obtained from the client. A coroutine that uses it across a wait needs the
// client held by a shared pointer for that long.
DeskPhonesApi& DeskPhoneService::api() const { return client_->group<DeskPhonesApi>(); }

// Registers the phone as discovered and returns its record's id and version. With neither MAC nor
// address there is nothing to identify it by, so the result is empty and no request is made. A 409
// is returned as a conflict, not thrown; other HTTP failures leave as ApiError, except a first 400
// for a phone with a MAC, which leads to the second try below.
QCoro::Task<ReportResult> DeskPhoneService::report(FoundPhone phone) const {
  if (!phone.mac && !phone.addr) co_return ReportResult{};
  std::shared_ptr<core::ApiClient> keep = client_;
  DeskPhonesApi& devices = api();
  std::optional<int> firstStatus;
  try {
    QCoro::Task<DiscoveredPhone> first = devices.reportDiscovered(discoveredPhoneReport(phone, phone.sourceWire()));
    const DiscoveredPhone record = co_await std::move(first);
    co_return ReportResult{record.id, record.version, false};
  } catch (const platform::HttpException& e) {
    firstStatus = statusOf(e);
    if (firstStatus == 409) co_return ReportResult{std::nullopt, std::nullopt, true};
    // A 400 with a known MAC falls out of the handler to the second try. That try cannot sit in
    // here, as co_await is not allowed inside a catch block.
    if (firstStatus != 400 || !phone.mac) throw core::toApiError(std::current_exception());
  }
  // A server that refuses the client's own source names takes the older ones once.
  const QString again =
      phone.sources.contains(DiscoverySource::pnp) ? QStringLiteral("agent") : QStringLiteral("manual");
  // There is no third try: a 400 here is an error like the rest.
  try {
    QCoro::Task<DiscoveredPhone> second = devices.reportDiscovered(discoveredPhoneReport(phone, again));
    const DiscoveredPhone record = co_await std::move(second);
    co_return ReportResult{record.id, record.version, false};
  } catch (const platform::HttpException& e) {
    if (statusOf(e) == 409) co_return ReportResult{std::nullopt, std::nullopt, true};
    throw core::toApiError(std::current_exception());
  }
}

QCoro::Task<QList<FoundPhone>> DeskPhoneService::listServerPhones() const {
  // The lambda below captures a bare pointer, so this copy is what keeps the client alive until
  // the list has arrived.
  std::shared_ptr<core::ApiClient> keep = client_;
  DeskPhonesApi* devices = &api();
  QCoro::Task<DiscoveredPhoneList> listing =
      core::guardAdminCall<DiscoveredPhoneList>([devices] { return devices->listDiscovered(); });
  const DiscoveredPhoneList list = co_await std::move(listing);
  QList<FoundPhone> out;
  for (const DiscoveredPhone& item : list.items) out.append(item.toFoundPhone());
  co_return out;
}

// Not a coroutine itself: it returns the guarded task, and the lambda owns a copy of the intent.
// The service is captured as a bare pointer, so the caller must keep it alive until the task ends,
// as the claim form's run() does with its shared pointer.
QCoro::Task<ProvisionOutcome> DeskPhoneService::provision(ProvisionIntent intent) const {
  const DeskPhoneService* self = this;
  return core::guardAdminCall<ProvisionOutcome>([self, intent] { return self->provisionTask(intent); });
}

QCoro::Task<ProvisionOutcome> DeskPhoneService::provisionTask(ProvisionIntent intent) const {
  std::shared_ptr<core::ApiClient> keep = client_;
  // Taken before the first request, because progressTask() compares the phone's fetch time with
  // it. Taken after the replies, it would push the limit later and could shut out a quick phone's
  // fetch.
  const QDateTime startedAt = clock_.now();
  const std::optional<types::ProvisioningVendor> vendor = provisioningVendorOf(intent.vendor);
  // Refused before a request goes out, with the same code the form knows from the server, so the
  // user is asked to pick a vendor either way.
  if (!vendor) throw core::ApiError(QStringLiteral("VELK-DISCOVERY-VENDOR-REQUIRED"), std::nullopt, false);
  std::optional<QString> id = intent.phone.serverId;
  std::optional<int> version = intent.phone.serverVersion;
  // The one-step call needs both: the id for its path and the version for If-Match. A phone with
  // an id but no version is therefore reported again.
  if (!id || !version) {
    QCoro::Task<ReportResult> reporting = report(intent.phone);
    const ReportResult r = co_await std::move(reporting);
    id = r.id;
    version = r.version;
    // The record the report made is the phone's: the three steps assign it instead of
    // making a second device for the same MAC.
    if (r.id) intent.phone.serverId = r.id;
  }
  // Reached after a conflict, or when the phone had neither MAC nor address. Example: a report
  // answered with 409 gives no id, so a phone without an earlier serverId gets a new device
  // through createDevice().
  if (!id || !version) {
    QCoro::Task<ProvisionOutcome> fallback = threeSteps(intent, startedAt);
    co_return co_await std::move(fallback);
  }
  // Carries the decision out of the catch block, where the fallback could not be awaited.
  bool outdated = false;
  std::optional<ProvisionResult> result;
  try {
    const QJsonObject body = provisionRequestBody(intent.extensionId, intent.newExtension, intent.phone.mac,
                                                  intent.name, intent.phone.sipMessage, *vendor);
    QCoro::Task<ProvisionResult> provisioning = api().provisionDiscovered(*id, *version, body);
    result.emplace(co_await std::move(provisioning));
  } catch (const platform::HttpException& e) {
    // A server that does not know the call, or answers 405 to it, is sent the three steps. Other
    // failures are rethrown for guardAdminCall to convert; trying the steps after them could
    // repeat work the server has already done.
    if (!core::isServerOutdated(e) && statusOf(e) != 405) throw;
    outdated = true;
  }
  if (outdated) {
    QCoro::Task<ProvisionOutcome> fallback = threeSteps(intent, startedAt);
    co_return co_await std::move(fallback);
  }
  // The one-step call succeeded if this point is reached, so result holds a value.
  ProvisionOutcome out;
  out.deviceId = result->deviceId;
  out.extensionId = result->extensionId;
  // The direct URL is preferred; the signed link stands in when the reply has none.
  out.provisioningUrl = result->provisioningUrl ? *result->provisioningUrl : result->signedLink.url;
  out.option66Url = result->option66Url;
  out.windowEnd = result->windowUntil;
  // A notify message is passed on only if the phone had sent a SIP message for it to answer.
  if (intent.phone.sipMessage && result->pnp) out.notifyMessage = result->pnp->message;
  out.startedAt = startedAt;
  co_return out;
}

// Makes the extension if asked to, then attaches the phone to a device, then opens provisioning on
// that device. The order is fixed, since each request needs the id from the one before. No client
// copy is held here: provisionTask() awaits this method and holds one.
QCoro::Task<ProvisionOutcome> DeskPhoneService::threeSteps(ProvisionIntent intent, QDateTime startedAt) const {
  DeskPhonesApi& devices = api();
  std::optional<QString> createdExtension;
  QString extensionId = intent.extensionId.value_or(QString());
  // Runs outside the guarded steps below: if this request fails there is no created extension to
  // take back, and the exception goes straight to the caller.
  if (intent.newExtension) {
    QCoro::Task<QString> creating = devices.createExtension(*intent.newExtension);
    extensionId = co_await std::move(creating);
    createdExtension = extensionId;
  }
  // Has a value here, as provisionTask() already refused vendors without one.
  const types::ProvisioningVendor vendor = *provisioningVendorOf(intent.vendor);
  std::optional<ProvisioningLink> link;
  QString deviceId;
  // The steps' failure is caught as a value, so that the clean-up can be awaited in ordinary code.
  // The lambda writes deviceId and link by reference; both live in this frame, which waits for it
  // to finish.
  QCoro::Task<platform::Outcome<void>> steps = platform::outcomeOf([&]() -> QCoro::Task<void> {
    // A known discovery record is assigned, which yields its device; without one a device is
    // created from MAC and model.
    if (intent.phone.serverId) {
      QCoro::Task<QJsonObject> assigning = devices.assignDiscovered(*intent.phone.serverId, extensionId, intent.name);
      deviceId = (co_await std::move(assigning)).value(QStringLiteral("device_id")).toString();
    } else {
      QCoro::Task<QString> creating =
          devices.createDevice(extensionId, intent.phone.mac, intent.phone.model, intent.name);
      deviceId = co_await std::move(creating);
    }
    // Enrolment is opened for 30 minutes when the MAC is known and sent as 0 when it is not.
    QCoro::Task<ProvisioningLink> updating =
        devices.updateProvisioning(deviceId, provisioningUpdateBody(vendor, intent.phone.mac ? 30 : 0));
    link.emplace(co_await std::move(updating));
  });
  const platform::Outcome<void> done = co_await std::move(steps);
  if (!done) {
    // The extension made for this phone goes again, so that a retry makes no second one.
    if (createdExtension) {
      // Example: extension "e7" was created and updateProvisioning() failed, so "e7" is deleted
      // and the failure of the update is rethrown. The result of the deletion is ignored, so the
      // caller learns of the original cause. An extension that existed before is left alone,
      // because createdExtension is then empty.
      QCoro::Task<bool> removing = platform::stepOrNote(
          [&]() -> QCoro::Task<void> {
            QCoro::Task<platform::Response> removed = devices.send(
                devices.compose(QStringLiteral("DELETE"), ApiPath(QStringLiteral("extensions")).id(*createdExtension)));
            co_await std::move(removed);
          },
          "settings.deskphones", "the failed phone was not removed from the server");
      co_await std::move(removing);
    }
    std::rethrow_exception(done.failure());
  }
  ProvisionOutcome out;
  out.deviceId = deviceId;
  out.extensionId = extensionId;
  out.provisioningUrl = link->url;
  out.option66Url = link->option66Url;
  // The login is passed on as a pair; a user without a password, or the reverse, is left out.
  if (link->httpUser && link->httpPassword) {
    out.loginUser = link->httpUser;
    out.loginPassword = link->httpPassword;
  }
  out.windowEnd = link->provisioning.enrolUntil;
  out.startedAt = startedAt;
  // Set for both ways into this method, the missing record and the missing one-step call.
  out.threeSteps = true;
  co_return out;
}

QCoro::Task<ProvisionProgress> DeskPhoneService::progress(ProvisionOutcome outcome) const {
  const DeskPhoneService* self = this;
  return core::guardAdminCall<ProvisionProgress>([self, outcome] { return self->progressTask(outcome); });
}

QCoro::Task<ProvisionProgress> DeskPhoneService::progressTask(ProvisionOutcome outcome) const {
  std::shared_ptr<core::ApiClient> keep = client_;
  DeskPhonesApi& devices = api();
  QCoro::Task<ProvisioningState> reading = devices.getProvisioning(outcome.deviceId);
  const ProvisioningState state = co_await std::move(reading);
  // downloaded needs a fetch time, a count of at least one and a time no more than 60 seconds
  // before the start. With a start at 10:00:00, a fetch at 09:59:10 counts and one at 09:58:50
  // does not.
  ProvisionProgress out;
  // A fetch shortly before the start counts (the phone may have been quicker than the reply).
  out.downloaded = state.lastFetchAt && state.fetchCount >= 1 && *state.lastFetchAt >= outcome.startedAt.addSecs(-60);
  QCoro::Task<QList<ExtensionDevice>> listing = devices.extensionDevices(outcome.extensionId);
  // The extension may have several devices, so the provisioned one is picked by id; if it is not
  // listed, registered stays false.
  for (const ExtensionDevice& d : co_await std::move(listing))
    if (d.id == outcome.deviceId) out.registered = d.registered;
  co_return out;
}

}  // namespace tarn::settings
