/*
 * Gives QML a flat, read-only picture of the assistant's state and passes changes on to the
 * controller. Apart from the phase and the busy flag nothing is cached: the getters ask the
 * controller for its loaded state at each read, and the single changed() signal makes QML read
 * them again. start() must run first, since it makes the subscription that drives the phase and
 * that signal. Setters go through run() and runTask(), which let one change through at a time.
 */
#include "app/ai/assistant/assistant_view_model.h"

#include "app/ai/public/assistant_controller.h"
#include "app/platform/async/detach.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>

namespace tarn::ai {
namespace {

// The order here is the order modes() hands to QML.
constexpr AssistantMode kModes[] = {AssistantMode::screen, AssistantMode::dnd, AssistantMode::business,
                                    AssistantMode::spamOnly, AssistantMode::auto_};

}  // namespace

// Repeated calls are harmless: the flag keeps a second subscription from being made.
void AssistantSettingsViewModel::start() {
  if (started_) return;
  started_ = true;
  sub_ = container().listen(assistantControllerProvider,
                            [this](const platform::AsyncValue<std::optional<AssistantState>>& v) {
                              // The order of the tests matters. A reload that still has a value is
                              // not "loading", so the page stays up during a refresh. An error is
                              // tested before the value, and a value holding an empty optional
                              // ends as "none".
                              phase_ = v.isLoading() && !v.hasValue() ? QStringLiteral("loading")
                                       : v.hasError()                 ? QStringLiteral("failed")
                                       : v.hasValue() && v.value()    ? QStringLiteral("ready")
                                                                      : QStringLiteral("none");
                              emit changed();
                            },
                            {.fireImmediately = true});
}

void AssistantSettingsViewModel::retry() { container().invalidate(assistantControllerProvider); }

// An empty result covers every case without a loaded state, and each getter turns it into its own
// neutral answer. The getters cast away const to call this, because they need the container
// itself.
static std::optional<AssistantState> loadedOf(platform::ProviderContainer& c) {
  return c.readNotifier(assistantControllerProvider).loaded();
}

bool AssistantSettingsViewModel::enabled() const {
  const auto s = loadedOf(const_cast<AssistantSettingsViewModel*>(this)->container());
  return s && s->settings.enabled;
}

QString AssistantSettingsViewModel::look() const {
  const auto s = loadedOf(const_cast<AssistantSettingsViewModel*>(this)->container());
  return s ? types::memberName(assistantLook(*s)) : QStringLiteral("unavailable");
}

// The stored text is parsed and written back, so the result is one of the wire names modes() also
// uses and can be compared with them.
QString AssistantSettingsViewModel::mode() const {
  const auto s = loadedOf(const_cast<AssistantSettingsViewModel*>(this)->container());
  return s ? assistantModeWire(parseAssistantMode(s->settings.mode)) : QString();
}

// All the modes are listed even without a state; then each has "allowed" false, so the page can
// show them but not offer them.
QVariantList AssistantSettingsViewModel::modes() const {
  const auto s = loadedOf(const_cast<AssistantSettingsViewModel*>(this)->container());
  QVariantList out;
  for (AssistantMode m : kModes) {
    const QString wire = assistantModeWire(m);
    out.append(QVariantMap{{QStringLiteral("wire"), wire},
                           {QStringLiteral("key"), QStringLiteral("app.assistant.mode_") + wire},
                           {QStringLiteral("allowed"), s && s->settings.effective.allowedModes.contains(wire)}});
  }
  return out;
}

bool AssistantSettingsViewModel::locked() const {
  const auto s = loadedOf(const_cast<AssistantSettingsViewModel*>(this)->container());
  return s && s->settings.effective.lockedByAdmin;
}

bool AssistantSettingsViewModel::paused() const {
  const auto s = loadedOf(const_cast<AssistantSettingsViewModel*>(this)->container());
  return s && assistantPausedUntil(*s);
}

// The end is converted to local time before the date is dropped: 15:30 UTC reads as 17:30 at
// UTC+2, written in the locale's short form.
QString AssistantSettingsViewModel::pausedUntil() const {
  const auto s = loadedOf(const_cast<AssistantSettingsViewModel*>(this)->container());
  const auto end = s ? assistantPausedUntil(*s) : std::nullopt;
  return end ? QLocale().toString(end->toLocalTime().time(), QLocale::ShortFormat) : QString();
}

int AssistantSettingsViewModel::today() const {
  const auto s = loadedOf(const_cast<AssistantSettingsViewModel*>(this)->container());
  return s ? todayCounts(s->status).screened : 0;
}

// busy_ spans the whole wait and is announced on both edges. The view model may be destroyed
// during the wait, so the QPointer is tested before any member is touched. The notice comes last,
// when the page is already usable again; a key "error_x" is sent as "app.assistant.error_x".
QCoro::Task<void> AssistantSettingsViewModel::runTask(QCoro::Task<std::optional<QString>> change) {
  busy_ = true;
  emit changed();
  QPointer<AssistantSettingsViewModel> self(this);
  const std::optional<QString> key = co_await std::move(change);
  if (!self) co_return;
  busy_ = false;
  emit changed();
  if (key) emit notice(QStringLiteral("app.assistant.") + *key);
}

// A change arriving while another runs is dropped, not queued. The test stands before change(c) is
// called, so a dropped change never reaches the controller.
template <class F>
void AssistantSettingsViewModel::run(F change) {
  if (busy_) return;
  AssistantController& c = container().readNotifier(assistantControllerProvider);
  platform::detach(runTask(change(c)), QStringLiteral("[assistant] change"));
}

void AssistantSettingsViewModel::setEnabled(bool on) {
  run([on](AssistantController& c) { return c.setEnabled(on); });
}

void AssistantSettingsViewModel::setMode(const QString& wire) {
  const AssistantMode mode = parseAssistantMode(wire);
  run([mode](AssistantController& c) { return c.setMode(mode); });
}

// Any span other than "until_tomorrow", an unknown word included, pauses for one hour.
void AssistantSettingsViewModel::pause(const QString& span) {
  const AssistantPause choice = span == u"until_tomorrow" ? AssistantPause::untilTomorrow : AssistantPause::oneHour;
  run([choice](AssistantController& c) { return c.pause(choice); });
}

void AssistantSettingsViewModel::resume() {
  run([](AssistantController& c) { return c.resume(); });
}

}  // namespace tarn::ai
