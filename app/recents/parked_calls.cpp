#include "app/recents/parked_calls.h"

#include "app/call/public/call_features_service.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/recents/calls_hub_state.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>

namespace tarn::recents {

ParkedCalls::ParkedCalls(CallsHubState& hub)
    : QObject(&hub),
      hub_(hub),
      rows_(std::make_unique<platform::KeyedListModel<ParkedCall, int>>(
          [](const ParkedCall& p) { return p.orbit; },
          std::vector<platform::ListRole<ParkedCall>>{platform::listRole("orbit", &ParkedCall::orbit),
                                                      platform::listRole("parker", &ParkedCall::parker)})) {}

ParkedCalls::~ParkedCalls() = default;

void ParkedCalls::load() {
  if (!hub_.userSession()) return;
  const int generation = ++generation_;
  QPointer<ParkedCalls> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, int generation, QPointer<ParkedCalls> self) -> QCoro::Task<void> {
        QCoro::Task<std::optional<call::ParkSlots>> reading =
            platform::valueOrNothing([&] { return call::fetchParkSlots(api); }, "recents", "parked calls not read");
        const std::optional<call::ParkSlots> read = co_await std::move(reading);
        if (!self || generation != self->generation_) co_return;
        // A failed read shows no banner rather than an old one.
        QList<ParkedCall> parked;
        QHash<int, QString> dials;
        if (read)
          for (const call::ParkSlot& slot : read->orbitSlots) {
            if (slot.calls.isEmpty()) continue;
            const int orbit = static_cast<int>(slot.orbit);
            // The server lists an orbit once; a repeat is dropped.
            if (dials.contains(orbit)) continue;
            parked.append({orbit, slot.calls.first().parker});
            dials.insert(orbit, slot.unparkDial);
          }
        // An orbit's code can change while the same calls wait in it.
        self->unparkDials_ = dials;
        if (parked == self->rows_->items()) co_return;
        self->rows_->setItems(parked);
        emit self->changed();
      }(hub_.container().read(core::apiClientProvider), generation, self),
      QStringLiteral("[recents] parked calls"));
}

void ParkedCalls::clear() {
  if (rows_->size() == 0) return;
  ++generation_;
  rows_->setItems({});
  unparkDials_.clear();
  emit changed();
}

void ParkedCalls::pickUp(int orbit) {
  const QString code = unparkDials_.value(orbit).trimmed();
  // The code comes from the server: only digits, "*" and "#" are dialled.
  static const QRegularExpression dialCode(QStringLiteral("^[0-9*#]{1,16}$"));
  if (dialCode.match(code).hasMatch()) hub_.dialing()->dial(code);
}

}  // namespace tarn::recents
