/*
 * Loads the devices of one extension, joins them with their registrations and push health, and
 * drives the page that lists and revokes them. loadUnguarded builds the sorted entries,
 * extensionDevicesProvider offers them per extension id, and AdminExtensionDevicesState listens to
 * it and rebuilds its cards in show(). A revoke asks first, calls the server, then invalidates the
 * provider so that the list is read again. Coroutines keep a copy of alive_, which a change of
 * extension or the destructor sets to false, and test it after a wait before touching the state.
 */
#include "app/admin/people/devices/admin_devices.h"

#include "app/admin/people/alerts/admin_alerts_state.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/admin/people/devices/admin_phone_setup.h"
#include "app/auth/ui/step_up_prompter.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/dashboard_api.h"
#include "app/core/http/api_failure.h"
#include "app/core/state/permission_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QHash>

#include <QCoro/QCoroSignal>

#include <algorithm>

namespace tarn::admin {

using types::AdminDeviceKind;

// The order of the checks decides. A MAC address or a model means a desk phone whatever the client
// kind says; the user agent is read only when that kind is missing or unknown. So "mobile" with a
// MAC gives desk, no kind with the agent "Mozilla/5.0" gives web, and nothing at all gives app.
AdminDeviceKind classifyDeviceKind(const std::optional<QString>& clientKind, const std::optional<QString>& mac,
                                   const std::optional<QString>& model, const std::optional<QString>& userAgent) {
  if (mac || model) return AdminDeviceKind::desk;
  if (clientKind) {
    if (*clientKind == u"desk") return AdminDeviceKind::desk;
    if (*clientKind == u"webrtc") return AdminDeviceKind::web;
    if (*clientKind == u"mobile" || *clientKind == u"desktop") return AdminDeviceKind::app;
  }
  const QString agent = userAgent.value_or(QString()).toLower();
  for (const char* browser : {"mozilla", "sip.js", "jssip"})
    if (agent.contains(QLatin1String(browser))) return AdminDeviceKind::web;
  return AdminDeviceKind::app;
}

namespace {
// Registered devices come first, then unregistered ones, then revoked ones.
int rankOf(const AdminDeviceEntry& e) { return e.registration ? 0 : e.revoked ? 2 : 1; }
}  // namespace

// Names that differ only in case count as equal, and the stable sort in loadUnguarded then keeps
// them in the server's order.
bool compareAdminDevices(const AdminDeviceEntry& a, const AdminDeviceEntry& b) {
  const int ra = rankOf(a), rb = rankOf(b);
  if (ra != rb) return ra < rb;
  return a.name.toLower() < b.name.toLower();
}

// Revoked is tested first and hides any last-seen time. "time" stays a QDateTime here, and show()
// turns it into text for the locale. The transport "tls" is given as "TLS", a missing one as an
// empty string.
DeviceStatusLine deviceStatusLine(const AdminDeviceEntry& e) {
  if (e.revoked) return {QStringLiteral("device_revoked"), {}};
  if (e.registration)
    return {QStringLiteral("device_online"),
            {{QStringLiteral("time"), e.registration->registeredAt},
             {QStringLiteral("transport"), e.registration->transport.value_or(QString()).toUpper()}}};
  if (e.lastSeen) return {QStringLiteral("device_last_seen"), {{QStringLiteral("time"), *e.lastSeen}}};
  return {e.hasCredentials ? QStringLiteral("device_offline") : QStringLiteral("device_not_set_up"), {}};
}

// Each bool adds 0 or 1. One registered, one offline and one revoked device give online 1 and
// total 2.
DevicesSummary devicesSummary(const QList<AdminDeviceEntry>& entries) {
  DevicesSummary s;
  for (const AdminDeviceEntry& e : entries) {
    s.online += e.registration.has_value();
    s.total += !e.revoked;
  }
  return s;
}

namespace {

// The newest of the three push times, skipping unset ones; none when all are unset. A wake at
// 10:00 and a receipt at 10:05 give 10:05.
std::optional<QDateTime> latest(const RegisteredDevice& d) {
  std::optional<QDateTime> best;
  for (const std::optional<QDateTime>& t : {d.lastWokenAt, d.lastReceiptAt, d.pushRegisteredAt})
    if (t && (!best || *t > *best)) best = t;
  return best;
}

// Only the device list is essential, and its failure leaves this coroutine as an exception.
// Registrations and push health fall back to empty, so the devices still appear, just without an
// online state or a last-seen time.
QCoro::Task<QList<AdminDeviceEntry>> loadUnguarded(std::shared_ptr<core::ApiClient> api, QString extensionId) {
  const QStringList filter{listFilter(QStringLiteral("extension_id"), QStringLiteral("eq"), extensionId)};
  DevicesApi& devices = api->group<DevicesApi>();
  QCoro::Task<core::CursorPage<CallDevice>> listing = devices.listDevices(filter, 200);
  const core::CursorPage<CallDevice> page = co_await std::move(listing);

  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<QList<contacts::DeviceRegistration>> {
        QCoro::Task<contacts::ExtensionRegistrations> reading =
            api->group<contacts::DashboardApi>().extensionRegistrations(extensionId, 200);
        co_return (co_await std::move(reading)).items;
      },
      QList<contacts::DeviceRegistration>(), "admin.devices", "the devices show as not registered");
  const QList<contacts::DeviceRegistration> registrations = co_await std::move(attempt);

