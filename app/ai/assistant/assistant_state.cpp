/*
 * Presents the assistant to QML as four objects: the card, the voice list, the setup wizard and
 * the customisation screen. Settings are not copied into these objects; getters read them from the
 * shared controller, and the changed signal tells the views to read again. The card and the
 * customisation screen hear of controller updates only after their start() was called. Changes and
 * loads run as detached coroutines that hold a QPointer to their object and stop after a wait if
 * it has gone. Failures end as a notice, an error key or a flag.
 */
#include "app/ai/assistant/assistant_state.h"

#include "app/ai/assistant/assistant_api.h"
#include "app/ai/assistant/assistant_contacts.h"
#include "app/ai/assistant/assistant_hub.h"
#include "app/ai/public/assistant_controller.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/models/first_of_each_key.h"

#include <QtCore/QPointer>

namespace tarn::ai {
namespace {

constexpr std::chrono::seconds kPausedTick{30};

// The tiles of the offered modes. The card's tiles honour the administrator's lock; the setup's
// (no state: all allowed) do not.
QVariantList modeTiles(const std::optional<AssistantState>& state, const QString& busyTag, bool setup,
                       std::optional<AssistantMode> chosen) {
  QVariantList out;
  // The wizard passes its own choice, which wins over the stored mode. The card passes none and
  // shows the mode in the settings.
  const AssistantMode current = chosen ? *chosen : parseAssistantMode(state ? state->settings.mode : QString());
  const bool locked = !setup && state && state->settings.effective.lockedByAdmin;
  for (AssistantMode m : offeredAssistantModes(state)) {
    const QString wire = assistantModeWire(m);
    // Without a loaded state there is no policy to ask: the wizard then allows every offered mode,
    // the card none.
    const bool inPolicy = !state ? setup : state->settings.effective.allowedModes.contains(wire);
    const bool selected = m == current;
    // Under a lock the current mode still counts as allowed, so its tile does not look forbidden.
    // With A current and B also in the policy, a locked card gives A allowed and B not, and
    // neither can be tapped.
    const bool allowed = inPolicy && !(locked && !selected);
    // In the wizard the selected tile must stay tappable, since tapping a tile is what leads on to
    // the next step. On the card, tapping the current mode would change nothing.
    const bool tappable = setup ? inPolicy : (!selected && inPolicy && !locked);
    // The busy value must be spelled as setMode() builds its tag, "mode-" and the wire name, or
    // the tapped tile never shows as busy.
    out.append(
        QVariantMap{{QStringLiteral("wire"), wire},
                    {QStringLiteral("key"), QStringLiteral("app.assistant.mode_") + wire},
                    {QStringLiteral("hintKey"), QStringLiteral("app.assistant.mode_") + wire + QStringLiteral("_hint")},
                    {QStringLiteral("selected"), selected},
                    {QStringLiteral("allowed"), allowed},
                    {QStringLiteral("tappable"), tappable},
                    {QStringLiteral("busy"), busyTag == QStringLiteral("mode-") + wire}});
  }
  return out;
}

QVariantMap textMap(const TextRef& t) {
  return QVariantMap{{QStringLiteral("key"), t.key},
                     {QStringLiteral("args"), t.args},
                     {QStringLiteral("subName"), t.subName},
                     {QStringLiteral("subKey"), t.subKey},
                     {QStringLiteral("subArgs"), t.subArgs}};
}

}  // namespace

AssistantSettingsState::AssistantSettingsState(QObject* parent) : ViewModel(parent) {}

void AssistantSettingsState::start() {
  // A view may call this more than once; only the first call subscribes.
  if (started_) return;
  started_ = true;
  sub_ = container().listen(assistantControllerProvider,
                            [this](const platform::AsyncValue<std::optional<AssistantState>>& v) {
                              // The order of the tests matters. Loading counts only while there is
                              // no value, so a reload that still holds one keeps the card in view.
                              // An error outranks a value held beside it, and a value that is an
                              // empty optional means "none".
                              phase_ = v.isLoading() && !v.hasValue() ? QStringLiteral("loading")
                                       : v.hasError()                 ? QStringLiteral("failed")
                                       : v.hasValue() && v.value()    ? QStringLiteral("ready")
                                                                      : QStringLiteral("none");
                              follow();
                            },
                            {.fireImmediately = true});
  unreadSub_ = container().listen(screenedUnreadCountProvider,
                                  [this](const platform::AsyncValue<int>& v) {
                                    // The count falls back to 0 while there is no value, so
                                    // loading and failure look like nothing unread.
                                    unread_ = v.hasValue() ? v.value() : 0;
                                    emit changed();
                                  },
                                  {.fireImmediately = true});
}

// The 30-second repaint runs only while paused.
void AssistantSettingsState::follow() {
  // Reached from controller updates, finished actions and the tick itself, so the isActive() test
  // keeps a second timer from starting. The tick also notices the end of a pause: if it ends 10 s
  // after one tick and nothing else happens, the next tick, 20 s later, cancels the timer and
  // repaints.
  if (paused() && !tick_.isActive()) {
    tick_ = container().read(core::timersProvider)->periodic(kPausedTick, [this] {
      // Counted before follow(), whose changed signal then already carries the new number.
      ++ticks_;
      follow();
    });
  }
  if (!paused()) tick_.cancel();
  emit changed();
}

// Nothing is awaited here: the outcome arrives through the listener set in start(), which also
// updates phase_.
void AssistantSettingsState::retry() { container().invalidate(assistantControllerProvider); }

void AssistantSettingsState::refresh() { container().invalidate(assistantControllerProvider); }

std::optional<AssistantState> AssistantSettingsState::current() const {
  // container() is not const, hence the cast; this getter only reads through it.
  auto& c = const_cast<AssistantSettingsState*>(this)->container();
  std::optional<AssistantState> s = c.readNotifier(assistantControllerProvider).loaded();
  // The local copy is stamped with the present time, so values that depend on the clock are worked
  // out for the moment of reading and not of loading. Each getter makes its own copy, so two
  // getters in one repaint may differ slightly in time.
  if (s) s->at = c.read(core::clockProvider)->now();
  return s;
}

// Two different causes give a text: no assistant at all, or a loaded state whose look is
// unavailable. While loading or failed without a loaded state the result is empty, so an empty key
// alone does not mean that there is a card to show; phase has to be read too.
QString AssistantSettingsState::unavailableKey() const {
  if (phase_ == u"none") return QStringLiteral("app.assistant.unavailable_update");
  const auto s = current();
  if (s && assistantLook(*s) == AssistantLook::unavailable) return QStringLiteral("app.assistant.unavailable_company");
  return {};
}

bool AssistantSettingsState::enabled() const {
  const auto s = current();
  return s && s->settings.enabled;
}

QString AssistantSettingsState::look() const {
  const auto s = current();
  // Without a state this reads "unavailable", also during the first load when phase is still
  // "loading".
  return s ? types::memberName(assistantLook(*s)) : QStringLiteral("unavailable");
}

QString AssistantSettingsState::mode() const {
  const auto s = current();
  // Parsing and writing the mode again means the views see only names that belong to the enum,
  // spelled as in the tiles, whatever text the settings hold.
  return s ? assistantModeWire(parseAssistantMode(s->settings.mode)) : QString();
}

int AssistantSettingsState::version() const {
  const auto s = current();
  return s ? static_cast<int>(s->settings.version) : 0;
}

bool AssistantSettingsState::setUp() const {
  const auto s = current();
  // Version 0 and off is a fresh assistant. Version 3 and off was set up earlier, so its controls
  // stay. Being on is enough even at version 0.
  return s && (s->settings.version > 0 || s->settings.enabled);
}

QVariantMap AssistantSettingsState::stateText() const {
  const auto s = current();
  return s ? textMap(assistantStateText(*s)) : QVariantMap();
}

QVariantList AssistantSettingsState::modes() const { return modeTiles(current(), busyTag_, false, std::nullopt); }

bool AssistantSettingsState::locked() const {
  const auto s = current();
  return s && s->settings.effective.lockedByAdmin;
}

bool AssistantSettingsState::paused() const {
  const auto s = current();
  return s && assistantPausedUntil(*s);
}

QVariantMap AssistantSettingsState::pausedLeft() const {
  const auto s = current();
  const auto end = s ? assistantPausedUntil(*s) : std::nullopt;
  // The end and the present time come from the same stamped copy, so the time left is measured
  // against the clock value that decided the pause was still running.
  return end ? textMap(pausedLeftText(*end, s->at)) : QVariantMap();
}

int AssistantSettingsState::screened() const {
  const auto s = current();
  return s ? todayCounts(s->status).screened : 0;
}

int AssistantSettingsState::messages() const {
  const auto s = current();
  return s ? todayCounts(s->status).messages : 0;
}

int AssistantSettingsState::blocked() const {
  const auto s = current();
  return s ? todayCounts(s->status).blocked : 0;
}

bool AssistantSettingsState::budgetWarning() const {
  const auto s = current();
  // The status is optional inside a loaded state, so both are tested; without a status there is no
  // warning, and the minutes below read 0.
  return s && s->status && s->status->budget == QStringLiteral("warning");
}

int AssistantSettingsState::monthMinutes() const {
  const auto s = current();
  return s && s->status ? s->status->monthMinutes : 0;
}

int AssistantSettingsState::minutesCap() const {
  const auto s = current();
  return s && s->status ? s->status->minutesCap : 0;
}

// The task is taken by value so that this coroutine owns it until it ends. A returned key means
// the change was refused; none means it went through.
QCoro::Task<void> AssistantSettingsState::runTask(QCoro::Task<std::optional<QString>> change) {
  QPointer<AssistantSettingsState> self(this);
  const std::optional<QString> key = co_await std::move(change);
  if (!self) co_return;
  // The tag is cleared before the repaint, so the views see the card free again. follow() is used
  // instead of a bare signal because the change may have begun or ended a pause, and the timer has
  // to match. The notice comes last, over a card that is already current.
  busyTag_.clear();
  follow();
  if (key) emit notice(QStringLiteral("app.assistant.") + *key);
}

template <class F>
void AssistantSettingsState::run(const QString& tag, F change) {
  if (busy()) return;  // one card action at a time
  // The tag has to be set before the task starts. A QCoro task runs at once up to its first wait,
  // so a change that finishes immediately clears the tag inside the detach line; setting it
  // afterwards would leave the card busy for good.
  busyTag_ = tag;
  emit changed();
  AssistantController& c = container().readNotifier(assistantControllerProvider);
  platform::detach(runTask(change(c)), QStringLiteral("[assistant] change"));
}

void AssistantSettingsState::setEnabled(bool on) {
  run(QStringLiteral("switch"), [on](AssistantController& c) { return c.setEnabled(on); });
}

void AssistantSettingsState::setMode(const QString& wire) {
  const AssistantMode mode = parseAssistantMode(wire);
  // The tag uses the parsed mode and not the incoming text, so it matches the wire name that
  // modeTiles() compares with.
  run(QStringLiteral("mode-") + assistantModeWire(mode),
      [mode](AssistantController& c) { return applyAssistantDndMode(c, mode); });
}

void AssistantSettingsState::pause(const QString& span) {
  // Any span other than "until_tomorrow" means one hour, unknown and empty texts included.
  const AssistantPause choice = span == u"until_tomorrow" ? AssistantPause::untilTomorrow : AssistantPause::oneHour;
  run(QStringLiteral("pause-") + assistantPauseWire(choice),
      [choice](AssistantController& c) { return c.pause(choice); });
}

void AssistantSettingsState::resume() {
  run(QStringLiteral("resume"), [](AssistantController& c) { return c.resume(); });
}

// Voices.

AssistantVoicesState::AssistantVoicesState(QObject* parent)
    : ViewModel(parent),
      voices_([](const AssistantVoiceRow& r) { return r.id; },
              {platform::listRole("voiceId", &AssistantVoiceRow::id),
               platform::listRole("voiceName", &AssistantVoiceRow::name),
               platform::listRole("language", &AssistantVoiceRow::language)}) {}

void AssistantVoicesState::load() { platform::detach(loadTask(), QStringLiteral("[assistant] voices")); }

QCoro::Task<void> AssistantVoicesState::loadTask() {
  QPointer<AssistantVoicesState> self(this);
  std::shared_ptr<AssistantRepository> repo = container().read(assistantRepositoryProvider);
  std::optional<AssistantVoices> reply;
  // A missing repository and a failed fetch both leave the reply empty and take the same path
  // below.
  if (repo) {
    auto attempt = platform::valueOr(
        [&]() -> QCoro::Task<std::optional<AssistantVoices>> {
          QCoro::Task<AssistantVoices> fetching = repo->voices();
          co_return co_await std::move(fetching);
        },
        reply, "ai.assistant", "the voices count as no reply");
    reply = co_await std::move(attempt);
  }
  if (!self) co_return;
  // Set after a failure too: loaded with no usable voices tells a view that waiting is over and
  // there is nothing to offer.
  loaded_ = true;
  QList<AssistantVoiceRow> rows;
  // Cleared first, so a reload without a reply, or with voices unavailable, does not keep the
  // former default beside an empty list.
  defaultVoice_.clear();
  if (reply && reply->available) {
    for (const AssistantVoice& v : reply->voices) rows.append({v.id, v.name, v.language});
    defaultVoice_ = reply->defaultVoice.value_or(QString());
  }
  // A voice the server lists twice is offered once.
  voices_.setItems(platform::firstOfEachKey(std::move(rows), &AssistantVoiceRow::id));
  emit changed();
}

void AssistantVoicesState::play(const QString& id) {
  // One preview at a time: a tap during playback is dropped, not queued.
  if (!playing_.isEmpty()) return;
  const int row = voices_.indexOf(id);
  // An id that is not in the list is still played, with an empty language.
  const QString language = row >= 0 ? voices_.at(row).language : QString();
  playing_ = id;
  failed_ = false;
  emit changed();
  platform::detach(playTask(id, language), QStringLiteral("[assistant] preview"));
}

// The id and language are taken by value because the coroutine runs on after play() has returned
// and its reference arguments may be gone.
QCoro::Task<void> AssistantVoicesState::playTask(QString id, QString language) {
  QPointer<AssistantVoicesState> self(this);
  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<bool> {
        // The providers are read inside the guarded part, so an exception from them also counts as
        // a preview that did not play.
        std::shared_ptr<AssistantRepository> repo = container().read(assistantRepositoryProvider);
        std::shared_ptr<chat::VoicePlayer> player = container().read(voicePreviewPlayerProvider);
        QCoro::Task<void> playing = playVoicePreview(repo, player, AssistantVoice{id, language, {}, {}});
        co_await std::move(playing);
        co_return true;
      },
      false, "ai.assistant", "the voice preview did not play");
  const bool ok = co_await std::move(attempt);
  if (!self) co_return;
  // The failure flag and the cleared id go out with one signal, so no view sees the preview
  // stopped without its result.
  failed_ = !ok;
  playing_.clear();
  emit changed();
}

