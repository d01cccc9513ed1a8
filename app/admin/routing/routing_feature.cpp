// The console's call-routing tabs: their texts (the tabs are pages of the console's route).
#include "app/registry/feature_registry.h"

namespace {

// Builds the English table for the keys used by the state classes. Some keys are put together at
// run time from "app.admin.agent_" and a display state, so a search for the full key may not find
// its use.
QHash<QString, QString> routingTexts() {
  // Keys are plain Latin-1, while texts are read as UTF-8 and may hold other characters.
  auto t = [](const char* k, const char* v) { return std::pair{QString::fromLatin1(k), QString::fromUtf8(v)}; };
  // Placeholders stay unresolved here. {name} in the pause title matches the "name" argument that
  // setEnabledTask() passes to confirm(), so both must be renamed together.
  const std::pair<QString, QString> list[] = {
      t("app.admin.queues_queues", "Queues"),
      t("app.admin.queues_ring_groups", "Ring groups"),
      t("app.admin.queues_none", "No queues yet."),
      t("app.admin.queues_groups_none", "No ring groups yet."),
      t("app.admin.queues_agents_summary", "{in} of {total} agents logged in"),
      t("app.admin.queues_waiting", "{n, plural, one {# caller waiting} other {# callers waiting}}"),
      t("app.admin.queues_members", "{n, plural, one {# member} other {# members}}"),
      t("app.admin.queues_paused", "Paused"),
      t("app.admin.queues_takes_calls", "Takes calls"),
      t("app.admin.queues_pause_hint", "A paused queue sends new callers to its overflow destination."),
      t("app.admin.queues_no_agents", "No agents in this queue."),
      t("app.admin.queues_pause_title", "Pause {name}?"),
      t("app.admin.queues_pause_message", "New callers are no longer queued here until you resume it."),
      t("app.admin.queues_pause_group_message", "Calls to this ring group no longer ring its members until you resume it."),
      t("app.admin.queues_pause", "Pause"),
      t("app.admin.queues_resumed", "Back in service."),
      t("app.admin.queues_paused_done", "Paused."),
      t("app.admin.refresh", "Refresh"),
      t("app.admin.agent_logged_out", "Logged out"),
      t("app.admin.agent_available", "Available"),
      t("app.admin.agent_busy", "On a call"),
      t("app.admin.agent_paused", "Paused"),
      t("app.admin.agent_wrap_up", "Wrap-up"),
      t("app.admin.agent_logged_in", "Logged in"),
      t("app.admin.agent_pause", "Pause"),
      t("app.admin.agent_resume", "Resume"),
      t("app.admin.agent_log_in", "Log in"),
      t("app.admin.agent_log_out", "Log out"),
      t("app.admin.agent_logged_in_done", "The agent is logged in."),
      t("app.admin.agent_logged_out_done", "The agent is logged out."),
      t("app.admin.agent_resumed", "The agent takes calls again."),
      t("app.admin.agent_paused_done", "The agent is paused."),
  };
  QHash<QString, QString> out;
  // A key listed twice would keep only its last text, because insert() replaces an existing value.
  for (const auto& [k, v] : list) out.insert(k, v);
  return out;
}

}  // namespace

// Adds the table under "en"; a text for a new key goes into the list above and needs no further
// registration.
TARN_FEATURE(admin_routing) { r.addTexts(QStringLiteral("en"), routingTexts()); }
