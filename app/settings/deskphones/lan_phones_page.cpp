#include "app/settings/deskphones/lan_phones_page.h"

#include "app/admin/public/people_seams.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/routing_lists.h"
#include "app/core/state/permission_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/screens/screen_states.h"
#include "app/registry/shell_services.h"

namespace tarn::settings {

using std::chrono::milliseconds;

namespace {

QString sourceKeyOf(const FoundPhone& p) {
  using S = DiscoverySource;
  if (p.sources.contains(S::pnp)) return QStringLiteral("app.lan_phones.via_pnp");
  if (p.sources.contains(S::server)) return QStringLiteral("app.lan_phones.via_server");
  if (p.sources.contains(S::label)) return QStringLiteral("app.lan_phones.via_label");
  if (p.sources.contains(S::mdns)) return QStringLiteral("app.lan_phones.via_mdns");
  if (p.sources.contains(S::arp)) return QStringLiteral("app.lan_phones.via_arp");
  return QStringLiteral("app.lan_phones.via_probe");
}

LanPhoneRowView rowOf(const FoundPhone& p, const QString& selected) {
  QStringList first;
  if (p.addr) first << *p.addr;
  if (p.mac) first << formatMac(*p.mac);
  const std::optional<PhoneVendor> vendor = p.shownVendor();
  return {p.displayId(),
          vendorTitle(p).value_or(QString()),
          first.join(QStringLiteral(" · ")),
          sourceKeyOf(p),
          p.known,
          vendor ? vendorLabel(*vendor).left(2) : QString(),
          p.displayId() == selected};
}

}  // namespace

LanPhonesPageState::LanPhonesPageState(QObject* parent)
    : ScreenState(QStringLiteral("LanPhoneClaimScreen"), parent),
      rows_(
          [](const LanPhoneRowView& r) { return r.key; },
          {platform::listRole("key", &LanPhoneRowView::key), platform::listRole("phoneTitle", &LanPhoneRowView::title),
           platform::listRole("phoneLines", &LanPhoneRowView::lines),
           platform::listRole("sourceKey", &LanPhoneRowView::sourceKey),
           platform::listRole("known", &LanPhoneRowView::known),
           platform::listRole("initials", &LanPhoneRowView::initials),
           platform::listRole("selected", &LanPhoneRowView::selected)}) {}

LanPhonesPageState::~LanPhonesPageState() { end(); }

QAbstractListModel* LanPhonesPageState::phones() { return &rows_; }
bool LanPhonesPageState::scanning() const { return notifier_ && notifier_->state().scanning; }
bool LanPhonesPageState::listenValue() const {
  return listenRequest_ ? *listenRequest_ : (notifier_ && notifier_->state().listening);
}
double LanPhonesPageState::progress() const {
  if (!notifier_ || notifier_->state().total == 0) return -1;  // indeterminate
  return double(notifier_->state().probed) / notifier_->state().total;
}
QVariantMap LanPhonesPageState::progressArgs() const {
  if (!notifier_) return {};
  const DiscoveredPhoneState& s = notifier_->state();
  return {{QStringLiteral("subnet"), s.subnet.value_or(QString())},
          {QStringLiteral("done"), s.probed},
          {QStringLiteral("total"), s.total}};
}
QString LanPhonesPageState::refusalKey() const {
  if (!notifier_ || !notifier_->state().refusal) return {};
  return *notifier_->state().refusal == LanRefusal::notLan ? QStringLiteral("app.lan_phones.not_lan")
                                                           : QStringLiteral("app.lan_phones.no_address");
}
int LanPhonesPageState::count() const { return rows_.size(); }
QObject* LanPhonesPageState::claim() const { return claim_.get(); }

void LanPhonesPageState::onStart() {
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  const platform::Clock* clock = container().read(core::clockProvider);
  if (api) service_ = std::make_shared<DeskPhoneService>(api, *clock);
  DiscoveryInputs in;
  in.capabilities = capabilities_;
  in.tools = container().read(lanToolsProvider);
  in.lanCheck = lanConnectionCheck;
  in.onFound = [this](const FoundPhone& p) { reportOnce(p); };
  in.onChanged = [this] { rebuild(); };
  notifier_ = std::make_unique<DiscoveredPhonesNotifier>(std::move(in));
  observeLifecycle(QStringLiteral("lan-phones"), [this](platform::AppLifecycle s) {
    if (s == platform::AppLifecycle::hidden || s == platform::AppLifecycle::paused ||
        s == platform::AppLifecycle::detached)
      stopDiscovery();
  });
  if (service_) platform::detach(loadServerPhones(), QStringLiteral("[settings] desk phones list"));
}

void LanPhonesPageState::onEnd() {
  claim_.reset();
  if (!notifier_) return;
  const DiscoveredPhoneState& s = notifier_->state();
  if (s.subnet) {
    int fresh = 0;
    for (const FoundPhone& p : s.items) fresh += !p.known && subnet24(p.addr) == s.subnet;
    // Failures are ignored: the page may end while its container goes.
    try {
      auto& counts = container().readNotifier(lanPhoneCountsProvider);
      LanPhoneCounts next = container().read(lanPhoneCountsProvider);
      next.insert(*s.subnet, fresh);
      counts.setState(next);
    } catch (...) {
      platform::noteHandledFailure("settings.deskphones", "the phone counts were not updated");
    }
  }
  notifier_->dispose();
}

void LanPhonesPageState::rebuild() {
  if (!notifier_ || !isShown()) return;
  QList<LanPhoneRowView> rows;
  for (const FoundPhone& p : notifier_->state().items) {
    rows.append(rowOf(p, selected_));
    if (claim_ && p.displayId() == claimKey_) claim_->phoneChanged(p);
  }
  rows_.setItems(rows);
  emit changed();
}

void LanPhonesPageState::scan() {
  if (notifier_) platform::detach(notifier_->scan(), QStringLiteral("[settings] desk phone scan"));
}

void LanPhonesPageState::listenChanged(bool on) {
  platform::detach(listen(on), QStringLiteral("[settings] desk phone listen"));
}

QCoro::Task<void> LanPhonesPageState::listen(bool on) {
  const platform::AliveGuard shown = shownGuard();
  listenRequest_ = on;
  emit changed();
  QCoro::Task<void> switching = on ? notifier_->startListening() : notifier_->stopListening();
  co_await std::move(switching);
  if (!shown) co_return;
  listenRequest_.reset();
  emit changed();
}

void LanPhonesPageState::stopDiscovery() {
  listenRequest_.reset();
  if (notifier_) platform::detach(notifier_->stopAll(), QStringLiteral("[settings] desk phone stop"));
  emit changed();
}

QString LanPhonesPageState::addPhoneByMac(const QString& text) {
  const std::optional<QString> mac = macInText(text);
  if (!mac) return QStringLiteral("app.lan_phones.mac_invalid");
  FoundPhone p;
  p.sources = {DiscoverySource::label};
  p.mac = mac;
  p.vendor = vendorFromMac(mac);
  notifier_->merge(p);
  select(*mac);
  return {};
}

void LanPhonesPageState::select(const QString& key) {
  selected_ = key;
  rebuild();
  if (key == claimKey_ && claim_) return;
  claim_.reset();
  claimKey_.clear();
  for (const FoundPhone& p : notifier_->state().items) {
    if (p.displayId() != key || !service_) continue;
    const auto perms = container().read(types::permissionsProvider);
    DeskPhoneClaimState::Context ctx;
    ctx.service = service_;
    ctx.api = container().read(core::apiClientProvider);
    ctx.extensionsRead = perms.has(QStringLiteral("extensions:read"));
    ctx.extensionsWrite = perms.has(QStringLiteral("extensions:write"));
    ctx.usersRead = perms.has(QStringLiteral("users:read"));
    ctx.timers = container().read(core::timersProvider);
    ctx.clock = container().read(core::clockProvider);
    ctx.text = [](const QString& key, const QVariantMap& args) {
      const shell::ShellServices* s = shell::shellServices();
      return s ? s->text(key, 0, args) : key;
    };
    claim_ = std::make_unique<DeskPhoneClaimState>(p, std::move(ctx));
    claimKey_ = key;
    break;
  }
  emit claimChanged();
}

void LanPhonesPageState::reportOnce(const FoundPhone& phone) {
  if ((!phone.mac && !phone.addr) || phone.serverId || phone.known || !service_) return;
  const QString key = phone.displayId();
  if (reported_.contains(key)) return;
  reported_.insert(key);
  platform::detach(report(phone), QStringLiteral("[settings] desk phone report"));
}

QCoro::Task<void> LanPhonesPageState::report(FoundPhone phone) {
  const platform::AliveGuard shown = shownGuard();
  std::shared_ptr<DeskPhoneService> service = service_;
  QCoro::Task<std::optional<ReportResult>> reporting = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<ReportResult>> {
        QCoro::Task<ReportResult> sent = service->report(phone);
        co_return co_await std::move(sent);
      },
      std::optional<ReportResult>(), "settings.deskphones", "the phone was not reported");
  const std::optional<ReportResult> result = co_await std::move(reporting);
  if (!shown) co_return;
  const QString key = phone.displayId();
  if (!result) {
    reported_.remove(key);  // a later sighting reports it anew
    co_return;
  }
  for (const FoundPhone& p : notifier_->state().items)
    if (p.displayId() == key) {
      notifier_->mergeOne(p.withServer(result->id, result->version, result->conflict));
      break;
    }
}