  auto attempt2 = platform::valueOr(
      [&]() -> QCoro::Task<QHash<QString, QDateTime>> {
        QCoro::Task<PushHealthPage> reading = devices.pushHealth(filter, 200);
        const PushHealthPage health = co_await std::move(reading);
        QHash<QString, QDateTime> seen;
        for (const RegisteredDevice& d : health.items)
          if (const std::optional<QDateTime> t = latest(d)) seen.insert(d.id, *t);
        co_return seen;
      },
      QHash<QString, QDateTime>(), "admin.devices", "the devices show without push health");
  const QHash<QString, QDateTime> lastSeen = co_await std::move(attempt2);

  // Points into registrations, which is const and lives in this coroutine until the end, so the
  // pointers stay valid. If a device has several registrations, the first in the reply is used.
  QHash<QString, const contacts::DeviceRegistration*> byDevice;
  for (const contacts::DeviceRegistration& r : registrations)
    if (!byDevice.contains(r.deviceId)) byDevice.insert(r.deviceId, &r);

  QList<AdminDeviceEntry> out;
  out.reserve(page.items.size());
  for (const CallDevice& d : page.items) {
    // Null for a device without a registration, hence the tests of r below.
    const contacts::DeviceRegistration* r = byDevice.value(d.id);
    AdminDeviceEntry e;
    e.id = d.id;
    e.name = d.name;
    // Settled before the kind, because classifyDeviceKind reads it. The agent of the current
    // registration goes before the one stored with the device.
    e.userAgent = r && r->userAgent ? r->userAgent : d.userAgent;
    e.kind = classifyDeviceKind(r ? r->clientKind : std::nullopt, d.mac, d.model, e.userAgent);
    e.revoked = d.revokedAt.has_value();
    e.hasCredentials = d.hasCredentials;
    e.model = d.model;
    // A registration still listed for a revoked device is dropped, so that the device neither
    // counts as online nor sorts among the online ones.
    if (r && !e.revoked)
      e.registration = AdminDeviceRegistration{r->registeredAt, r->transport, r->clientKind, r->userAgent};
    if (lastSeen.contains(d.id)) e.lastSeen = lastSeen.value(d.id);
    out.append(std::move(e));
  }
  std::stable_sort(out.begin(), out.end(), compareAdminDevices);
  co_return out;
}

}  // namespace

QCoro::Task<QList<AdminDeviceEntry>> loadExtensionDevices(std::shared_ptr<core::ApiClient> api, QString extensionId) {
  QCoro::Task<QList<AdminDeviceEntry>> guarded =
      core::guardAdminCall<QList<AdminDeviceEntry>>([api, extensionId]() { return loadUnguarded(api, extensionId); });
  co_return co_await std::move(guarded);
}

QCoro::Task<void> revokeAdminDevice(std::shared_ptr<core::ApiClient> api, QString deviceId) {
  QCoro::Task<void> guarded = core::guardAdminCall<void>([api, deviceId]() -> QCoro::Task<void> {
    QCoro::Task<CallDevice> revoking = api->group<DevicesApi>().revokeDevice(deviceId);
    co_await std::move(revoking);
  });
  co_await std::move(guarded);
}

// Each extension id has a provider of its own, so invalidating one list leaves the others alone.
// The client is watched, so a new one loads the list again.
const platform::Family<QString, platform::FutureProvider<QList<AdminDeviceEntry>>> extensionDevicesProvider(
    QStringLiteral("extensionDevicesProvider"), [](const QString& extensionId) {
      return [extensionId](platform::Ref& ref) -> QCoro::Task<QList<AdminDeviceEntry>> {
        std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
        // Thrown instead of returning an empty list, so that the page shows its error phase and
        // not "empty".
        if (!api) throw core::ApiError::blankForm();
        QCoro::Task<QList<AdminDeviceEntry>> loading = loadExtensionDevices(api, extensionId);
        co_return co_await std::move(loading);
      };
    });

