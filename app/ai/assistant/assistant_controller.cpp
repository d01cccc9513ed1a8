/*
 * Holds the assistant's settings and figures as one state and sends the user's changes to the
 * server. The public changes go through mutate(), which runs a change on the loaded settings,
 * repeats it once on a version conflict and hands the answer to storeResult(); reload() joins at
 * that last step. Requests may overlap, so build(), mutate() and reload() each take a number from
 * generation_, and stored_ keeps the number of the state last stored, so that an older reply
 * cannot replace a newer one. build() must have run first, since it sets the clock and the
 * repository.
 */
#include "app/ai/public/assistant_controller.h"
#include "app/ai/assistant/assistant_api.h"

#include "app/core/accounts/auth_state_provider.h"
#include "app/core/http/api_failure.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

namespace tarn::ai {
namespace {

bool isStatus(const std::exception_ptr& failure, int status) { return platform::httpStatusOf(failure) == status; }

bool isMissing(const std::exception_ptr& failure) {
  const auto* e = platform::errorAs<platform::HttpException>(failure);
  return e && core::isMissingRoute(*e);
}

}  // namespace

// offsetFromUtc() counts seconds, positive east of UTC: 19800 gives 330 and -12600 gives -210.
int utcOffsetMinutes(const QDateTime& localNow) { return localNow.offsetFromUtc() / 60; }

// Maps a failure to a text key. A failure without a server code equals none of the names and ends
// in the general key, as an unknown code does.
QString assistantErrorKey(std::exception_ptr failure) {
  const std::optional<QString> code = serverErrorCode(failure);
  if (code == QStringLiteral("VELK-SCREEN-NOT-ALLOWED")) return QStringLiteral("error_not_allowed");
  if (code == QStringLiteral("VELK-SCREEN-MODE-NOT-ALLOWED")) return QStringLiteral("error_mode_not_allowed");
  if (code == QStringLiteral("VELK-SCREEN-LOCKED")) return QStringLiteral("error_locked");
  if (code == QStringLiteral("VELK-SCREEN-AI-OFF")) return QStringLiteral("error_ai_off");
  return QStringLiteral("error_failed");
}

// An empty result means there is no assistant to show: no user session, no repository, or a server
// without this route. Other failures of the settings request are rethrown, while a failure of the
// figures only leaves them out.
QCoro::Task<std::optional<AssistantState>> AssistantController::build(platform::Ref& ref) {
  const bool user = ref.watch(platform::select(auth::authStateProvider, auth::hasUserSession));
  clock_ = ref.read(core::clockProvider);
  // Raising both numbers invalidates requests still under way. A change numbered 4 that returns
  // after a rebuild to 5 finds 4 < stored_ and is dropped.
  ++generation_;
  stored_ = generation_;
  if (!user) {
    repo_ = nullptr;
    co_return std::nullopt;
  }
  repo_ = ref.watch(assistantRepositoryProvider);
  if (!repo_) co_return std::nullopt;
  // Local copies, because another build may replace the members while this one is suspended.
  std::shared_ptr<AssistantRepository> repo = repo_;
  platform::Clock* clock = clock_;
  auto attempt = platform::outcomeOf([&] { return repo->settings(); });
  const platform::Outcome<AssistantSettings> settings = co_await std::move(attempt);
  if (!settings) {
    if (isMissing(settings.failure())) co_return std::nullopt;
    std::rethrow_exception(settings.failure());
  }
  auto attempt2 = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<AssistantStatus>> {
        QCoro::Task<AssistantStatus> figures = repo->stats(ai::utcOffsetMinutes(clock->now()));
        co_return co_await std::move(figures);
      },
      std::optional<AssistantStatus>(), "ai.assistant", "the assistant shows without its figures");
  const std::optional<AssistantStatus> status = co_await std::move(attempt2);
  co_return AssistantState{settings.value(), status, clock->now()};
}

// Empty while loading, after an error and when build() found no assistant, so callers need a
// single test before using the settings.
std::optional<AssistantState> AssistantController::loaded() const {
  const auto s = state();
  if (!s.isData() || !s.hasValue()) return std::nullopt;
  return s.value();
}

// False also when nothing is loaded; mutate() refuses the change itself in that case.
bool AssistantController::isLocked() const {
  const std::optional<AssistantState> s = loaded();
  return s && s->settings.effective.lockedByAdmin;
}

int AssistantController::utcOffsetMinutes() const { return ai::utcOffsetMinutes(clock_->now()); }