QCoro::Task<void> LanPhonesPageState::loadServerPhones() {
  const platform::AliveGuard shown = shownGuard();
  std::shared_ptr<DeskPhoneService> service = service_;
  QCoro::Task<platform::Outcome<QList<FoundPhone>>> listing =
      platform::outcomeOf([&] { return service->listServerPhones(); });
  const platform::Outcome<QList<FoundPhone>> phones = co_await std::move(listing);
  if (!phones) {
    platform::noteHandledFailure("settings.deskphones",
                                 "the server's phones were not read; the page shows what it finds itself",
                                 phones.failure());
    co_return;  // the page shows what it finds itself
  }
  for (const FoundPhone& p : phones.value()) {
    if (!shown) co_return;
    reported_.insert(p.displayId());
    notifier_->merge(p);
  }
}

// ---- the claim panel ----

DeskPhoneClaimState::DeskPhoneClaimState(FoundPhone phone, Context context, QObject* parent)
    : QObject(parent), phone_(std::move(phone)), context_(std::move(context)) {
  title_ = vendorTitle(phone_).value_or(QString());
  form_ = new DeskPhoneClaimForm(*this);
  delivery_ = new DeskPhoneClaimDelivery(*this);
  connect(this, &DeskPhoneClaimState::changed, form_, &DeskPhoneClaimForm::redraw);
  connect(this, &DeskPhoneClaimState::changed, delivery_, &DeskPhoneClaimDelivery::redraw);
}

