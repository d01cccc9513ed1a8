// The texts of the supervisor console's insight and team panels (recordings, reports, wallboard,
// key figures, team inbox, shared voicemail, alerts).
#include "app/registry/feature_registry.h"

namespace {

// Builds the English texts as a map from full key to text. Readers look a text up by its exact
// key, so a renamed key must change at its readers too. Names in braces are filled in by the
// caller and are part of that contract: kpiQueueRows passes name, offered, answered and abandoned
// for kpi_queue_line, and renaming one here alone would leave its value without a place in the
// sentence.
QHash<QString, QString> insightTexts() {
  // Keys are plain ASCII, so Latin-1 reads them exactly. Values need UTF-8 because some hold a
  // character outside ASCII, such as the middle dot in rg_group; read as Latin-1, its two bytes
  // would show as two wrong characters.
  auto t = [](const char* k, const char* v) { return std::pair{QString::fromLatin1(k), QString::fromUtf8(v)}; };
  // Two prefixes are in use, app.supervisor and app.supervisor_area, and the same last part under
  // each would be two separate entries. In a plural pattern # stands for the number:
  // rg_period_days gives "Last day" for 1 and "Last 7 days" for 7, and vm_counts gives "3 new" for
  // 3.
  const std::pair<QString, QString> list[] = {
      t("app.supervisor_area.rec_lead", "The newest call recordings, and a search through what was said."),
      t("app.supervisor_area.rec_load_failed", "The recordings could not be read."),
      t("app.supervisor_area.rec_search", "Search transcripts"),
      t("app.supervisor_area.rec_search_go", "Search"),
      t("app.supervisor_area.rec_empty", "No recordings."),
      t("app.supervisor_area.rec_no_hits", "Nothing was found."),
      t("app.supervisor_area.rec_hold", "Legal hold"),
      t("app.supervisor_area.rec_play", "Play"),
      t("app.supervisor_area.rec_failed", "That did not work."),
      t("app.supervisor.back", "Back"),
      t("app.supervisor_area.vm_lead", "The shared mailboxes and who handles their messages."),
      t("app.supervisor_area.vm_load_failed", "The shared mailboxes could not be read."),
      t("app.supervisor_area.vm_empty", "No shared mailboxes."),
      t("app.supervisor_area.vm_counts", "{count, plural, one {# new} other {# new}}"),
      t("app.supervisor_area.vm_no_messages", "No messages"),
      t("app.supervisor_area.vm_handled", "Handled"),
      t("app.supervisor_area.vm_waiting", "Waiting"),
      t("app.supervisor_area.vm_claim", "Claim"),
      t("app.supervisor_area.vm_release", "Release"),
      t("app.supervisor_area.vm_claimed", "The message is yours to handle."),
      t("app.supervisor_area.vm_released", "The message was released."),
      t("app.supervisor_area.vm_failed", "That did not work."),
      t("app.supervisor.wallboard_title", "Wallboard"),
      t("app.supervisor.wall_sla_off", "Service levels cannot be read now."),
      t("app.supervisor.wall_waiting", "Waiting"),
      t("app.supervisor.wall_longest", "Longest wait"),
      t("app.supervisor.wall_agents", "Agents"),
      t("app.supervisor.wall_agents_value", "{loggedIn} of {total}"),
      t("app.supervisor.wall_sla", "Service level"),
      t("app.supervisor.wall_answered", "Answered"),
      t("app.supervisor.wall_abandoned", "Abandoned"),
      t("app.supervisor.wall_sla_target", "target {secs} s"),
      t("app.supervisor.wall_none", "No calls to grade yet today."),
      t("app.supervisor_area.kpi_lead", "Today's figures of every queue, since midnight."),
      t("app.supervisor_area.kpi_load_failed", "The key figures could not be read."),
      t("app.supervisor_area.kpi_offered", "Calls offered"),
      t("app.supervisor_area.kpi_answered", "Answered"),
      t("app.supervisor_area.kpi_abandoned", "Abandoned"),
      t("app.supervisor_area.kpi_answer_rate", "Answer rate"),
      t("app.supervisor_area.kpi_wait", "Mean wait"),
      t("app.supervisor_area.kpi_talk", "Mean talk time"),
      t("app.supervisor_area.kpi_sla", "Service level"),
      t("app.supervisor_area.kpi_queue_line", "{name}: {offered} offered, {answered} answered, {abandoned} abandoned"),
      t("app.supervisor.rg_title", "Ring-group figures"),
      t("app.supervisor.rg_export_menu", "Export"),
      t("app.supervisor.rg_export", "Export as CSV"),
      t("app.supervisor.rg_export_xlsx", "Export as Excel"),
      t("app.supervisor.rg_export_pdf", "Export as PDF"),
      t("app.supervisor.rg_export_failed", "The export did not work."),
      t("app.supervisor.rg_period_days", "{days, plural, one {Last day} other {Last # days}}"),
      t("app.supervisor.rg_period_custom", "Pick dates"),
      t("app.supervisor.rg_period_range", "{from} to {to}"),
      t("app.supervisor.rg_off", "Reports are not switched on for you."),
      t("app.supervisor.rg_empty", "No ring groups in this period."),
      t("app.supervisor.rg_group", "{offered} offered · {answered} answered · {missed} missed"),
      t("app.supervisor.rg_rate", "{pct} % answered · talk {talk} on average"),
      t("app.supervisor.rg_member", "{answered} answered · talk {talk} on average"),
      t("app.supervisor.rg_other",
        "{count, plural, one {# call answered by others} other {# calls answered by others}}"),
      t("app.supervisor.rg_range_title", "Pick the first and the last day"),
      t("app.supervisor.rg_range_hint", "Pick the first day, then the last."),
      t("app.supervisor.rg_range_prev", "Previous month"),
      t("app.supervisor.rg_range_next", "Next month"),
      t("app.supervisor.rg_range_ok", "Show"),
  };
  // The hash takes each pair's first part as key and its second as value. Keys must be unique in
  // the list: of two entries with the same key only the later text would remain, without any
  // warning. The order of the list is not kept.
  return QHash<QString, QString>(std::begin(list), std::end(list));
}

}  // namespace

// Registers one page and the texts with the registry object r. The other panels whose texts stand
// above get no route here.
TARN_FEATURE(contactcentreInsights) {
  // Both strings are matched at run time, not by the compiler: the path must equal the one
  // navigated to, and the qrc address must follow the QML file if that is moved or renamed.
  r.addRoute({QStringLiteral("/supervisor/ring-groups"),
              QStringLiteral("qrc:/Tarn/Contactcentre/RingGroupReportPage.qml"), false});
  // The map is handed over under the language code "en"; this feature adds no other language.
  r.addTexts(QStringLiteral("en"), insightTexts());
}