// Setup.

QString AssistantSetupState::mode() const { return assistantModeWire(static_cast<AssistantMode>(mode_)); }

QVariantList AssistantSetupState::modes() const {
  auto& c = const_cast<AssistantSetupState*>(this)->container();
  // The loaded state only supplies the offered and permitted modes; the selected tile follows the
  // wizard's own mode_. The empty tag keeps the tiles from showing as busy.
  return modeTiles(c.readNotifier(assistantControllerProvider).loaded(), {}, true, static_cast<AssistantMode>(mode_));
}

void AssistantSetupState::pickMode(const QString& wire) {
  // Picking a mode is also the step forward, so a late second tap, arriving at step 1 or 2, must
  // not change the choice.
  if (step_ != 0) return;
  mode_ = static_cast<int>(parseAssistantMode(wire));
  step_ = 1;
  emit changed();
}

void AssistantSetupState::back() {
  // Only the voice step leads back. The picked mode and voice are kept, and the finished step 2
  // cannot be left this way.
  if (step_ != 1) return;
  step_ = 0;
  emit changed();
}

void AssistantSetupState::pickVoice(const QString& id) {
  voice_ = id;
  emit changed();
}

void AssistantSetupState::turnOn() {
  // Accepted only at the voice step and once at a time, so a double tap sends one setup.
  if (busy_ || step_ != 1) return;
  busy_ = true;
  error_.clear();
  emit changed();
  platform::detach(turnOnTask(), QStringLiteral("[assistant] setup"));
}