// --- the page

AdminExtensionDevicesState::AdminExtensionDevicesState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<DeviceCardView>>(
          [](const DeviceCardView& r) { return r.id; },
          std::vector<platform::ListRole<DeviceCardView>>{platform::listRole("deviceId", &DeviceCardView::id),
                                                          platform::listRole("cardTitle", &DeviceCardView::title),
                                                          platform::listRole("kindName", &DeviceCardView::kindName),
                                                          platform::listRole("statusKey", &DeviceCardView::statusKey),
                                                          platform::listRole("statusArgs", &DeviceCardView::statusArgs),
                                                          platform::listRole("detailLine", &DeviceCardView::detail),
                                                          platform::listRole("online", &DeviceCardView::online),
                                                          platform::listRole("revoked", &DeviceCardView::revoked)})) {}

AdminExtensionDevicesState::~AdminExtensionDevicesState() {
  *alive_ = false;
  // The listeners capture this, so they are dropped before the members they write to are
  // destroyed.
  listSubscription_.clear();
  releaseSubscriptions();
}

void AdminExtensionDevicesState::setExtensionId(const QString& id) {
  if (id == extensionId_) return;
  extensionId_ = id;
  // A new extension: what the old one showed and its late replies no longer count.
  *alive_ = false;
  // A new flag, not the old one set back to true: coroutines still waiting hold the old flag and
  // must go on seeing false.
  alive_ = std::make_shared<bool>(true);
  listSubscription_.clear();
  entries_.reset();
  errorKey_.clear();
  busyId_.clear();
  reloading_ = false;
  // The grants do not depend on the extension, so they are watched once and not again for each id.
  if (!permissionsWatched_) {
    permissionsWatched_ = true;
    watch(types::permissionsProvider, [this](const types::PermissionState& p) {
      writeDevices_ = p.has(QStringLiteral("devices:write"));
      show();
    });
  }
  if (!id.isEmpty()) {
    platform::ProviderContainer& c = container();
    const auto& provider = extensionDevicesProvider(id);
    auto onValue = [this](const platform::AsyncValue<QList<AdminDeviceEntry>>& v) {
      const bool wasReloading = reloading_;
      reloading_ = v.isLoading();
      // Only a settled value replaces the entries. During a reload, and after a failed one, the
      // list read last stays, and an error is kept only when there is no list to show.
      if (v.hasValue() && !v.isLoading() && !v.hasError()) {
        entries_ = v.value();
        errorKey_.clear();
      }
      if (v.hasError() && !entries_) errorKey_ = adminErrorKey(v.error());
      show();
      // Sent on the step from loading to settled, whether the load succeeded or failed.
      if (wasReloading && !reloading_) emit reloaded();
    };
    // The current value is applied by hand before listening, so that a list already loaded shows
    // without waiting for a change.
    onValue(c.read(provider));
    listSubscription_.push_back(c.listen(provider, onValue));
  }
  show();
}

