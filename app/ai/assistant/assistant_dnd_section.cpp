/*
 * Keeps the view state behind the do-not-disturb settings and writes the user's changes to the
 * host's bridge. start() subscribes to the session and the assistant and sets load() going; until
 * all of that has arrived, available() is false and the setters do nothing. A setter changes one
 * field in a copy of config_ and hands it to save(), which shows it at once and leaves the writing
 * to store(). Both coroutines hold their own share of the bridge and of the alive flag, because
 * the view may go away while they wait.
 */
#include "app/ai/assistant/assistant_dnd_section.h"

#include "app/ai/assistant/assistant_dnd_mirror.h"
#include "app/ai/public/assistant_controller.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::ai {

QString assistantModeTextKey(AssistantMode mode) {
  return QStringLiteral("app.assistant.mode_") + assistantModeWire(mode);
}

AssistantDndSectionState::AssistantDndSectionState(QObject* parent) : platform::ViewModel(parent) {}

// A coroutine that resumes after this reads false through its own share of the flag and returns
// before it touches a member.
AssistantDndSectionState::~AssistantDndSectionState() { *alive_ = false; }

void AssistantDndSectionState::start() {
  if (started_) return;
  started_ = true;
  bridge_ = container().read(deviceDndBridgeProvider);
  if (!bridge_) return;
  auth_ = container().listen(auth::authStateProvider,
                             [this](const auth::AuthState& state) {
                               signedIn_ = auth::hasUserSession(state);
                               emit changed();
                             },
                             {.fireImmediately = true});
  assistant_ = container().listen(assistantControllerProvider,
                                  [this](const platform::AsyncValue<std::optional<AssistantState>>& v) {
                                    // Without a value the old state is dropped, so available()
                                    // turns false and choices() gives no rows.
                                    state_ = v.hasValue() ? v.value() : std::nullopt;
                                    emit changed();
                                  },
                                  {.fireImmediately = true});
  platform::detach(load(), QStringLiteral("[assistant] do-not-disturb settings"));
}

QCoro::Task<void> AssistantDndSectionState::load() {
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<DeviceDndBridge> bridge = bridge_;
  auto reading = readAssistantDndConfig(*bridge);
  const AssistantDndConfig config = co_await std::move(reading);
  if (!*alive) co_return;
  config_ = config;
  emit changed();
}

bool AssistantDndSectionState::available() const {
  return bridge_ && signedIn_ && config_ && state_ && state_->settings.effective.personalAssistant;
}

QString AssistantDndSectionState::modeKey() const {
  return assistantModeTextKey(config_ ? config_->mode : AssistantMode::dnd);
}

QVariantList AssistantDndSectionState::choices() const {
  QVariantList rows;
  if (!state_ || !config_) return rows;
  for (AssistantMode m : {AssistantMode::screen, AssistantMode::dnd, AssistantMode::business, AssistantMode::spamOnly,
                          AssistantMode::auto_}) {
    // A mode the policy forbids gets no row, so if the saved mode is forbidden, no row is marked.
    if (!isAssistantModeAllowed(*state_, m)) continue;
    rows.append(QVariantMap{{QStringLiteral("rowKey"), QStringLiteral("assistant-dnd-pick-") + assistantModeWire(m)},
                            {QStringLiteral("value"), assistantModeWire(m)},
                            {QStringLiteral("label"), QString()},
                            {QStringLiteral("labelKey"), assistantModeTextKey(m)},
                            {QStringLiteral("marked"), config_->mode == m}});
  }
  return rows;
}

void AssistantDndSectionState::setEnabled(bool on) {
  if (!available() || config_->enabled == on) return;
  AssistantDndConfig next = *config_;
  next.enabled = on;
  save(next);
}

void AssistantDndSectionState::setRestore(bool on) {
  if (!available() || config_->restore == on) return;
  AssistantDndConfig next = *config_;
  next.restore = on;
  save(next);
}

void AssistantDndSectionState::choose(const QString& modeWire) {
  if (!available()) return;
  AssistantDndConfig next = *config_;
  next.mode = parseAssistantMode(modeWire);
  // An unknown name does not survive the round trip through the parser, so it is refused here and
  // not saved as some other mode.
  if (assistantModeWire(next.mode) != modeWire || next == *config_) return;
  save(next);
}

void AssistantDndSectionState::save(AssistantDndConfig next) {
  const AssistantDndConfig previous = *config_;
  config_ = next;
  emit changed();
  // The memo is dropped only on the step from on to off; a new mode picked while the mirror is off
  // leaves it alone.
  platform::detach(store(next, previous, previous.enabled && !next.enabled),
                   QStringLiteral("[assistant] do-not-disturb settings"));
}

QCoro::Task<void> AssistantDndSectionState::store(AssistantDndConfig next, AssistantDndConfig previous,
                                                  bool forgetMemo) {
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<DeviceDndBridge> bridge = bridge_;
  // The lambda uses only this frame's locals, so the write can finish after the view is gone.
  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<bool> {
        auto saving = saveAssistantDndConfig(*bridge, next);
        co_await std::move(saving);
        // Turned off, the mirror forgets what it changed: nothing is restored later.
        if (forgetMemo) {
          auto forgetting = saveAssistantDndMemo(*bridge, std::nullopt);
          co_await std::move(forgetting);
        }
        co_return true;
      },
      false, "assistant", "the do-not-disturb settings were not saved");
  const bool saved = co_await std::move(attempt);
  // The old choice returns only if nothing newer was picked. If saving business fails after the
  // user has moved on to screen, config_ differs from next and screen stays.
  if (!*alive || saved || config_ != next) co_return;
  config_ = previous;
  emit changed();
}

}  // namespace tarn::ai
