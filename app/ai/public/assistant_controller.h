#pragma once
// AssistantController: the one holder of the call assistant's state for the active account
// (settings, today's figures, when the state was built). It loads while a user session lasts
// (a device-only sign-in or a server without the assistant's routes gives none), and every
// change goes through mutate: the change gets the current settings, is run once more with fresh
// settings after a 412, stores the new state and answers none or an error key ("error_failed",
// "error_not_allowed", "error_mode_not_allowed", "error_locked", "error_ai_off"); nothing is
// thrown to the screens. Each change and reload carries a generation, so the reply of an older
// one never replaces the state that a newer one stored.
// Threading: event loop only.

#include "app/ai/public/assistant_records.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::ai {

class AssistantRepository;  // the REST group (assistant_api.h), which the controller holds

using ErrorKey = std::optional<QString>;

class AssistantController final : public platform::AsyncNotifier<std::optional<AssistantState>> {
 public:
  // From the settings to change to the settings the server answers.
  using Change = std::function<QCoro::Task<AssistantSettings>(std::shared_ptr<AssistantRepository>, AssistantSettings)>;

  QCoro::Task<std::optional<AssistantState>> build(platform::Ref& ref) override;

  QCoro::Task<ErrorKey> mutate(Change change);
  QCoro::Task<ErrorKey> update(std::function<AssistantSettingsUpdate(const AssistantSettings&)> builder);
  QCoro::Task<ErrorKey> setEnabled(bool on);
  QCoro::Task<ErrorKey> pause(AssistantPause choice);
  QCoro::Task<ErrorKey> resume();
  QCoro::Task<ErrorKey> setMode(AssistantMode mode);
  // The setup wizard's end: the mode's template, then the assistant on with the voice.
  QCoro::Task<ErrorKey> finishSetup(AssistantMode mode, QString voice);
  // Fetches the settings again and stores them; failures are ignored.
  QCoro::Task<void> reload();

  // The loaded state, none while loading, in error or without an assistant.
  std::optional<AssistantState> loaded() const;
  bool isLocked() const;
  int utcOffsetMinutes() const;
  const std::optional<LastScreening>& lastScreening() const { return last_; }

 private:
  QCoro::Task<void> storeResult(AssistantState previous, AssistantSettings settings, quint64 generation);

  std::shared_ptr<AssistantRepository> repo_;
  platform::Clock* clock_ = &platform::systemClock();
  quint64 generation_ = 0;  // the last change or reload started
  quint64 stored_ = 0;      // the generation of the state shown
  std::optional<LastScreening> last_;
};

extern const platform::AsyncNotifierProvider<AssistantController> assistantControllerProvider;

// The offset of the local time from UTC in whole minutes.
int utcOffsetMinutes(const QDateTime& localNow);

// The error key of a failed change, by the server code of the failure.
QString assistantErrorKey(std::exception_ptr failure);

// The locked-aware change of the assistant's mode that the assistant page's mode tiles, the
// focus mirror and the host's intents use: "error_locked" when an administrator locked the
// settings and the mode is another one; else the mode's template or the settings with the new
// mode, as setMode does.
inline QCoro::Task<ErrorKey> applyAssistantDndMode(AssistantController& controller, AssistantMode mode) {
  return controller.setMode(mode);
}

// The tray's switch: on or off by the opposite of the settings, while the assistant is available.
QCoro::Task<void> toggleAssistantFromTray(AssistantController& controller);
// The tray's pause entry: resumes a paused assistant, else pauses it for one hour.
QCoro::Task<void> pauseOrResumeAssistantFromTray(AssistantController& controller);

}  // namespace tarn::ai