// A list that was read outranks an error; the error phase needs both no entries and an error key.
QString AdminExtensionDevicesState::phase() const {
  if (!entries_) return errorKey_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
  return entries_->isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

bool AdminExtensionDevicesState::canRevoke() const { return writeDevices_; }

void AdminExtensionDevicesState::setScreen(QObject* stepUp, QObject* page) {
  // Gives null when the object is of another type, and revokeTask then goes on without a step-up
  // dialog.
  stepUp_ = qobject_cast<auth::StepUpPrompter*>(stepUp);
  page_ = page;
}

void AdminExtensionDevicesState::reload() {
  if (!extensionId_.isEmpty()) container().invalidate(extensionDevicesProvider(extensionId_));
}

void AdminExtensionDevicesState::show() {
  QList<DeviceCardView> views;
  // Reset first, so that the counts of the previous extension do not stay while the new list
  // loads.
  summary_ = {};
  if (entries_) {
    summary_ = devicesSummary(*entries_);
    for (const AdminDeviceEntry& e : *entries_) {
      DeviceStatusLine line = deviceStatusLine(e);
      // Tested first, because insert would otherwise add a "time" to the offline and revoked
      // lines, which have none.
      if (line.args.contains(QStringLiteral("time")))
        line.args.insert(QStringLiteral("time"),
                         formatDayAndTime(line.args.value(QStringLiteral("time")).toDateTime(), QLocale()));
      const QString kind = types::memberName(e.kind);
      // Filled by position, so the order must match the fields of DeviceCardView. The detail is
      // the user agent, else the model, else empty.
      views.append({e.id, e.name, kind, QStringLiteral("app.admin.") + line.key, line.args,
                    e.userAgent.value_or(e.model.value_or(QString())), e.registration.has_value(), e.revoked});
    }
  }
  rows_->setItems(views);
  emit changed();
}

QCoro::Task<bool> AdminExtensionDevicesState::ask(QString name) {
  const std::shared_ptr<bool> alive = alive_;
  confirmName_ = name;
  confirming_ = true;
  emit changed();
  QCoro::Task<bool> answered = qCoro(this, &AdminExtensionDevicesState::confirmAnswered);
  // Waits here until answerConfirm emits the signal. The extension may change meanwhile, so the
  // dialog state is written only if the flag still holds.
  const bool yes = co_await std::move(answered);
  if (*alive) {
    confirming_ = false;
    emit changed();
  }
  co_return yes;
}

void AdminExtensionDevicesState::answerConfirm(bool confirmed) {
  // An answer without an open question is ignored.
  if (confirming_) emit confirmAnswered(confirmed);
}

// Returns at once; the task runs on by itself and reports its result through toast.
void AdminExtensionDevicesState::revoke(const QString& deviceId) {
  platform::detach(revokeTask(deviceId), QStringLiteral("admin device revoke"));
}

QCoro::Task<void> AdminExtensionDevicesState::revokeTask(QString deviceId) {
  // Does nothing without the write grant, while another revoke is running, or before the list is
  // read. A device that is unknown or already revoked is passed over below.
  if (!canRevoke() || !busyId_.isEmpty() || !entries_) co_return;
  const auto it =
      std::find_if(entries_->cbegin(), entries_->cend(), [&](const AdminDeviceEntry& e) { return e.id == deviceId; });
  if (it == entries_->cend() || it->revoked) co_return;
  // Copied, because a reload during the waits below can replace entries_ and leave the iterator
  // dangling.
  const QString name = it->name;
  const QString extensionId = extensionId_;
  const std::shared_ptr<bool> alive = alive_;
  QPointer<AdminExtensionDevicesState> self(this);
  QPointer<QObject> page = page_;
  AdminConfirmScreen screen;
  // Counts as shown while the state exists, the extension is the same and the page is visible;
  // with no page set, visibility is not asked.
  screen.shown = [self, page, alive] { return self && *alive && (!page || page->property("visible").toBool()); };
  // The texts handed in are not used, since ask() needs only the device's name.
  screen.ask = [self, name](AdminConfirmTexts) -> QCoro::Task<bool> {
    if (!self) co_return false;
    QCoro::Task<bool> asking = self->ask(name);
    co_return co_await std::move(asking);
  };
  if (stepUp_)
    screen.stepUp = stepUp_->screen(screen.shown);
  else
    screen.stepUp.shown = screen.shown;  // without a dialog, a needed step-up fails
  QCoro::Task<bool> confirming =
      confirmAdminAction(screen, container(),
                         {QStringLiteral("app.admin.revoke_title"), QStringLiteral("app.admin.revoke_message"),
                          QStringLiteral("app.admin.revoke")});
  const bool go = co_await std::move(confirming);
  // The state may be gone by now, so the flag is tested before any member is touched.
  if (!*alive || !go) co_return;
  // Marks the device as busy and holds off a further revoke until the reply is in.
  busyId_ = deviceId;
  emit changed();
  std::optional<QString> failure;
  auto attempt =
      platform::outcomeOf([&] { return revokeAdminDevice(container().read(core::apiClientProvider), deviceId); });
  const platform::Outcome<void> done = co_await std::move(attempt);
  if (!done) failure = adminErrorKey(done.failure());
  if (!*alive) co_return;
  busyId_.clear();
  if (failure) {
    emit toast(*failure, {});
  } else {
    emit toast(QStringLiteral("app.admin.revoke_done"), {{QStringLiteral("name"), name}});
    // Makes the provider read the list again, so the revoked state comes from the server and the
    // entries are not edited here.
    container().invalidate(extensionDevicesProvider(extensionId));
  }
  emit changed();
}

}  // namespace tarn::admin
