#include "app/ai/assistant/assistant_tray.h"

#include "app/ai/public/assistant_controller.h"
#include "app/ai/screening/desk_assist.h"
#include "app/platform/async/detach.h"
#include "app/platform/channels/tray_menu_part.h"
#include "app/registry/shell_services.h"

namespace tarn::ai {
namespace {

QVariantMap trayItem(const QString& key, const QString& label, std::optional<bool> checked = std::nullopt) {
  QVariantMap item{{QStringLiteral("type"), QStringLiteral("normal")},
                   {QStringLiteral("key"), key},
                   {QStringLiteral("label"), label}};
  if (checked) item.insert(QStringLiteral("checked"), *checked);
  return item;
}

QString shellText(const QString& key) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key) : key;
}

}  // namespace

QVariantList assistantTrayMenu(const std::optional<AssistantState>& state, const TrayText& text,
                               const DeskAssistState* desk) {
  const std::optional<AssistantState> s = currentDeskAssist(state);
  if (!s) return {};
  const bool paused = assistantLook(*s) == AssistantLook::paused;
  QVariantList items{
      trayItem(QStringLiteral("assistant.toggle"), text(QStringLiteral("app.assistant.tray_on")), s->settings.enabled)};
  if (s->settings.enabled)
    items.append(trayItem(
        QStringLiteral("assistant.pause"),
        text(paused ? QStringLiteral("app.assistant.resume") : QStringLiteral("app.assistant.pause_one_hour"))));
  if (desk && desk->call && !desk->call->ended) {
    const DeskAssistCall& call = *desk->call;
    const QString who = !call.callerName.isEmpty() ? call.callerName
                        : !call.peer.isEmpty()     ? call.peer
                                                   : text(QStringLiteral("app.deskassist.unknown_caller"));
    items.append(
        QVariantMap{{QStringLiteral("type"), QStringLiteral("separator")}, {QStringLiteral("disabled"), true}});
    QVariantMap title = trayItem(QStringLiteral("assistant.desk.caller"), who);
    title.insert(QStringLiteral("disabled"), true);
    items.append(title);
    // One command at a time, as on the toast.
    for (const auto& [key, label] :
         {std::pair{QStringLiteral("assistant.desk.take"), QStringLiteral("app.deskassist.answer")},
          std::pair{QStringLiteral("assistant.desk.voicemail"), QStringLiteral("app.deskassist.voicemail")},
          std::pair{QStringLiteral("assistant.desk.block"), QStringLiteral("app.deskassist.block")}}) {
      QVariantMap item = trayItem(key, text(label));
      if (desk->busy) item.insert(QStringLiteral("disabled"), true);
      items.append(item);
    }
  }
  return {QVariantMap{{QStringLiteral("type"), QStringLiteral("submenu")},
                      {QStringLiteral("key"), QStringLiteral("assistant.menu")},
                      {QStringLiteral("label"), text(QStringLiteral("app.assistant.tray_menu"))},
                      {QStringLiteral("items"), items}}};
}

AssistantTray::AssistantTray(platform::ProviderContainer& container)
    : container_(container),
      menu_(std::make_unique<platform::TrayMenuPart>(
          container.read(platform::trayMenuBoardProvider), QStringLiteral("assistant"),
          platform::TrayPlace{platform::TrayGroup::assistant, 0},
          [this](const QString& key) { platform::detach(choose(key), QStringLiteral("[desktop] tray assistant")); })) {
  sub_ = container_.listen(assistantControllerProvider,
                           [this](const platform::AsyncValue<std::optional<AssistantState>>&) { push(); },
                           {.fireImmediately = true});
  deskSub_ = container_.listen(deskAssistProvider, [this](const DeskAssistState&) { push(); });
}

AssistantTray::~AssistantTray() = default;

void AssistantTray::push() {
  const DeskAssistState desk = container_.readNotifier(deskAssistProvider).state();
  menu_->show(assistantTrayMenu(container_.readNotifier(assistantControllerProvider).loaded(), shellText, &desk));
}

QCoro::Task<void> AssistantTray::choose(QString key) {
  AssistantController& c = container_.readNotifier(assistantControllerProvider);
  if (key == u"assistant.toggle") {
    QCoro::Task<void> toggling = toggleAssistantFromTray(c);
    co_await std::move(toggling);
  } else if (key == u"assistant.pause") {
    QCoro::Task<void> pausing = pauseOrResumeAssistantFromTray(c);
    co_await std::move(pausing);
  } else if (key == u"assistant.desk.take" || key == u"assistant.desk.voicemail" || key == u"assistant.desk.block") {
    DeskAssistController& desk = container_.readNotifier(deskAssistProvider);
    QCoro::Task<bool> sending = key == u"assistant.desk.take"        ? desk.take()
                                : key == u"assistant.desk.voicemail" ? desk.reject(QStringLiteral("voicemail"))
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
