// The copilot in the app: its chat page, the launcher in the shell's top strip and the settings
// entry (both only while the server offers the copilot to this user), and the English texts.
#include "app/ai/public/copilot_controller.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"
#include "app/registry/root_overlays.h"

TARN_FEATURE(copilot) {
  using namespace tarn;
  r.addRoute({QStringLiteral("/copilot"), QStringLiteral("qrc:/Tarn/Ai/CopilotChatPage.qml"), false});
  shell::addShellLauncher(QStringLiteral("qrc:/Tarn/Ai/CopilotLauncher.qml"));
  r.addSetting({QStringLiteral("open-copilot"), QStringLiteral("app.copilot.title"), QStringLiteral("/copilot"), 36,
                [](platform::ProviderContainer& c) {
                  const platform::AsyncValue<bool> v = c.read(ai::copilotAvailabilityProvider);
                  return v.hasValue() && v.value();
                }});
  r.addTexts(
      QStringLiteral("en"),
      {
          {QStringLiteral("app.copilot.open"), QStringLiteral("Open the copilot")},
          {QStringLiteral("app.copilot.title"), QStringLiteral("Copilot")},
          {QStringLiteral("app.copilot.empty"),
           QStringLiteral("Ask about your phone system: users, queues, routing, settings.")},
          {QStringLiteral("app.copilot.placeholder"), QStringLiteral("Ask the copilot")},
          {QStringLiteral("app.copilot.send"), QStringLiteral("Send")},
          {QStringLiteral("app.copilot.ai_off"), QStringLiteral("The copilot's AI is switched off on the server.")},
          {QStringLiteral("app.copilot.error"), QStringLiteral("The copilot could not answer. Try again.")},
          {QStringLiteral("app.copilot.proposal_title"), QStringLiteral("Proposed changes: {count}")},
          {QStringLiteral("app.copilot.open_console"), QStringLiteral("Review in the web console")},
          {QStringLiteral("app.copilot.console_not_opened"), QStringLiteral("The web console could not be opened.")},
          {QStringLiteral("app.copilot.typing"), QStringLiteral("The copilot is writing")},
          {QStringLiteral("app.copilot.you"), QStringLiteral("You")},
      });
}
