// The copilot in the app: its chat page, the launcher in the shell's top strip and the settings
// entry (both only while the server offers the copilot to this user), and the English texts.
#include "app/ai/public/copilot_controller.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"
#include "app/registry/root_overlays.h"

// Registers what the copilot adds to the app. The chat route, the shell launcher and the admin
// sheet are added without a condition; availability governs the ways in, through
// CopilotLauncherState for the launcher and the predicate below for the settings row. Both go by
// copilotAvailabilityProvider, so a change to that provider moves them together. A failed check or
// a missing user session yields false there and takes both entries away.
TARN_FEATURE(copilot) {
  using namespace tarn;
  // The path must stay equal to the one the settings row below opens; changing only one of them
  // would leave the row pointing at a route that is not registered here.
  r.addRoute({QStringLiteral("/copilot"), QStringLiteral("qrc:/Tarn/Ai/CopilotChatPage.qml"), false});
  // Added at registration, before it is known whether the server offers the copilot.
  // CopilotLauncherState starts with available false and turns it on only when the check holds
  // true.
  shell::addShellLauncher(QStringLiteral("qrc:/Tarn/Ai/CopilotLauncher.qml"));
  // The title is a text key, not a text: it resolves to "Copilot" through the table below, so
  // renaming the key there means renaming it here too.
  r.settingsRows().add({QStringLiteral("open-copilot"), QStringLiteral("app.copilot.title"), QStringLiteral("/copilot"),
                        36, [](platform::ProviderContainer& c) {
                          // Goes by the same provider as the launcher, so the row needs no request
                          // logic of its own.
                          const platform::AsyncValue<bool> v = c.read(ai::copilotAvailabilityProvider);
                          // hasValue() has to come first, since value() is meaningful only when
                          // the check holds one. While the first check is still running this gives
                          // false, and so does a finished check that answered false.
                          return v.hasValue() && v.value();
                        }});
  // The administrator's copilot: a tab of the admin console, which loads it by this id.
  r.addSheet(QStringLiteral("admin-copilot"), QStringLiteral("qrc:/Tarn/Ai/AdminCopilotScreen.qml"));
  // The texts fall into two families: app.admin_copilot for the administrator's console and
  // app.copilot for the user's page, the launcher and the settings row. Some are worded
  // differently for the two, so an edit to one, such as ai_off, does not reach the other.
  // CopilotChatState names app.copilot.ai_off and app.copilot.error in code, so those keys must
  // match exactly.
  r.texts().add(QStringLiteral("en"), [] {
    // Names in braces are placeholders and must keep their spelling when a text is reworded.
    // apply_body uses the ICU plural form, where # is the number: a count of 1 reads "1 step will
    // change the server's configuration:" and 3 reads "3 steps will change" and so on. A key may
    // stand only once, as QHash keeps a single value for each.
    return QHash<QString, QString>{
        {QStringLiteral("app.admin_copilot.lead"),
         QStringLiteral("Ask about the server's configuration. Proposed changes run only when you apply them.")},
        {QStringLiteral("app.admin_copilot.empty"), QStringLiteral("No questions yet.")},
        {QStringLiteral("app.admin_copilot.ai_label"), QStringLiteral("AI-generated")},
        {QStringLiteral("app.admin_copilot.lookups"), QStringLiteral("Looked up: {list}")},
        {QStringLiteral("app.admin_copilot.thinking"), QStringLiteral("The copilot is thinking…")},
        {QStringLiteral("app.admin_copilot.placeholder"), QStringLiteral("Ask the copilot about your server")},
        {QStringLiteral("app.admin_copilot.ask"), QStringLiteral("Ask")},
        {QStringLiteral("app.admin_copilot.ai_off"),
         QStringLiteral("The copilot's AI is switched off on this server.")},
        {QStringLiteral("app.admin_copilot.error"), QStringLiteral("The copilot could not answer. Try again.")},
        {QStringLiteral("app.admin_copilot.changes"), QStringLiteral("Proposed changes")},
        {QStringLiteral("app.admin_copilot.status_proposed"), QStringLiteral("Waiting for your decision")},
        {QStringLiteral("app.admin_copilot.status_applied"), QStringLiteral("Applied")},
        {QStringLiteral("app.admin_copilot.status_discarded"), QStringLiteral("Discarded")},
        {QStringLiteral("app.admin_copilot.status_undone"), QStringLiteral("Undone")},
        {QStringLiteral("app.admin_copilot.status_failed"), QStringLiteral("Failed")},
        {QStringLiteral("app.admin_copilot.step"), QStringLiteral("Step {index}")},
        {QStringLiteral("app.admin_copilot.empty_value"), QStringLiteral("(none)")},
        {QStringLiteral("app.admin_copilot.undo_restore"), QStringLiteral("Can be undone: the old values come back.")},
        {QStringLiteral("app.admin_copilot.undo_delete"), QStringLiteral("Can be undone: what it creates is removed.")},
        {QStringLiteral("app.admin_copilot.undo_none"), QStringLiteral("Cannot be undone.")},
        {QStringLiteral("app.admin_copilot.result_ok"), QStringLiteral("Done")},
        {QStringLiteral("app.admin_copilot.result_undone"), QStringLiteral("Undone")},
        {QStringLiteral("app.admin_copilot.result_failed"), QStringLiteral("Failed: {detail}")},
        {QStringLiteral("app.admin_copilot.result_undo_failed"), QStringLiteral("Undo failed: {detail}")},
        {QStringLiteral("app.admin_copilot.apply"), QStringLiteral("Apply")},
        {QStringLiteral("app.admin_copilot.discard"), QStringLiteral("Discard")},
        {QStringLiteral("app.admin_copilot.undo"), QStringLiteral("Undo")},
        {QStringLiteral("app.admin_copilot.apply_title"), QStringLiteral("Apply these changes?")},
        {QStringLiteral("app.admin_copilot.apply_body"),
         QStringLiteral("{count, plural, one {# step} other {# steps}} will change the server's configuration:")},
        {QStringLiteral("app.admin_copilot.undo_title"), QStringLiteral("Undo these changes?")},
        {QStringLiteral("app.admin_copilot.undo_body"), QStringLiteral("These steps will be reversed:")},
        {QStringLiteral("app.admin_copilot.applied"), QStringLiteral("The changes were applied.")},
        {QStringLiteral("app.admin_copilot.discarded"), QStringLiteral("The proposal was discarded.")},
        {QStringLiteral("app.admin_copilot.undone"), QStringLiteral("The changes were undone.")},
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
    };
  });
}
