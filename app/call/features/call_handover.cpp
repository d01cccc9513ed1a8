/*
 * Moves a live call between the user's devices in both directions. To send it away, moveCallTo
 * asks the server to pull the call to a chosen device, with MoveCallSheetState loading the choices
 * and tracking the move; to fetch it, takeCallHere dials the server's pull code on this phone.
 * Failed moves and missing codes come back as message keys, not exceptions.
 */
#include "app/call/public/call_handover.h"

#include "app/call/media/call_errors.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/call_features_service.h"
#include "app/call/public/stored_sip_device.h"
#include "app/core/history/history_api.h"
#include "app/core/http/api_client.h"
#include "app/core/numbers/dial_codes.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"
#include "app/platform/models/first_of_each_key.h"

#include <QtCore/QVariantMap>

namespace tarn::call {

namespace {

// A REST failure as the pull's failure, with the server's code when it sent one.
HandoverException pullFailureOf(const platform::HttpException& e) {
  // The code is set only if the error body is an object with a string "code"; otherwise the
  // exception has none and ends up as the general failure note.
  std::optional<QString> code;
  if (e.response && e.response->data.isObject() && e.response->data.toObject().value(u"code").isString())
    code = e.response->data.toObject().value(u"code").toString();
  return HandoverException(code);
}

}  // namespace

// The lookup must come first, because the pull takes the server's id. A failure of either step is
// held in the outcome, so the caller gets a note in each case.
QCoro::Task<HandoverNote> moveCallTo(std::shared_ptr<core::ApiClient> api, QString sipCallId, MyDevice device) {
  QCoro::Task<platform::Outcome<void>> moving = platform::outcomeOf([&]() -> QCoro::Task<void> {
    auto looking = lookupServerCallId(api, sipCallId);
    const QString serverId = co_await std::move(looking);
    auto pulling = pullCall(api, serverId, device.id);
    co_await std::move(pulling);
  });
  const platform::Outcome<void> moved = co_await std::move(moving);
  if (moved) co_return HandoverNote{QStringLiteral("app.handover.ringing"), device.name};
  // Stays empty for failures that are neither HTTP nor handover errors; those are logged and get
  // the general note.
  std::optional<HandoverException> refused;
  if (const auto* e = platform::errorAs<platform::HttpException>(moved.failure()))
    refused = pullFailureOf(*e);
  else if (const auto* h = platform::errorAs<HandoverException>(moved.failure()))
    refused = *h;
  else
    qInfo("handover: move failed: %s", qPrintable(platform::describeError(moved.failure())));
  if (refused && refused->code() == u"VELK-PULL-DEVICE-UNAVAILABLE")
    co_return HandoverNote{QStringLiteral("app.handover.unavailable"), device.name};
  co_return HandoverNote{QStringLiteral("app.handover.failed"), std::nullopt};
}

// Returns the first match in the server's order: with calls on this device, an unmovable one on B
// and a movable one on C, the offer is C's. If this device's id is unknown, nothing is filtered
// out as its own.
std::optional<LiveCallOnDevice> handoverOfferOf(const MyLiveCalls& live, const std::optional<QString>& thisDeviceId) {
  for (const LiveCallOnDevice& c : live.calls) {
    if (!c.movable || !c.deviceId || c.deviceId->isEmpty()) continue;
    if (thisDeviceId && *c.deviceId == *thisDeviceId) continue;
    return c;
  }
  return std::nullopt;
}

// A device listed twice is offered once: A, B, A and this device give A, B.
QList<MyDevice> moveTargets(const MyLiveCalls& live, const std::optional<QString>& thisDeviceId) {
  QList<MyDevice> out;
  for (const MyDevice& d : live.devices)
    if (!thisDeviceId || d.id != *thisDeviceId) out << d;
  return platform::firstOfEachKey(std::move(out), &MyDevice::id);
}

MoveCallSheetState::MoveCallSheetState(std::shared_ptr<core::ApiClient> api, QString sipCallId,
                                       std::optional<QString> thisDeviceId, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      callId_(std::move(sipCallId)),
      thisDevice_(std::move(thisDeviceId)),
      devicesModel_([](const MyDevice& d) { return d.id; }, {platform::listRole("deviceId", &MyDevice::id),
                                                             platform::listRole("deviceName", &MyDevice::name)}) {}

// Running coroutines share ownership of this flag, so it outlives the object. One that reads false
// after its wait returns without setting state or emitting changed().
MoveCallSheetState::~MoveCallSheetState() { *alive_ = false; }

void MoveCallSheetState::load() { platform::detach(loadNow(), QStringLiteral("move sheet load")); }
void MoveCallSheetState::moveTo(const QString& deviceId) {
  platform::detach(moveNow(deviceId), QStringLiteral("move sheet move"));
}

QCoro::Task<void> MoveCallSheetState::loadNow() {
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<std::optional<QList<MyDevice>>> loading = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<QList<MyDevice>>> {
        std::shared_ptr<core::ApiClient> api = api_;
        auto fetching = api->group<LiveCallsApi>().myLiveCalls();
        const MyLiveCalls live = co_await std::move(fetching);
        co_return moveTargets(live, thisDevice_);
      },
      std::optional<QList<MyDevice>>(), "call.features", "the devices to move the call to were not loaded");
  const std::optional<QList<MyDevice>> found = co_await std::move(loading);
  if (!*alive) co_return;
  // A failed load also sets an empty list, so loadFailed_ is what tells it apart from having no
  // other device.
  devices_ = found.value_or(QList<MyDevice>{});
  devicesModel_.setItems(*devices_);
  loadFailed_ = !found;
  Q_EMIT changed();
}

QCoro::Task<void> MoveCallSheetState::moveNow(QString deviceId) {
  if (moving_ || !devices_) co_return;  // one move at a time
  // The device is copied, so a list reloaded during the move does not affect it. An id that is not
  // in the list is ignored.
  std::optional<MyDevice> device;
  for (const MyDevice& d : *devices_)
    if (d.id == deviceId) device = d;
  if (!device) co_return;
  const std::shared_ptr<bool> alive = alive_;
  // Set before the first wait, so a second tap meanwhile is turned away by the check above.
  moving_ = deviceId;
  note_.reset();
  Q_EMIT changed();
  auto moving = moveCallTo(api_, callId_, *device);
  const HandoverNote note = co_await std::move(moving);
  if (!*alive) co_return;
  // Relies on moveCallTo reporting failures as a note: if it threw, moving_ would stay set and
  // block later moves.
  moving_.reset();
  note_ = note;
  Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> callPullCode(std::shared_ptr<core::ApiClient> api) {
  if (!api) co_return std::nullopt;
  QCoro::Task<std::optional<QString>> asking = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<QString>> {
        auto fetching = api->group<recents::DialCodesApi>().fetchDialCodes();
        const recents::DialCodes codes = co_await std::move(fetching);
        const QString pull = codes.pull.trimmed();
        // The prefix alone is no code: prefix "*" with pull "88" gives "*88", while a blank pull
        // gives nothing.
        const QString code = pull.isEmpty() ? QString() : codes.prefix.trimmed() + pull;
        if (code.isEmpty()) co_return std::nullopt;
        co_return code;
      },
      std::optional<QString>(), "call.features", "no call-pull code");
  co_return co_await std::move(asking);
}

QCoro::Task<TakeHereOutcome> takeCallHere(PhoneController& phone, std::shared_ptr<core::ApiClient> api) {
  // With a call already present it returns the default outcome and sends nothing. The phone is
  // held by reference, so it must live until the task ends.
  if (!phone.state().calls.isEmpty()) co_return TakeHereOutcome{};
  auto asking = callPullCode(std::move(api));
  const std::optional<QString> code = co_await std::move(asking);
  if (!code) co_return TakeHereOutcome{false, QStringLiteral("app.handover.failed")};
  auto dialling = phone.actions().dial(*code);
  co_await std::move(dialling);
  co_return TakeHereOutcome{true, std::nullopt};
}

}  // namespace tarn::call
