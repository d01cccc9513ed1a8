#pragma once
// The in-call assistant: while on, it watches the call's live captions and asks the on-device
// model for up to three short notes (what the other side wants, figures they gave, what the
// user promised). A request runs when it is turned on (if any final line exists), then only
// after 4 new final lines and 20 s since the last one; one at a time. An answer or failure that
// comes while off or disposed changes nothing; a failure keeps the notes and sets errorKey.
// Threading: event loop only.

#include "app/ai/ondevice/on_device_ai.h"

#include <QtCore/QDateTime>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace tarn::platform {
class Clock;
}
namespace tarn::call::captions {
class LiveCaptions;
struct CaptionsOptions;
}  // namespace tarn::call::captions

namespace tarn::ai {

inline constexpr int kInCallNewLines = 4;
inline constexpr qint64 kInCallGapMs = 20'000;

struct InCallAssistantState {
  bool on = false;
  bool busy = false;
  QStringList suggestions;
  QString errorKey;  // empty: none
  bool operator==(const InCallAssistantState&) const = default;
};

// Whether on-device AI may run now for one language.
struct OnDeviceAiAvailability {
  OnDeviceAiCapabilities capabilities;
  bool settingOn = false;
  bool policyAllows = false;
  bool preferServer = false;
  bool canSummarize() const { return settingOn && policyAllows && capabilities.summaries; }
  bool canSuggestReplies() const { return settingOn && policyAllows && capabilities.replies; }
  bool canTranslate() const { return settingOn && policyAllows && capabilities.translate; }
  bool showsSetting() const {
    return policyAllows && (capabilities.status != OnDeviceAiStatus::unavailable || capabilities.translate);
  }
  bool operator==(const OnDeviceAiAvailability&) const = default;
};

// `options`: the server's caption options as loaded, none while they load or failed to. Until
// they are known on-device AI is not allowed (a server that forbids it must not be overridden
// by a failed load), and in private mode the server's AI is never preferred.
OnDeviceAiAvailability onDeviceAiAvailability(const OnDeviceAiCapabilities& capabilities,
                                              const std::optional<call::captions::CaptionsOptions>& options,
                                              bool settingOn);

class InCallAssistant final : public QObject {
  Q_OBJECT
 public:
  InCallAssistant(call::captions::LiveCaptions* captions, std::shared_ptr<OnDeviceAiBridge> bridge, QString tag,
                  QString youLabel, QString themLabel, const platform::Clock& clock, QObject* parent = nullptr);
  ~InCallAssistant() override;

  const InCallAssistantState& state() const { return state_; }
  void toggle();
  void update(bool force = false);
  void dispose();

 signals:
  void changed();

 private:
  QCoro::Task<void> ask(QString text, int generation);
  void setState(InCallAssistantState next);

  QPointer<call::captions::LiveCaptions> captions_;
  std::shared_ptr<OnDeviceAiBridge> bridge_;
  QString tag_, you_, them_;
  const platform::Clock& clock_;
  InCallAssistantState state_;
  QMetaObject::Connection listening_;
  int lastCount_ = 0;
  std::optional<qint64> lastRunAt_;  // monotonic ms
  int generation_ = 0;               // raised when turned off: a late answer is dropped
  bool disposed_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::ai
