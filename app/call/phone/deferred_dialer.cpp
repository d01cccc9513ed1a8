#include "app/call/phone/deferred_dialer.h"
#include "app/platform/async/handled_failure.h"

#include "app/call/phone/phone_controller.h"

#include <QtCore/QRegularExpression>

namespace tarn::call {

std::optional<QString> cleanDialNumber(const QString& text) {
  static const QRegularExpression noise(QStringLiteral("[\\s().-]"));
  static const QRegularExpression shape(QStringLiteral("^\\+?[0-9*#]{1,32}$"));
  QString n = text;
  n.remove(noise);
  if (!shape.match(n).hasMatch()) return std::nullopt;
  return n;
}

QCoro::Task<bool> DeferredDialer::dialWhenReady(QString number, bool video, platform::Millis maxWait) {
  const auto cleaned = cleanDialNumber(number);
  if (!cleaned) co_return false;
  const quint64 request = ++requests_;
  platform::Millis waited{0};
  while (!ready_()) {
    if (waited >= maxWait || request != requests_) co_return false;
    auto pause = timers_.wait(kPoll);
    co_await std::move(pause);
    waited += kPoll;
  }
  if (request != requests_) co_return false;
  auto dialling = dial_(*cleaned, video);
  co_await std::move(dialling);
  co_return true;
}

const platform::Provider<std::shared_ptr<DeferredDialer>> deferredDialerProvider(
    QStringLiteral("deferredDialer"), [](platform::Ref& ref) {
      PhoneController* phone = &ref.container().readNotifier(phoneControllerProvider);
      platform::ProviderContainer* container = &ref.container();
      return std::make_shared<DeferredDialer>(
          [container] {
            const PhoneState& s = container->read(phoneControllerProvider);
            return s.phase == PhoneSetup::ready && s.registration.state == RegistrationState::registered;
          },
          [phone](QString number, bool video) { return phone->actions().dial(std::move(number), video); },
          platform::systemTimers());
    });

std::optional<std::pair<int, int>> keypadTonePair(const QString& key) {
  static const QString grid = QStringLiteral("123A456B789C*0#D");
  static constexpr int rows[] = {697, 770, 852, 941};
  static constexpr int columns[] = {1209, 1336, 1477, 1633};
  if (key.size() != 1) return std::nullopt;
  const int i = int(grid.indexOf(key));
  if (i < 0) return std::nullopt;
  return std::pair{rows[i / 4], columns[i % 4]};
}

void playKeypadTone(const KeypadTonePlayer& player, bool keyTonesOn, const QString& key, int durationMs) {
  if (!keyTonesOn || !player) return;
  const auto pair = keypadTonePair(key);
  if (!pair) return;
  try {
    player(pair->first, pair->second, durationMs);
  } catch (...) {
    platform::noteHandledFailure("call.phone", "a key press goes on without its tone");
  }
}

}  // namespace tarn::call
