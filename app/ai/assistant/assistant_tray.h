#pragma once
// The tray's assistant part: while the assistant is available to the signed-in user, an
// "Assistant" submenu in the tray menu's assistant group (the desktop shell sends the whole menu
// to the host's tray): the switch (checked while on) and pause for an hour, or resume while
// paused. A chosen key comes back to the part: "assistant.toggle", "assistant.pause" (pauses or
// resumes, by the look). While the desk assistant follows a screening that has not ended, the
// submenu also names the caller and offers the desk actions: "assistant.desk.take",
// "assistant.desk.voicemail" and "assistant.desk.block", sent as the toast sends them; other keys
// do nothing.
// Threading: event loop only.

#include "app/ai/assistant/assistant_records.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
class TrayMenuPart;
}  // namespace tarn::platform

namespace tarn::ai {

struct DeskAssistState;

using TrayText = std::function<QString(const QString& key)>;
// The part for a state (empty without one, or while the assistant is unavailable), with the
// desk actions of the desk assistant's screening when there is one to act on.
QVariantList assistantTrayMenu(const std::optional<AssistantState>& state, const TrayText& text,
                               const DeskAssistState* desk = nullptr);

class AssistantTray : public QObject {
 public:
  explicit AssistantTray(platform::ProviderContainer& container);
  ~AssistantTray() override;
  QCoro::Task<void> choose(QString key);

 private:
  void push();
  platform::ProviderContainer& container_;
  std::unique_ptr<platform::TrayMenuPart> menu_;
  platform::Subscription sub_;
  platform::Subscription deskSub_;
};

extern const platform::Provider<std::shared_ptr<AssistantTray>> assistantTrayProvider;

}  // namespace tarn::ai