// Returns no key on success and an error key otherwise. The change may run twice, so it must build
// its request from the settings it is given and not from ones captured earlier.
QCoro::Task<ErrorKey> AssistantController::mutate(Change change) {
  const std::optional<AssistantState> current = loaded();
  if (!current || !repo_) co_return QStringLiteral("error_failed");
  // Numbered at the start, so the order in which changes were made decides which state wins, not
  // the order of the replies.
  const quint64 generation = ++generation_;
  const platform::AliveGuard alive = this->alive();
  std::shared_ptr<AssistantRepository> repo = repo_;
  auto attempt = platform::outcomeOf([&] { return change(repo, current->settings); });
  platform::Outcome<AssistantSettings> result = co_await std::move(attempt);
  // Status 412 means the version sent is no longer the server's. If version 7 was sent and the
  // server holds 8, the settings are fetched and the change runs again on 8. A second 412 is
  // reported like any other failure.
  if (!result && isStatus(result.failure(), 412)) {
    // Changed elsewhere meanwhile: the change is made once more on the server's settings.
    auto attempt2 = platform::outcomeOf([&]() -> QCoro::Task<AssistantSettings> {
      QCoro::Task<AssistantSettings> fetching = repo->settings();
      const AssistantSettings fresh = co_await std::move(fetching);
      QCoro::Task<AssistantSettings> second = change(repo, fresh);
      co_return co_await std::move(second);
    });
    result = co_await std::move(attempt2);
  }
  if (!result) co_return assistantErrorKey(result.failure());
  // The server has accepted the change, so a controller that is gone by now still reports success;
  // only the storing is skipped.
  if (!alive) co_return std::nullopt;
  QCoro::Task<void> storing = storeResult(*current, result.value(), generation);
  co_await std::move(storing);
  co_return std::nullopt;
}

// Fetches new figures for the changed settings, then stores both as one state. The tests come
// after the await, because the controller can go, the repository can be replaced or a newer change
// can be stored during it.
QCoro::Task<void> AssistantController::storeResult(AssistantState previous, AssistantSettings settings,
                                                   quint64 generation) {
  const platform::AliveGuard alive = this->alive();
  std::shared_ptr<AssistantRepository> repo = repo_;
  std::optional<AssistantStatus> status = previous.status;
  // If the figures cannot be fetched, the previous ones stay, so a settings change that succeeded
  // is still stored.
  auto attempt3 = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<AssistantStatus>> {
        QCoro::Task<AssistantStatus> figures = repo->stats(utcOffsetMinutes());
        co_return co_await std::move(figures);
      },
      status, "ai.assistant", "the assistant keeps its earlier figures");
  status = co_await std::move(attempt3);
  // A newer change already stored its state: this older reply is dropped.
  if (!alive || repo != repo_ || generation < stored_) co_return;
  // With changes 5 and 6 under way, if 6 is stored first then 5 finds 5 < 6 and is dropped; if 5
  // comes first, 6 replaces it.
  stored_ = generation;
  setData(AssistantState{std::move(settings), std::move(status), clock_->now()});
}

// The builder runs inside the change, so on a repeat it sees the fresh settings and their version.
QCoro::Task<ErrorKey> AssistantController::update(
    std::function<AssistantSettingsUpdate(const AssistantSettings&)> builder) {
  return mutate([builder](std::shared_ptr<AssistantRepository> repo, AssistantSettings s) {
    return repo->putSettings(s.version, builder(s));
  });
}

// An administrator's lock stops switching off, not switching on.
QCoro::Task<ErrorKey> AssistantController::setEnabled(bool on) {
  // This function is no coroutine and must return a finished-error task. The lambda captures
  // nothing, so the task does not depend on the closure, which is destroyed with this statement.
  if (!on && isLocked()) return []() -> QCoro::Task<ErrorKey> { co_return QStringLiteral("error_locked"); }();
  return mutate([on](std::shared_ptr<AssistantRepository> repo, AssistantSettings s) {
    AssistantSettings::Edits edits;
    edits.enabled = on;
    return repo->putSettings(s.version, s.toUpdate(edits));
  });
}

QCoro::Task<ErrorKey> AssistantController::pause(AssistantPause choice) {
  if (isLocked()) return []() -> QCoro::Task<ErrorKey> { co_return QStringLiteral("error_locked"); }();
  platform::Clock* clock = clock_;
  // The offset is worked out when the change runs, so a repeat uses the offset valid at that time.
  return mutate([choice, clock](std::shared_ptr<AssistantRepository> repo, AssistantSettings) {
    return repo->pause(choice, ai::utcOffsetMinutes(clock->now()));
  });
}

