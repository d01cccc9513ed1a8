/*
 * Logs the user in on a shared desk phone or off again, and keeps the screen's state while it
 * does. The phone comes from the route or from a scanned code; toggle() then starts run(), which
 * calls the server and turns the result into a message key. A successful call updates the shared
 * set of logged-in phones, and the screen's own flag follows that set through followLogins().
 * busy_ spans the whole call, so neither a second press nor a new code can interfere with it.
 */
#include "app/settings/hotdesk/hot_desk.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"
#include "app/platform/screens/screen_states.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

namespace tarn::settings {

// The id is taken by value because a coroutine keeps its own copy of such a parameter; a reference
// could dangle once the call suspends.
QCoro::Task<QJsonObject> HotDeskApi::login(QString deviceId) const {
  // The user is the caller: user_id is always sent, as null.
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("hot-desk/login")), {},
                   platform::RequestBody(QJsonObject{{QStringLiteral("device_id"), deviceId},
                                                     {QStringLiteral("user_id"), QJsonValue::Null}})));
  const platform::Response reply = co_await std::move(sending);
  co_return objectOf(reply);
}

QCoro::Task<QJsonObject> HotDeskApi::logout(QString deviceId) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("hot-desk/logout")), {},
                   platform::RequestBody(QJsonObject{{QStringLiteral("device_id"), deviceId}})));
  const platform::Response reply = co_await std::move(sending);
  co_return objectOf(reply);
}

const platform::StateProvider<HotDeskSet> hotDeskLoggedInProvider(QStringLiteral("hotDeskLoggedInProvider"),
                                                                  [](platform::Ref&) { return HotDeskSet{}; });

HotDeskSet toggledHotDesk(const HotDeskSet& set, const QString& deviceId, bool loggedIn) {
  HotDeskSet out = set;
  if (loggedIn)
    out.insert(deviceId);
  else
    out.remove(deviceId);
  return out;
}

std::optional<QString> hotDeskDeviceOfCode(const QString& text) {
  const QUrl link(text.trimmed(), QUrl::StrictMode);
  if (!link.isValid() || link.scheme().compare(u"velk", Qt::CaseInsensitive) != 0 ||
      link.host().compare(u"hotdesk", Qt::CaseInsensitive) != 0)
    return std::nullopt;
  // Checks length and characters only: 32 hex digits with 4 hyphens make 36, a bare 32-digit id
  // fails.
  static const QRegularExpression deviceId(QStringLiteral("^[0-9a-fA-F-]{36}$"));
  // Percent escapes are decoded before the match, so %2D counts as a hyphen. A link without a
  // device gives an empty text, which the pattern refuses.
  const QString device = QUrlQuery(link).queryItemValue(QStringLiteral("device"), QUrl::FullyDecoded).trimmed();
  if (!deviceId.match(device).hasMatch()) return std::nullopt;
  // The set of logged-in phones compares ids exactly, so one spelling keeps the same phone from
  // appearing twice.
  return device.toLower();
}

QString hotDeskMessageKey(const std::exception_ptr& failure) {
  const auto* e = platform::errorAs<platform::HttpException>(failure);
  // Failures that are not HTTP errors, or that carry no response, give no code and fall through to
  // the general message.
  const std::optional<QString> code = e && e->response ? core::problemCode(*e->response) : std::nullopt;
  if (code == u"VELK-HOTDESK-DEVICE-BUSY") return QStringLiteral("app.hotdesk_qr.busy");
  if (code == u"VELK-HOTDESK-DISABLED" || code == u"VELK-HOTDESK-NOT-SHARED")
    return QStringLiteral("app.hotdesk_qr.not_shared");
  return QStringLiteral("app.hotdesk_qr.failed");
}

HotDeskScreenState::HotDeskScreenState(QObject* parent) : ScreenState(QStringLiteral("HotDeskScreen"), parent) {}

HotDeskScreenState::~HotDeskScreenState() { end(); }

QString HotDeskScreenState::deviceId() const {
  const QString configured = configuration().value(QStringLiteral("device")).toString();
  return configured.isEmpty() ? scanned_ : configured;
}

void HotDeskScreenState::onStart() {
  watch(hotDeskLoggedInProvider, [this](const HotDeskSet& set) { followLogins(set); });
  emit changed();  // the configured phone is known from here on
}

void HotDeskScreenState::followLogins(const HotDeskSet& set) {
  const bool in = set.contains(deviceId());
  // The set holds other phones as well; a change that leaves this phone's membership alone must
  // not signal the screen.
  if (in == loggedIn_) return;
  loggedIn_ = in;
  emit changed();
}

void HotDeskScreenState::takeCode(const QString& text) {
  // Once a code has named a phone, scanning() is false, so further camera reads change nothing.
  if (busy_ || !scanning()) return;
  const std::optional<QString> device = hotDeskDeviceOfCode(text);
  success_ = false;
  if (!device) {
    messageKey_ = QStringLiteral("app.hotdesk_qr.not_a_phone_code");
    emit changed();
    return;
  }
  scanned_ = *device;
  messageKey_.clear();
  // Read directly because the watch reports changes of the set, and choosing a phone does not
  // change it.
  loggedIn_ = container().read(hotDeskLoggedInProvider).contains(scanned_);
  emit changed();
}

void HotDeskScreenState::toggle() {
  if (busy_ || deviceId().isEmpty()) return;
  busy_ = true;
  messageKey_.clear();
  success_ = false;
  emit changed();
  platform::detach(run(!loggedIn_), QStringLiteral("[settings] hot desk"));
}

QCoro::Task<void> HotDeskScreenState::run(bool login) {
  const platform::AliveGuard shown = shownGuard();
  const QString device = deviceId();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QString key;
  QCoro::Task<platform::Outcome<QJsonObject>> calling = platform::outcomeOf([&] {
    // Thrown inside the wrapped call, so a missing account ends like a failed request, with the
    // general failure message.
    if (!api) throw std::runtime_error("no account");
    HotDeskApi& hotDesk = api->group<HotDeskApi>();
    return login ? hotDesk.login(device) : hotDesk.logout(device);
  });
  const platform::Outcome<QJsonObject> called = co_await std::move(calling);
  const bool ok = called.ok();
  const std::exception_ptr failure = called.failure();
  // The screen may have closed during the call, so this test comes before any member is used
  // again.
  if (!shown) co_return;
  if (ok) {
    auto& set = container().readNotifier(hotDeskLoggedInProvider);
    // The set is read after the wait, so logins recorded meanwhile are kept. loggedIn_ is not
    // assigned here: the watch from onStart() does that.
    set.setState(toggledHotDesk(container().read(hotDeskLoggedInProvider), device, login));
    key = login ? QStringLiteral("app.hotdesk_qr.logged_in") : QStringLiteral("app.hotdesk_qr.logged_out");
  } else {
    key = hotDeskMessageKey(failure);
    qInfo().noquote() << "[settings] hot desk" << (login ? "login" : "logout") << "failed:" << key;
  }
  busy_ = false;
  messageKey_ = key;
  success_ = ok;
  emit changed();
}

}  // namespace tarn::settings

TARN_SCREEN_STATE(HotDeskScreen) { return new tarn::settings::HotDeskScreenState(); }
