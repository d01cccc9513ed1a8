#include "app/call/phone/dialer_input.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/history/recents_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <QCoro/QCoroTimer>

#include <exception>

namespace tarn::recents {

DialerInput::DialerInput(std::function<std::shared_ptr<CallPlacer>()> placer, TextStore store,
                         std::function<QString()> lastDialedKey, QObject* parent)
    : QObject(parent), placer_(std::move(placer)), store_(std::move(store)), lastDialedKey_(std::move(lastDialedKey)) {}

void DialerInput::set(const QString& text) {
  if (text == text_) return;
  text_ = text;
  emit changed();
}

void DialerInput::append(const QString& characters) { set(text_ + characters); }

void DialerInput::removeLast() {
  if (!text_.isEmpty()) set(text_.left(text_.size() - 1));
}

void DialerInput::clear() { set(QString()); }

void DialerInput::setPending(std::optional<PendingDial> pending) {
  pending_ = std::move(pending);
  emit changed();
}

void DialerInput::cancelPending() {
  if (!pending_) return;
  PendingDial p = *pending_;
  p.cancelled = true;
  setPending(p);
}

void DialerInput::clearPending() { setPending(std::nullopt); }

QCoro::Task<void> DialerInput::call(bool video) {
  QPointer<DialerInput> self(this);
  const QString number = text_;
  if (number.isEmpty()) {
    if (!lastDialed_.isEmpty()) set(lastDialed_);
    co_return;
  }
  if (busy_) co_return;
  busy_ = true;
  dialError_.clear();
  setPending(PendingDial{number});
  const std::shared_ptr<CallPlacer> placer = placer_();
  const QStringList before = placer->callIds();
  QCoro::Task<platform::Outcome<void>> dialling = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<void> placing = placer->dial(number, video);
    co_await std::move(placing);
    // One turn of the event loop, so the engine's new call is in the phone state.
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await qCoro(turn).waitForTimeout();
  });
  const platform::Outcome<void> dialled = co_await std::move(dialling);
  if (!dialled) {
    // The engine's text shows under the field; the failure still goes to the caller.
    if (const auto* e = platform::errorAs<std::exception>(dialled.failure()); e && self) {
      busy_ = false;
      dialError_ = QString::fromUtf8(e->what());
      setPending(std::nullopt);
    }
    std::rethrow_exception(dialled.failure());
  }
  if (!self) co_return;
  busy_ = false;
  QStringList fresh;
  for (const QString& id : placer->callIds())
    if (!before.contains(id)) fresh.append(id);
  if (pending_ && pending_->cancelled) {
    for (const QString& id : fresh) {
      QCoro::Task<void> hanging = placer->hangUp(id);
      co_await std::move(hanging);
    }
    if (self) setPending(std::nullopt);
    co_return;
  }
  if (fresh.isEmpty() && placer->hasActionError()) {
    PendingDial failed{number, false, true};
    setPending(failed);
    co_return;
  }
  pending_.reset();
  if (text_ == number) text_.clear();  // a newer entry typed meanwhile stays
  lastDialed_ = number;
  emit changed();
  const QString key = lastDialedKey_();
  QCoro::Task<void> saving = store_.write(key, number);
  platform::detach(std::move(saving), QStringLiteral("[recents] last dialled number not saved"));
}

QCoro::Task<void> DialerInput::accountChanged() {
  ++accountGeneration_;
  if (!lastDialed_.isEmpty()) {
    lastDialed_.clear();
    emit changed();
  }
  QCoro::Task<void> loading = loadLastDialed();
  co_await std::move(loading);
}

QCoro::Task<void> DialerInput::loadLastDialed() {
  QPointer<DialerInput> self(this);
  const int generation = accountGeneration_;
  QCoro::Task<std::optional<QString>> reading =
      platform::valueOr([&] { return store_.read(lastDialedKey_()); }, std::optional<QString>(), "call.phone",
                        "the last dialled number was not read");
  const std::optional<QString> stored = co_await std::move(reading);
  // A read for the account that was active before a switch is dropped.
  if (!self || generation != accountGeneration_ || !stored || stored->isEmpty() || !lastDialed_.isEmpty()) co_return;
  lastDialed_ = *stored;
  emit changed();
}

const platform::Provider<std::shared_ptr<DialerInput>> dialerInputProvider(
    QStringLiteral("dialerInputProvider"), [](platform::Ref& ref) {
      platform::ProviderContainer* c = &ref.container();
      auto input = std::make_shared<DialerInput>(
          [c] { return c->read(callPlacerProvider); }, ref.read(recentsTextStoreProvider),
          [c] { return c->read(core::accountStoreProvider).key(QStringLiteral("last_dialed")); });
      std::weak_ptr<DialerInput> weak = input;
      ref.listen(core::activeAccountIdProvider, [weak](const std::optional<QString>&) {
        if (auto i = weak.lock())
          platform::detach(i->accountChanged(), QStringLiteral("[recents] last dialled number"));
      });
      platform::detach(input->loadLastDialed(), QStringLiteral("[recents] last dialled number"));
      return input;
    });

}  // namespace tarn::recents
