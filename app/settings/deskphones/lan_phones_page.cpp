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

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <QCoro/QCoroSignal>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QUdpSocket>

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
  connect(this, &DeskPhoneClaimState::changed, form_, &DeskPhoneClaimForm::redraw);
}

DeskPhoneClaimState::~DeskPhoneClaimState() { *alive_ = false; }

QString DeskPhoneClaimState::mode() const {
  if (phone_.known) return QStringLiteral("known");
  const std::optional<PhoneVendor> v = phone_.shownVendor();
  if (v && !vendorWire(*v)) return QStringLiteral("manualOnly");
  return outcome_ ? QStringLiteral("delivery") : QStringLiteral("form");
}

QString DeskPhoneClaimState::vendorLabelText() const {
  const std::optional<PhoneVendor> v = phone_.shownVendor();
  return v ? vendorLabel(*v) : QString();
}

bool isPlainHttpLink(const QString& url) { return QUrl(url.trimmed()).scheme() == u"http"; }

bool DeskPhoneClaimState::notifyShown() const {
  return outcome_ && outcome_->notifyMessage && phone_.sipMessage && phone_.addr;
}
QString DeskPhoneClaimState::url() const { return outcome_ ? outcome_->provisioningUrl.reveal() : QString(); }
QString DeskPhoneClaimState::option66() const { return outcome_ ? outcome_->option66Url.reveal() : QString(); }
bool DeskPhoneClaimState::plainLink() const {
  return outcome_ &&
         (isPlainHttpLink(outcome_->provisioningUrl.reveal()) || isPlainHttpLink(outcome_->option66Url.reveal()));
}
bool DeskPhoneClaimState::loginShown() const { return outcome_ && outcome_->loginUser && outcome_->loginPassword; }
QString DeskPhoneClaimState::loginShownText() const {
  if (!loginShown()) return {};
  const QString password = outcome_->loginPassword->reveal();
  return *outcome_->loginUser + QStringLiteral(" / ") + (loginRevealed_ ? password : QString(password.size(), u'•'));
}
QString DeskPhoneClaimState::windowEnd() const {
  return outcome_ && outcome_->windowEnd ? QLocale().toString(outcome_->windowEnd->toLocalTime(), QLocale::ShortFormat)
                                         : QString();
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
  outcome_ = std::move(outcome);
  pollDeadline_ = milliseconds(context_.clock->monotonic()) + std::chrono::minutes(10);
  poll_ = context_.timers->periodic(std::chrono::seconds(5), [this] { tick(); });
  emit changed();
}

void DeskPhoneClaimState::tick() {
  if (!outcome_) return;
  if (context_.clock->monotonic() >= pollDeadline_) {
    poll_.cancel();
    emit changed();
    return;
  }
  platform::detach(check(), QStringLiteral("[settings] desk phone progress"));
}

QCoro::Task<void> DeskPhoneClaimState::check() {
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<DeskPhoneService> service = context_.service;
  QCoro::Task<platform::Outcome<ProvisionProgress>> checking =
      platform::outcomeOf([&] { return service->progress(*outcome_); });
  const platform::Outcome<ProvisionProgress> got = co_await std::move(checking);
  if (!got) {
    platform::noteHandledFailure("settings.deskphones", "the claim's progress was not read; the next tick tries again",
                                 got.failure());
    co_return;  // the next tick tries again
  }
  if (!*alive) co_return;
  progress_ = got.value();
  if (progress_.downloaded && progress_.registered) poll_.cancel();
  emit changed();
}

void DeskPhoneClaimState::sendNotify(const QString& confirmedAddress, const QString& confirmedMac) {
  if (busy_ || notifySent_ || !notifyShown()) return;
  if (confirmedAddress != phoneAddress() || confirmedMac != phoneMac()) return;
  busy_ = true;
  emit changed();
  platform::detach(notify(), QStringLiteral("[settings] desk phone notify"));
}

QCoro::Task<void> DeskPhoneClaimState::notify() {
  std::shared_ptr<bool> alive = alive_;
  // Only to the literal address the administrator saw and confirmed, on the phone's own port.
  const QHostAddress to(*phone_.addr);
  bool ok = false;
  if (to.protocol() == QAbstractSocket::IPv4Protocol && isPrivateIPv4(*phone_.addr)) {
    QUdpSocket socket;
    if (socket.bind(QHostAddress::AnyIPv4, 0)) {
      const QByteArray bytes = outcome_->notifyMessage->toUtf8();
      ok = socket.writeDatagram(bytes, to, static_cast<quint16>(phone_.sipPort.value_or(5060))) == bytes.size();
      QTimer wait;
      wait.setSingleShot(true);
      wait.start(50);
      co_await qCoro(&wait, &QTimer::timeout);
    }
    socket.close();
  }
  if (!*alive) co_return;
  busy_ = false;
  if (ok) {
    notifySent_ = true;
    emit toast(QStringLiteral("app.lan_phones.notify_sent"), {});
  } else {
    emit toast(admin::adminErrorKey(core::ApiError::blankForm()), {});
  }
  emit changed();
}

void DeskPhoneClaimState::revealLogin(bool shown) {
  loginRevealed_ = shown;
  emit changed();
}

QString DeskPhoneClaimState::copyValue(const QString& row) const {
  if (row == u"url") return url();
  if (row == u"option66") return option66();
  if (row == u"login" && loginShown())
    return *outcome_->loginUser + QStringLiteral(" / ") + outcome_->loginPassword->reveal();
  return {};
}

QString DeskPhoneClaimState::webUrl() const {
  if (!phone_.addr || !parseIPv4Octets(*phone_.addr)) return {};
  return (phone_.httpPort == 443 ? QStringLiteral("https://") : QStringLiteral("http://")) + *phone_.addr;
}

}  // namespace tarn::settings

TARN_SCREEN_STATE(LanPhoneClaimScreen) { return new tarn::settings::LanPhonesPageState(); }
