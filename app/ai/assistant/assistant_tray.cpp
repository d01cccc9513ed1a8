/*
 * Builds two tray menu sections as plain variant maps and keeps them in step with two providers.
 * The two free functions turn a state into rows without touching the tray. A change in either
 * provider runs push(), which reads both states afresh and shows both sections again. A click
 * travels the other way: the row's key reaches choose(), which sends the matching command.
 */
#include "app/ai/assistant/assistant_tray.h"

#include "app/ai/public/assistant_controller.h"
#include "app/ai/public/desk_assist.h"
#include "app/platform/async/detach.h"
#include "app/platform/channels/tray_menu_part.h"
#include "app/registry/shell_services.h"

namespace tarn::ai {
namespace {

// An absent "checked" and a false one differ: without a value the key is left out of the map,
// while false is written, so a switch that is off still carries its check state.
QVariantMap trayItem(const QString& key, const QString& label, std::optional<bool> checked = std::nullopt) {
  QVariantMap item{{QStringLiteral("type"), QStringLiteral("normal")},
                   {QStringLiteral("key"), key},
                   {QStringLiteral("label"), label}};
  if (checked) item.insert(QStringLiteral("checked"), *checked);
  return item;
}

// Without shell services the key itself becomes the label, so a row still has some text.
QString shellText(const QString& key, const QVariantMap& args) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key, 0, args) : key;
}

}  // namespace

// The passed state goes through currentDeskAssist first, and everything below uses its result. An
// empty result gives an empty list, not a submenu without rows.
QVariantList assistantTrayMenu(const std::optional<AssistantState>& state, const TrayText& text) {
  const std::optional<AssistantState> s = currentDeskAssist(state);
  if (!s) return {};
  const bool paused = assistantLook(*s) == AssistantLook::paused;
  QVariantList items{trayItem(QStringLiteral("assist.toggle"), text(QStringLiteral("app.desktop.tray.assist_on"), {}),
                              s->settings.enabled)};
  // The pause row exists only while the switch is on. Its key stays "assist.pause" in both cases
  // and only the label changes, so choose() leaves the decision between pausing and resuming to
  // the controller's current state.
  if (s->settings.enabled)
    items.append(trayItem(
        QStringLiteral("assist.pause"),
        text(paused ? QStringLiteral("app.deskassist.tray_resume") : QStringLiteral("app.deskassist.tray_pause"), {})));
  return {QVariantMap{{QStringLiteral("type"), QStringLiteral("submenu")},
                      {QStringLiteral("key"), QStringLiteral("assist.menu")},
                      {QStringLiteral("label"), text(QStringLiteral("app.deskassist.tray_toggle"), {})},
                      {QStringLiteral("items"), items}}};
}

// The caller's label falls back from name to peer to a catalogue text. With an empty callerName
// and peer "204", the status row is built with who = "204"; with both empty it uses the
// unknown-caller text.
QVariantList assistantTalkingSection(const DeskAssistState& desk, const TrayText& text) {
  if (!desk.call || desk.call->ended) return {};
  const DeskAssistCall& call = *desk.call;
  const QString who = !call.callerName.isEmpty() ? call.callerName
                      : !call.peer.isEmpty()     ? call.peer
                                                 : text(QStringLiteral("app.deskassist.unknown_caller"), {});
  QVariantMap status = trayItem(QStringLiteral("assist.status"),
                                text(QStringLiteral("app.deskassist.tray_talking"), {{QStringLiteral("who"), who}}));
  // This row only informs: it is disabled, and choose() has no branch for its key.
  status.insert(QStringLiteral("disabled"), true);
  QVariantList items{status};
  // One command at a time, as on the toast.
  for (const auto& [key, label] :
       {std::pair{QStringLiteral("assist.take"), QStringLiteral("app.deskassist.answer")},
        std::pair{QStringLiteral("assist.voicemail"), QStringLiteral("app.deskassist.voicemail")},
        std::pair{QStringLiteral("assist.block"), QStringLiteral("app.deskassist.block")}}) {
    QVariantMap item = trayItem(key, text(label, {}));
    if (desk.busy) item.insert(QStringLiteral("disabled"), true);
    items.append(item);
  }
  return items;
}

// Both sections feed the same choose(), which works because their keys do not overlap. The
// callbacks are plain functions, so the returned task is handed to detach instead of being
// awaited.
AssistantTray::AssistantTray(platform::ProviderContainer& container)
    : container_(container),
      menu_(std::make_unique<platform::TrayMenuPart>(
          container.read(platform::trayMenuBoardProvider), QStringLiteral("assistant"),
          platform::TrayPlace{platform::TrayGroup::assistant, 0},
          [this](const QString& key) { platform::detach(choose(key), QStringLiteral("[desktop] tray assistant")); })),
      talking_(std::make_unique<platform::TrayMenuPart>(
          container.read(platform::trayMenuBoardProvider), QStringLiteral("assistant.talking"),
          platform::TrayPlace{platform::TrayGroup::call, 0},
          [this](const QString& key) { platform::detach(choose(key), QStringLiteral("[desktop] tray assistant")); })) {
  // This comes after both sections are built because fireImmediately asks for a first call at
  // once, and push() uses menu_ and talking_.
  sub_ = container_.listen(assistantControllerProvider,
                           [this](const platform::AsyncValue<std::optional<AssistantState>>&) { push(); },
                           {.fireImmediately = true});
  // No immediate call is needed here: the first push() from the subscription above already draws
  // the talking section too.
  deskSub_ = container_.listen(deskAssistProvider, [this](const DeskAssistState&) { push(); });
}

// Defined here because the header only forward-declares TrayMenuPart, and unique_ptr needs the
// full type to delete it. Members are destroyed in reverse order, so the subscriptions go before
// the sections that push() draws into.
AssistantTray::~AssistantTray() = default;

// The listeners ignore their payload and this reads both notifiers, so one call is enough
// whichever side changed.
void AssistantTray::push() {
  menu_->show(assistantTrayMenu(container_.readNotifier(assistantControllerProvider).loaded(), shellText));
  talking_->show(assistantTalkingSection(container_.readNotifier(deskAssistProvider).state(), shellText));
}

// The key is taken by value because the coroutine can outlive the string the callback was given.
// An unknown key matches no branch and ends the task.
QCoro::Task<void> AssistantTray::choose(QString key) {
  AssistantController& c = container_.readNotifier(assistantControllerProvider);
  if (key == u"assist.toggle") {
    QCoro::Task<void> toggling = toggleAssistantFromTray(c);
    co_await std::move(toggling);
  } else if (key == u"assist.pause") {
    QCoro::Task<void> pausing = pauseOrResumeAssistantFromTray(c);
    co_await std::move(pausing);
  } else if (key == u"assist.take" || key == u"assist.voicemail" || key == u"assist.block") {
    DeskAssistController& desk = container_.readNotifier(deskAssistProvider);
    // The conditional evaluates just one arm, so one click starts one command. Voicemail and block
    // are the same reject call with a different word.
    QCoro::Task<bool> sending = key == u"assist.take"        ? desk.take()
                                : key == u"assist.voicemail" ? desk.reject(QStringLiteral("voicemail"))
                                                             : desk.reject(QStringLiteral("block"));
    (void)co_await std::move(sending);
  }
}

const platform::Provider<std::shared_ptr<AssistantTray>> assistantTrayProvider(QStringLiteral("assistantTrayProvider"),
                                                                               [](platform::Ref& ref) {
                                                                                 return std::make_shared<AssistantTray>(
                                                                                     ref.container());
                                                                               });

}  // namespace tarn::ai