QCoro::Task<ErrorKey> AssistantController::resume() {
  return mutate([](std::shared_ptr<AssistantRepository> repo, AssistantSettings) { return repo->resume(); });
}

// Under a lock, choosing the mode already in force still goes through; only a different one is
// refused.
QCoro::Task<ErrorKey> AssistantController::setMode(AssistantMode mode) {
  const std::optional<AssistantState> s = loaded();
  if (isLocked() && s && mode != parseAssistantMode(s->settings.mode))
    return []() -> QCoro::Task<ErrorKey> { co_return QStringLiteral("error_locked"); }();
  return mutate([mode](std::shared_ptr<AssistantRepository> repo, AssistantSettings s) {
    // Decided on the settings passed in, so a repeat on fresh settings may take the other way.
    if (s.usesTemplateForMode()) return repo->applyTemplate(assistantModeTemplate(mode));
    AssistantSettings::Edits edits;
    edits.mode = assistantModeWire(mode);
    return repo->putSettings(s.version, s.toUpdate(edits));
  });
}

namespace {
// Two requests in a fixed order: the template first, then the switch and the voice on top of it. A
// failure of the second leaves the template applied on the server. The parameters are values
// because the coroutine uses them after it has been suspended.
QCoro::Task<AssistantSettings> setUp(std::shared_ptr<AssistantRepository> repo, AssistantMode mode, QString voice) {
  QCoro::Task<AssistantSettings> applying = repo->applyTemplate(assistantModeTemplate(mode));
  const AssistantSettings applied = co_await std::move(applying);
  AssistantSettings::Edits edits;
  edits.enabled = true;
  if (!voice.isEmpty()) edits.voice = voice;  // none chosen: the template's voice
  // Version and contents come from the template's answer, because the settings held before it may
  // be out of date by now.
  QCoro::Task<AssistantSettings> putting = repo->putSettings(applied.version, applied.toUpdate(edits));
  co_return co_await std::move(putting);
}
}  // namespace

QCoro::Task<ErrorKey> AssistantController::finishSetup(AssistantMode mode, QString voice) {
  return mutate([mode, voice](std::shared_ptr<AssistantRepository> repo, AssistantSettings) {
    // Mode and voice are copied into the coroutine's own frame, so the task does not rely on this
    // lambda's captures.
    return setUp(std::move(repo), mode, voice);
  });
}

// Does nothing without a loaded state. A failed request is logged and the shown state stays, so a
// caller that reads loaded() afterwards may still get the earlier settings.
QCoro::Task<void> AssistantController::reload() {
  const std::optional<AssistantState> current = loaded();
  if (!current || !repo_) co_return;
  const quint64 generation = ++generation_;
  std::shared_ptr<AssistantRepository> repo = repo_;
  const platform::AliveGuard alive = this->alive();
  auto attempt = platform::outcomeOf([&] { return repo->settings(); });
  platform::Outcome<AssistantSettings> settings = co_await std::move(attempt);
  if (!settings) {
    platform::noteHandledFailure("ai.assistant", "the assistant's settings were not reloaded; the shown ones stay",
                                 settings.failure());
    co_return;
  }
  if (!alive) co_return;
  QCoro::Task<void> storing = storeResult(*current, std::move(settings).value(), generation);
  co_await std::move(storing);
}

const platform::AsyncNotifierProvider<AssistantController> assistantControllerProvider(
    QStringLiteral("assistantControllerProvider"));

// Switches to the opposite of the state held at the click. The error key is not passed on.
QCoro::Task<void> toggleAssistantFromTray(AssistantController& controller) {
  const std::optional<AssistantState> s = currentDeskAssist(controller.loaded());
  if (!s) co_return;
  QCoro::Task<ErrorKey> switching = controller.setEnabled(!s->settings.enabled);
  co_await std::move(switching);
}

// Only the paused look resumes; every other look asks for a pause of one hour.
QCoro::Task<void> pauseOrResumeAssistantFromTray(AssistantController& controller) {
  const std::optional<AssistantState> s = currentDeskAssist(controller.loaded());
  if (!s) co_return;
  if (assistantLook(*s) == AssistantLook::paused) {
    QCoro::Task<ErrorKey> resuming = controller.resume();
    co_await std::move(resuming);
  } else {
    QCoro::Task<ErrorKey> pausing = controller.pause(AssistantPause::oneHour);
    co_await std::move(pausing);
  }
}

}  // namespace tarn::ai