DeskPhoneClaimState::~DeskPhoneClaimState() = default;

QString DeskPhoneClaimState::mode() const {
  if (phone_.known) return QStringLiteral("known");
  const std::optional<PhoneVendor> v = phone_.shownVendor();
  if (v && !vendorWire(*v)) return QStringLiteral("manualOnly");
  return outcome() ? QStringLiteral("delivery") : QStringLiteral("form");
}

QString DeskPhoneClaimState::vendorLabelText() const {
  const std::optional<PhoneVendor> v = phone_.shownVendor();
  return v ? vendorLabel(*v) : QString();
}

void DeskPhoneClaimState::phoneChanged(const FoundPhone& phone) {
  if (phone.serverId == phone_.serverId && phone.serverVersion == phone_.serverVersion && phone.known == phone_.known)
    return;
  phone_.serverId = phone.serverId;
  phone_.serverVersion = phone.serverVersion;
  phone_.known = phone.known;
  emit changed();
}

void DeskPhoneClaimState::provisioned(const std::optional<QString>& mac, ProvisionOutcome outcome) {
  phone_.mac = mac;
  delivery_->begin(std::move(outcome));
  emit changed();
}

}  // namespace tarn::settings

TARN_SCREEN_STATE(LanPhoneClaimScreen) { return new tarn::settings::LanPhonesPageState(); }