QCoro::Task<void> AssistantSetupState::turnOnTask() {
  QPointer<AssistantSetupState> self(this);
  AssistantController& c = container().readNotifier(assistantControllerProvider);
  // No voice chosen: the template's voice is kept.
  QCoro::Task<ErrorKey> finishing = c.finishSetup(static_cast<AssistantMode>(mode_), voice_.value_or(QString()));
  const ErrorKey key = co_await std::move(finishing);
  if (!self) co_return;
  busy_ = false;
  error_ = key ? QStringLiteral("app.assistant.") + *key : QString();
  // On a refusal the step stays at 1 with the error shown, and busy_ is already false, so turnOn()
  // can be called again with the same choices.
  if (!key) step_ = 2;
  emit changed();
}

}  // namespace tarn::ai

namespace tarn::ai {

void AssistantCustomiseState::start() {
  // The listener stores nothing; its signal makes the views read the getters again and also
  // rebuilds the template rows, through the connection made in the constructor. Firing at once
  // fills those rows on the first call.
  sub_ = container().listen(assistantControllerProvider,
                            [this](const platform::AsyncValue<std::optional<AssistantState>>&) { emit changed(); },
                            {.fireImmediately = true});
  platform::detach(countTask(), QStringLiteral("[assistant] contacts count"));
}

QCoro::Task<void> AssistantCustomiseState::countTask() {
  QPointer<AssistantCustomiseState> self(this);
  std::shared_ptr<AssistantContactsService> service = container().read(assistantContactsServiceProvider);
  QCoro::Task<std::optional<qint64>> counting = service->count();
  const std::optional<qint64> count = co_await std::move(counting);
  if (!self) co_return;
  // An empty result stays empty and shows as -1, and setContacts() goes on ignoring the switch
  // until a count is known.
  contactsCount_ = count;
  emit changed();
}

QCoro::Task<void> AssistantCustomiseState::contactsTask(bool on) {
  QPointer<AssistantCustomiseState> self(this);
  std::shared_ptr<AssistantContactsService> service = container().read(assistantContactsServiceProvider);
  // The keys set here are complete, unlike the controller's short keys, which get "app.assistant."
  // put in front in sendTask().
  std::optional<QString> key;
  if (on) {
    QCoro::Task<AssistantContactsService::Uploaded> uploading = service->upload();
    const AssistantContactsService::Uploaded done = co_await std::move(uploading);
    if (!self) co_return;
    // Only a finished upload replaces the count. The other outcomes keep the last known one, so
    // the switch falls back to its earlier value on the repaint.
    switch (done.outcome) {
      case AssistantContactsOutcome::done:
        contactsCount_ = done.count;
        break;
      case AssistantContactsOutcome::denied:
        key = QStringLiteral("app.assistant.contacts_denied");
        break;
      case AssistantContactsOutcome::unsupported:
        key = QStringLiteral("app.assistant.contacts_unsupported");
        break;
      case AssistantContactsOutcome::failed:
        key = QStringLiteral("app.assistant.error_failed");
        break;
    }
  } else {
    QCoro::Task<bool> removing = service->remove();
    const bool removed = co_await std::move(removing);
    if (!self) co_return;
    // The count becomes 0 and not empty: empty means unknown, and setContacts() would then refuse
    // to switch on again.
    if (removed)
      contactsCount_ = 0;
    else
      key = QStringLiteral("app.assistant.error_failed");
  }
  // Both branches end here, refused or not, so the switch is released before the repaint and the
  // notice.
  contactsBusy_ = false;
  emit changed();
  if (key) emit notice(*key);
}

std::optional<AssistantState> AssistantCustomiseState::state() const {
  auto& c = const_cast<AssistantCustomiseState*>(this)->container();
  return c.readNotifier(assistantControllerProvider).loaded();
}

bool AssistantCustomiseState::ready() const { return state().has_value(); }

QString AssistantCustomiseState::voice() const {
  const auto s = state();
  return s ? s->settings.voice : QString();
}

QString AssistantCustomiseState::persona() const {
  const auto s = state();
  return s ? s->settings.persona : QString();
}

QString AssistantCustomiseState::note() const {
  const auto s = state();
  return s ? s->settings.contextNote : QString();
}

int AssistantCustomiseState::ringSeconds() const {
  const auto s = state();
  if (!s) return 0;
  // Only an absent own value falls back to the policy; an own 0 stays 0. With no own value and a
  // policy of 25 the result is 20.
  return std::clamp(s->settings.ringSeconds.value_or(s->settings.effective.ringSeconds), 0, 20);
}

bool AssistantCustomiseState::colleagues() const {
  const auto s = state();
  // An own false wins over a policy of true, because the policy fills in only when no own choice
  // is stored.
  return s && s->settings.screenColleagues.value_or(s->settings.effective.screenColleagues);
}

bool AssistantCustomiseState::disclosureForced() const {
  const auto s = state();
  return s && s->settings.effective.disclosureForced;
}

bool AssistantCustomiseState::disclosure() const {
  const auto s = state();
  if (!s) return false;
  // The forced policy is tested before the own choice, so a stored false still shows as on.
  if (s->settings.effective.disclosureForced) return true;
  return s->settings.disclosure.value_or(s->settings.effective.disclosure);
}

bool AssistantCustomiseState::notifyPush() const {
  const auto s = state();
  return s && s->settings.notifyPush;
}

AssistantCustomiseState::AssistantCustomiseState(QObject* parent)
    : ViewModel(parent),
      templates_([](const AssistantTemplateRow& r) { return r.wire; },
                 {platform::listRole("wire", &AssistantTemplateRow::wire),
                  platform::listRole("labelKey", &AssistantTemplateRow::key),
                  platform::listRole("hintKey", &AssistantTemplateRow::hintKey),
                  platform::listRole("allowed", &AssistantTemplateRow::enabled)}) {
  // The model object is fixed for QML, so its rows are replaced in place. This runs on every
  // changed signal, contact changes included, and reads the state anew each time. Without a state
  // the offered modes are listed but none is allowed.
  connect(this, &AssistantCustomiseState::changed, this, [this] {
    const auto s = state();
    QList<AssistantTemplateRow> rows;
    for (AssistantMode m : offeredAssistantModes(s)) {
      const QString wire = assistantModeWire(m);
      rows.append({wire, QStringLiteral("app.assistant.mode_") + wire,
                   QStringLiteral("app.assistant.mode_") + wire + QStringLiteral("_hint"),
                   s && s->settings.effective.allowedModes.contains(wire)});
    }
    templates_.setItems(std::move(rows));
  });
}

void AssistantCustomiseState::send(AssistantSettings::Edits edits, bool ring) {
  platform::detach(sendTask(std::move(edits), ring), QStringLiteral("[assistant] customise"));
}

QCoro::Task<void> AssistantCustomiseState::sendTask(AssistantSettings::Edits edits, bool ring) {
  QPointer<AssistantCustomiseState> self(this);
  AssistantController& c = container().readNotifier(assistantControllerProvider);
  // A function is handed over instead of a finished update, so the edits are applied to the
  // settings the controller passes in, not to those on screen when the user acted. The edits are
  // captured by value and do not depend on this frame.
  QCoro::Task<ErrorKey> updating =
      c.update([edits](const AssistantSettings& settings) { return settings.toUpdate(edits); });
  const ErrorKey key = co_await std::move(updating);
  if (!self) co_return;
  // Sent after a refusal as well, since the slider must let go of its pending value either way. It
  // comes before the changed signal, so the following read shows the server's value.
  if (ring) emit ringSaved();
  emit changed();  // a refused change shows the server's values again
  if (key) emit notice(QStringLiteral("app.assistant.") + *key);
}

void AssistantCustomiseState::setVoice(const QString& id) {
  // Choosing the current voice again sends nothing, nor does an empty id.
  if (id.isEmpty() || id == voice()) return;
  AssistantSettings::Edits e;
  e.voice = id;
  send(e);
}

void AssistantCustomiseState::setPersona(const QString& text) {
  // Cut before the comparison, so text typed past the limit does not cause an update by itself: if
  // the stored 40 characters get 5 more at the end, the result is equal and nothing is sent. The
  // note works the same way with 300.
  const QString trimmed = text.trimmed().left(40);
  if (trimmed == persona()) return;
  AssistantSettings::Edits e;
  e.persona = trimmed;
  send(e);
}

void AssistantCustomiseState::setNote(const QString& text) {
  const QString trimmed = text.trimmed().left(300);
  if (trimmed == note()) return;
  AssistantSettings::Edits e;
  e.contextNote = trimmed;
  send(e);
}

void AssistantCustomiseState::setRingSeconds(double seconds) {
  AssistantSettings::Edits e;
  // Rounded first, then clamped: 7.5 gives 8, and 20.6 gives 21 and then 20. There is no
  // comparison with the current value, so ringSaved() follows even when the slider returns to its
  // old place.
  e.ringSeconds = std::clamp(static_cast<int>(std::lround(seconds)), 0, 20);
  send(e, true);
}

void AssistantCustomiseState::setColleagues(bool on) {
  AssistantSettings::Edits e;
  e.screenColleagues = on;
  send(e);
}

void AssistantCustomiseState::setDisclosure(bool on) {
  // A forced disclosure cannot be changed here, which matches disclosure() reading true whatever
  // is stored.
  if (disclosureForced()) return;
  AssistantSettings::Edits e;
  e.disclosure = on;
  send(e);
}

void AssistantCustomiseState::setNotifyPush(bool on) {
  AssistantSettings::Edits e;
  e.notifyPush = on;
  send(e);
}

void AssistantCustomiseState::applyTemplate(const QString& wire) {
  platform::detach(templateTask(assistantModeTemplate(parseAssistantMode(wire))),
                   QStringLiteral("[assistant] template"));
}

QCoro::Task<void> AssistantCustomiseState::templateTask(QString templateId) {
  QPointer<AssistantCustomiseState> self(this);
  // This goes to the repository directly and so passes by the controller, whose loaded settings
  // are out of date until the reload below.
  std::shared_ptr<AssistantRepository> repo = container().read(assistantRepositoryProvider);
  bool ok = false;
  if (repo) {
    auto attempt = platform::valueOr(
        [&]() -> QCoro::Task<bool> {
          QCoro::Task<AssistantSettings> applying = repo->applyTemplate(templateId);
          co_await std::move(applying);
          co_return true;
        },
        false, "ai.assistant", "the template was not applied");
    ok = co_await std::move(attempt);
  }
  if (!self) co_return;
  if (ok) {
    // Awaited before the notice, so success is announced only once the reload has ended. This is a
    // second wait, so the object has to be checked again after it.
    QCoro::Task<void> reloading = container().readNotifier(assistantControllerProvider).reload();
    co_await std::move(reloading);
    if (!self) co_return;
  }
  emit notice(ok ? QStringLiteral("app.assistant.template_applied") : QStringLiteral("app.assistant.error_failed"));
}

void AssistantCustomiseState::setContacts(bool on) {
  // While the count is unknown it is not clear whether a set is stored, so the switch does nothing
  // until countTask() has brought a number; 0 is a known count and passes.
  if (contactsBusy_ || !contactsCount_) return;
  contactsBusy_ = true;
  emit changed();
  platform::detach(contactsTask(on), QStringLiteral("[assistant] contacts"));
}

}  // namespace tarn::ai
