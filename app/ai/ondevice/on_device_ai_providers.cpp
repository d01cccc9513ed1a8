/*
 * Joins the user's setting, the host's capabilities and the server's caption options into one
 * availability per language, and runs the reply and call summary requests. The parts are providers
 * that watch each other, so a change of the setting also asks the host for its capabilities again.
 * Capabilities or options that are loading or failed count as not given, while an unread setting
 * counts as on. Reply suggestions pass a failure on as an exception; the call summary turns it
 * into a message key.
 */
#include "app/ai/ondevice/on_device_ai_providers.h"

#include "app/ai/ondevice/on_device_ai.h"
#include "app/call/public/captions.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/l10n/locales.h"
#include "app/core/l10n/localizer.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLocale>

namespace tarn::ai {

namespace {

const QString kKey = QString::fromLatin1(kOnDeviceAiKey);

}  // namespace

// Returns the default, on, at once and lets the stored value follow when it has been read. Without
// a store there is nothing to read and the default stays.
bool OnDeviceAiSetting::build(platform::Ref& ref) {
  store_ = ref.watch(onDeviceAiSettingStore);
  if (!store_) return true;
  const platform::AliveGuard alive = this->alive();
  // Started after the build: a store that answers at once must not set the state inside it.
  platform::deferred(alive, [this, alive, store = store_] {
    // The coroutine gets what it needs as parameters, not captures: parameters are kept in its
    // frame, while captures would go with the temporary lambda at the first suspension.
    platform::detach(
        [](OnDeviceAiSetting* self, core::SecureStore* s, platform::AliveGuard a) -> QCoro::Task<void> {
          // Unread, the default holds.
          auto attempt = platform::valueOr([&] { return s->read(kKey); }, std::optional<QString>(), "ai.ondevice",
                                           "the on-device setting was not read; the default holds");
          const std::optional<QString> text = co_await std::move(attempt);
          // The guard comes first because self may be gone after the wait. A choice made by
          // setEnabled during the read wins over the older stored value.
          if (!a || self->chosen_ || !text) co_return;
          // Any text other than "on" or "off" leaves the default in place.
          if (*text == u"on") self->setStateIfChanged(true);
          if (*text == u"off") self->setStateIfChanged(false);
        }(this, store, alive),
        QStringLiteral("[ondevice] setting load"));
  });
  return true;
}

void OnDeviceAiSetting::setEnabled(bool on) {
  // Set before anything else, so a load still under way cannot undo the choice.
  chosen_ = true;
  setStateIfChanged(on);
  // The new state already holds at this point; without a store it is just not written.
  if (!store_) return;
  platform::detach(
      [](core::SecureStore* s, QString value) -> QCoro::Task<void> {
        auto attempt = platform::outcomeOf([&] { return s->write(kKey, std::optional<QString>(std::move(value))); });
        const platform::Outcome<void> stored = co_await std::move(attempt);
        if (!stored)
          platform::noteHandledFailure("ondevice", "setting not stored; it holds until the app ends", stored.failure());
      }(store_, on ? QStringLiteral("on") : QStringLiteral("off")),
      QStringLiteral("[ondevice] setting write"));
}

const platform::Provider<std::shared_ptr<OnDeviceAiBridge>> onDeviceAiBridgeProvider(
    QStringLiteral("onDeviceAiBridgeProvider"),
    [](platform::Ref&) -> std::shared_ptr<OnDeviceAiBridge> { return std::make_shared<ChannelOnDeviceAiBridge>(); });

// Null while there are no account services, which OnDeviceAiSetting takes as having nothing to
// load or write. Being watched, the store is looked up again when the services change.
const platform::Provider<core::SecureStore*> onDeviceAiSettingStore(QStringLiteral("onDeviceAiSettingStore"),
                                                                    [](platform::Ref& ref) -> core::SecureStore* {
                                                                      core::AccountServices* services =
                                                                          ref.watch(core::accountServicesProvider);
                                                                      return services ? &services->secureStore()
                                                                                      : nullptr;
                                                                    });

const platform::NotifierProvider<OnDeviceAiSetting> onDeviceAiSettingProvider(
    QStringLiteral("onDeviceAiSettingProvider"));

const platform::Family<QString, platform::FutureProvider<OnDeviceAiCapabilities>> onDeviceCapabilitiesProvider(
    QStringLiteral("onDeviceCapabilitiesProvider"), [](const QString& tag) {
      return [tag](platform::Ref& ref) -> QCoro::Task<OnDeviceAiCapabilities> {
        // The setting doubles as the download flag: switched on, it makes this run again with
        // download true.
        const bool download = ref.watch(onDeviceAiSettingProvider);
        std::shared_ptr<OnDeviceAiBridge> bridge = ref.watch(onDeviceAiBridgeProvider);
        if (!bridge) co_return OnDeviceAiCapabilities{};
        QCoro::Task<OnDeviceAiCapabilities> asking = bridge->capabilities(tag, download);
        co_return co_await std::move(asking);
      };
    });

// An empty result means that the server's options are not known, and onDeviceAiAvailability then
// refuses on-device AI.
const platform::FutureProvider<std::optional<call::captions::CaptionsOptions>> captionsOptionsProvider(
    QStringLiteral("captionsOptionsProvider"),
    [](platform::Ref& ref) -> QCoro::Task<std::optional<call::captions::CaptionsOptions>> {
      std::shared_ptr<call::captions::CaptionsController> controller =
          ref.watch(call::captions::captionsControllerProvider);
      if (!controller) co_return std::nullopt;
      QCoro::Task<call::captions::CaptionsOptions> loading = controller->loadOptions();
      // The loaded value is dropped on purpose; the answer is taken from the controller below.
      co_await std::move(loading);
      // The controller keeps only options the server gave: its defaults after a failure are
      // not the server's word, and they must not allow on-device AI.
      co_return controller->options();
    });

const platform::Family<QString, platform::Provider<OnDeviceAiAvailability>> onDeviceAiAvailabilityProvider(
    QStringLiteral("onDeviceAiAvailabilityProvider"), [](const QString& tag) {
      return [tag](platform::Ref& ref) -> OnDeviceAiAvailability {
        const platform::AsyncValue<OnDeviceAiCapabilities> caps = ref.watch(onDeviceCapabilitiesProvider(tag));
        const platform::AsyncValue<std::optional<call::captions::CaptionsOptions>> options =
            ref.watch(captionsOptionsProvider);
        const bool on = ref.watch(onDeviceAiSettingProvider);
        // Loading or an error outweighs a value that may also be there, so during a reload the
        // capabilities are the empty defaults. A panel watching this then withdraws its offer
        // until the new answer comes.
        const OnDeviceAiCapabilities capabilities =
            caps.isLoading() || caps.hasError() || !caps.hasValue() ? OnDeviceAiCapabilities{} : caps.value();
        // Stays empty unless the load finished without error, so a pending load and a failed one
        // both disallow.
        std::optional<call::captions::CaptionsOptions> known;
        if (!options.isLoading() && !options.hasError() && options.hasValue()) known = options.value();
        return onDeviceAiAvailability(capabilities, known, on);
      };
    });

// Returns one to three replies, never an empty list: repeated lines are merged by the parser, and
// an answer with no usable line fails with "failed". An empty conversation fails the same way
// before the model is asked.
QCoro::Task<QStringList> onDeviceReplySuggestions(OnDeviceAiBridge& bridge, QString conversation, QString tag) {
  const QString input = clampAiInput(conversation);
  if (input.isEmpty()) throw OnDeviceAiFailure(QStringLiteral("failed"));
  QCoro::Task<QString> asking = bridge.generate(replySuggestionPrompt(promptLanguageName(tag)), input, tag);
  const QStringList replies = parseAiBullets(co_await std::move(asking));
  if (replies.isEmpty()) throw OnDeviceAiFailure(QStringLiteral("failed"));
  co_return replies;
}

QString onDeviceLanguageTag() { return core::currentCaptionLanguageTag(); }

// On return either summary is set or failureKey is, so callers test summary first. An empty text
// ends as app.ondevice_ai.err_failed without a request to the model.
QCoro::Task<CallSummaryOutcome> summariseCallHere(platform::ProviderContainer& container, QString text) {
  // This copy keeps the bridge alive across the wait, since summariseOnDevice takes it by
  // reference. The container is not used after this line.
  std::shared_ptr<OnDeviceAiBridge> bridge = container.read(onDeviceAiBridgeProvider);
  CallSummaryOutcome out;
  try {
    QCoro::Task<QString> asking =
        summariseOnDevice(*bridge, std::move(text), onDeviceLanguageTag(), OnDeviceTask::call);
    out.summary = co_await std::move(asking);
  } catch (const OnDeviceAiFailure& f) {
    out.failureKey = onDeviceAiErrorKey(f);
  }
  co_return out;
}

}  // namespace tarn::ai
