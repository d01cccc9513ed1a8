/*
 * Finds the door phone behind the call's remote number and keeps its picture and opener for QML.
 * The first number starts a watch on the user's door list, follow() matches the number against
 * that list, and showDoor() resets the panel and starts a poller if the door has a camera picture.
 * Opening the door runs as a detached task that may outlast the panel, so it checks alive_ before
 * touching any member.
 */
#include "app/callscreen/door_phone_panel_state.h"

#include "app/call/features/door_phones.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/http/api_client.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"

namespace tarn::call::ui {

namespace {
constexpr platform::Millis kSnapshotEvery{1000};

// Data URLs carry only pictures of the kinds the image decoder knows.
QString pictureType(const QByteArray& bytes) {
  // The leading bytes decide. Anything else, an empty body included, gives an empty type, and the
  // panel then keeps the picture it had.
  if (bytes.startsWith("\x89PNG")) return QStringLiteral("image/png");
  if (bytes.startsWith("\xff\xd8")) return QStringLiteral("image/jpeg");
  return {};
}
}  // namespace

const platform::FutureProvider<QList<DoorPhone>> doorPhonesProvider(
    QStringLiteral("doorPhones"), [](platform::Ref& ref) -> QCoro::Task<QList<DoorPhone>> {
      // Watching the sign-in and the client makes the list load again when either changes; the
      // timer service is only read.
      const bool userSession = auth::hasUserSession(ref.watch(auth::authStateProvider));
      std::shared_ptr<core::ApiClient> api = userSession ? ref.watch(core::apiClientProvider) : nullptr;
      platform::TimerService* timers = ref.read(core::timersProvider);
      // The lambda captures nothing: its arguments are copied into the coroutine's frame, whereas
      // captures would die with the temporary lambda at the first suspension.
      return [](std::shared_ptr<core::ApiClient> a, platform::TimerService* t) -> QCoro::Task<QList<DoorPhone>> {
        if (!a) co_return QList<DoorPhone>{};
        QCoro::Task<QList<DoorPhone>> fetching = fetchDoorPhones(a, *t);
        co_return co_await std::move(fetching);
      }(api, timers);
    });

DoorPhonePanelState::DoorPhonePanelState(QObject* parent) : platform::ViewModel(parent) {}

DoorPhonePanelState::~DoorPhonePanelState() { *alive_ = false; }

QString DoorPhonePanelState::text(const QString& key, const QVariantMap& args) const { return appText(key, args); }

void DoorPhonePanelState::setRemoteNumber(const QString& number) {
  if (number == number_) return;
  number_ = number;
  emit inputChanged();
  if (!watching_) {
    watching_ = true;
    watch(doorPhonesProvider, [this](const platform::AsyncValue<QList<DoorPhone>>& doors) { follow(doors); });
    return;
  }
  // Later numbers are matched against the list's current value, with no second watch.
  follow(container().read(doorPhonesProvider));
}

void DoorPhonePanelState::follow(const platform::AsyncValue<QList<DoorPhone>>& doors) {
  // While the list is loading or after it failed there is no door, which hides the panel.
  showDoor(doors.hasValue() ? doorPhoneForCall(doors.value(), number_) : std::nullopt);
}

void DoorPhonePanelState::showDoor(std::optional<DoorPhone> door) {
  // An equal door leaves everything running, so a list read again does not wipe the picture or the
  // outcome message.
  if (door == door_) return;
  // Another door gets a fresh panel: its own picture, outcome and timer.
  poller_.reset();
  door_ = std::move(door);
  picture_.clear();
  snapshots_ = 0;
  busy_ = false;
  message_.clear();
  if (door_ && door_->hasSnapshot) {
    std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
    platform::TimerService* timers = container().read(core::timersProvider);
    if (api) {
      poller_ = std::make_unique<DoorSnapshotPoller>(api, door_->id, *timers);
      connect(poller_.get(), &DoorSnapshotPoller::pictureChanged, this, [this] {
        const QByteArray& bytes = poller_->picture();
        const QString type = pictureType(bytes);
        // Counts each picture reported, even one of an unknown type that leaves picture_ as it
        // was.
        ++snapshots_;
        if (!type.isEmpty())
          picture_ =
              QUrl(QStringLiteral("data:") + type + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64()));
        emit pictureChanged();
      });
      poller_->start(kSnapshotEvery);
    }
  }
  emit changed();
  emit pictureChanged();
}

void DoorPhonePanelState::openDoor() {
  // busy_ holds back a second press until the first request has its answer.
  if (!door_ || !door_->canOpen || busy_) return;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  if (!api) return;
  busy_ = true;
  message_.clear();
  emit changed();
  platform::detach(
      [](DoorPhonePanelState* self, std::shared_ptr<bool> alive, std::shared_ptr<core::ApiClient> a,
         QString id) -> QCoro::Task<void> {
        QCoro::Task<DoorOpenText> opening = call::openDoor(a, id);
        const DoorOpenText outcome = co_await std::move(opening);
        if (!*alive) co_return;
        self->busy_ = false;
        const QString shown = self->text(outcome.key);
        // Getting the key itself back means there is no text for it, so the outcome's own fallback
        // is shown.
        self->message_ = shown == outcome.key ? outcome.fallback : shown;
        emit self->changed();
      }(this, alive_, api, door_->id),
      QStringLiteral("[call ui] open door"));
}

}  // namespace tarn::call::ui
