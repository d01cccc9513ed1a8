#pragma once
// The tray's assistant parts. While the assistant is available to the signed-in user, its
// submenu "assist.menu" in the tray menu's assistant group (the desktop shell sends the whole
// menu to the host's tray): the switch "assist.toggle" (checked while on) and, while on,
// "assist.pause", which pauses for an hour or resumes while paused. While the desk assistant
// talks to a caller (a screening that has not ended), a talking section in the call group (the
// shell shows it only while no phone call is there): the caller, then "assist.take",
// "assist.voicemail" and "assist.block", sent as the toast sends them and greyed out while a
// command is in flight. A chosen key comes back to the part; other keys do nothing.
// Threading: event loop only.

#include "app/ai/public/assistant_records.h"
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

// The catalogue's text of a key with its named arguments.
using TrayText = std::function<QString(const QString& key, const QVariantMap& args)>;
// The submenu for a state (empty without one, or while the assistant is unavailable).
QVariantList assistantTrayMenu(const std::optional<AssistantState>& state, const TrayText& text);
// The talking section (empty without a call, or once it ended).
QVariantList assistantTalkingSection(const DeskAssistState& desk, const TrayText& text);

class AssistantTray : public QObject {
 public:
  explicit AssistantTray(platform::ProviderContainer& container);
  ~AssistantTray() override;
  QCoro::Task<void> choose(QString key);

 private:
  void push();
  platform::ProviderContainer& container_;
  std::unique_ptr<platform::TrayMenuPart> menu_;
  std::unique_ptr<platform::TrayMenuPart> talking_;
  platform::Subscription sub_;
  platform::Subscription deskSub_;
};

extern const platform::Provider<std::shared_ptr<AssistantTray>> assistantTrayProvider;

}  // namespace tarn::ai
