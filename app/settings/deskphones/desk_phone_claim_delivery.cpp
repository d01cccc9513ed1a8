/*
 * Follows a provisioned phone from the stored outcome to its registration. begin() keeps the
 * outcome and starts a periodic timer, whose ticks launch check() to read the progress until the
 * phone is done or the deadline passes. Separately, sendNotify() checks the confirmation and
 * launches notify(), which sends one UDP datagram. Both coroutines can outlive this object, so
 * they hold a copy of alive_ and test it before touching members after a suspension.
 */
#include "app/settings/deskphones/desk_phone_claim_delivery.h"

#include "app/admin/public/people_seams.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/settings/deskphones/lan_phones_page.h"

#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QUdpSocket>

#include <QCoro/QCoroSignal>

namespace tarn::settings {

using std::chrono::milliseconds;

bool isPlainHttpLink(const QString& url) { return QUrl(url.trimmed()).scheme() == u"http"; }

DeskPhoneClaimDelivery::DeskPhoneClaimDelivery(DeskPhoneClaimState& claim) : QObject(&claim), claim_(claim) {}

DeskPhoneClaimDelivery::~DeskPhoneClaimDelivery() { *alive_ = false; }

// Also the precondition of notify(), which dereferences the message and the address without
// checking them again.
bool DeskPhoneClaimDelivery::notifyShown() const {
  const FoundPhone& phone = claim_.phone();
  return outcome_ && outcome_->notifyMessage && phone.sipMessage && phone.addr;
}
QString DeskPhoneClaimDelivery::url() const { return outcome_ ? outcome_->provisioningUrl.reveal() : QString(); }
QString DeskPhoneClaimDelivery::option66() const { return outcome_ ? outcome_->option66Url.reveal() : QString(); }
bool DeskPhoneClaimDelivery::plainLink() const {
  return outcome_ &&
         (isPlainHttpLink(outcome_->provisioningUrl.reveal()) || isPlainHttpLink(outcome_->option66Url.reveal()));
}
bool DeskPhoneClaimDelivery::loginShown() const { return outcome_ && outcome_->loginUser && outcome_->loginPassword; }
QString DeskPhoneClaimDelivery::loginShownText() const {
  if (!loginShown()) return {};
  const QString password = outcome_->loginPassword->reveal();
  // While hidden, the password shows one dot per character: user "anna" with a four-character
  // password gives "anna / ••••".
  return *outcome_->loginUser + QStringLiteral(" / ") + (loginRevealed_ ? password : QString(password.size(), u'•'));
}
bool DeskPhoneClaimDelivery::webShown() const { return claim_.phone().addr.has_value(); }
QString DeskPhoneClaimDelivery::windowEnd() const {
  return outcome_ && outcome_->windowEnd ? QLocale().toString(outcome_->windowEnd->toLocalTime(), QLocale::ShortFormat)
                                         : QString();
}

void DeskPhoneClaimDelivery::begin(ProvisionOutcome outcome) {
  const DeskPhoneClaimState::Context& context = claim_.context();
  outcome_ = std::move(outcome);
  // Measured on the monotonic clock, so a change of the wall clock neither shortens nor extends
  // the ten minutes.
  pollDeadline_ = milliseconds(context.clock->monotonic()) + std::chrono::minutes(10);
  poll_ = context.timers->periodic(std::chrono::seconds(5), [this] { tick(); });
}

void DeskPhoneClaimDelivery::tick() {
  if (!outcome_) return;
  if (claim_.context().clock->monotonic() >= pollDeadline_) {
    poll_.cancel();
    // polling() has just turned false, and bindings learn of it only through this signal.
    emit changed();
    return;
  }
  platform::detach(check(), QStringLiteral("[settings] desk phone progress"));
}

QCoro::Task<void> DeskPhoneClaimDelivery::check() {
  // Local copies, because this object may be destroyed while the request is awaited.
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<DeskPhoneService> service = claim_.context().service;
  QCoro::Task<platform::Outcome<ProvisionProgress>> checking =
      platform::outcomeOf([&] { return service->progress(*outcome_); });
  const platform::Outcome<ProvisionProgress> got = co_await std::move(checking);
  // This branch touches no member, so it can come before the alive check. The timer keeps running,
  // which is what makes the retry happen.
  if (!got) {
    platform::noteHandledFailure("settings.deskphones", "the claim's progress was not read; the next tick tries again",
                                 got.failure());
    co_return;  // the next tick tries again
  }
  if (!*alive) co_return;
  progress_ = got.value();
  // A download alone does not end the polling; the phone must have registered as well.
  if (progress_.downloaded && progress_.registered) poll_.cancel();
  emit changed();
}

void DeskPhoneClaimDelivery::sendNotify(const QString& confirmedAddress, const QString& confirmedMac) {
  // A successful notice goes out once; after a failed one notifySent_ stays false, so the user can
  // try again.
  if (busy_ || notifySent_ || !notifyShown()) return;
  // If the claim's phone changed since the confirmation was shown, nothing is sent and no toast
  // appears.
  if (confirmedAddress != claim_.phoneAddress() || confirmedMac != claim_.phoneMac()) return;
  // Set before the launch: a QCoro task runs at once up to its first suspension, and notify() may
  // finish and clear the flag within the call below.
  busy_ = true;
  emit changed();
  platform::detach(notify(), QStringLiteral("[settings] desk phone notify"));
}

QCoro::Task<void> DeskPhoneClaimDelivery::notify() {
  std::shared_ptr<bool> alive = alive_;
  // Only to the literal address the administrator saw and confirmed, on the phone's own port.
  const QString addr = *claim_.phone().addr;
  const quint16 port = static_cast<quint16>(claim_.phone().sipPort.value_or(5060));
  const QHostAddress to(addr);
  bool ok = false;
  // QHostAddress parses literals only and looks up no names, so a host name fails here and ends in
  // the error toast, as does an address outside the private ranges.
  if (to.protocol() == QAbstractSocket::IPv4Protocol && isPrivateIPv4(addr)) {
    QUdpSocket socket;
    if (socket.bind(QHostAddress::AnyIPv4, 0)) {
      const QByteArray bytes = outcome_->notifyMessage->toUtf8();
      // True once the system accepted the whole datagram; UDP does not tell whether the phone
      // received it.
      ok = socket.writeDatagram(bytes, to, port) == bytes.size();
      QTimer wait;
      wait.setSingleShot(true);
      // Keeps the socket open for 50 ms after the write without blocking the event loop. This is
      // the only suspension here, and the reason for the alive check below.
      wait.start(50);
      co_await qCoro(&wait, &QTimer::timeout);
    }
    socket.close();
  }
  if (!*alive) co_return;
  busy_ = false;
  if (ok) {
    notifySent_ = true;
    emit claim_.toast(QStringLiteral("app.lan_phones.notify_sent"), {});
  } else {
    emit claim_.toast(admin::adminErrorKey(core::ApiError::blankForm()), {});
  }
  emit changed();
}

void DeskPhoneClaimDelivery::revealLogin(bool shown) {
  loginRevealed_ = shown;
  emit changed();
}

// Gives the full password even while the panel shows dots; an unknown row, or a login that is not
// there, gives an empty string.
QString DeskPhoneClaimDelivery::copyValue(const QString& row) const {
  if (row == u"url") return url();
  if (row == u"option66") return option66();
  if (row == u"login" && loginShown())
    return *outcome_->loginUser + QStringLiteral(" / ") + outcome_->loginPassword->reveal();
  return {};
}

QString DeskPhoneClaimDelivery::webUrl() const {
  const FoundPhone& phone = claim_.phone();
  // Only an address that parses as IPv4 becomes a link; otherwise the result is empty.
  if (!phone.addr || !parseIPv4Octets(*phone.addr)) return {};
  return (phone.httpPort == 443 ? QStringLiteral("https://") : QStringLiteral("http://")) + *phone.addr;
}

}  // namespace tarn::settings
