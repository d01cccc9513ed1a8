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
}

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
