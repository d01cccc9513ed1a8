// The texts of the supervisor console's insight and team panels (recordings, reports, wallboard,
// key figures, team inbox, shared voicemail, alerts).
#include "app/registry/feature_registry.h"

namespace {

QHash<QString, QString> insightTexts() {
  auto t = [](const char* k, const char* v) { return std::pair{QString::fromLatin1(k), QString::fromUtf8(v)}; };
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
  };
  return QHash<QString, QString>(std::begin(list), std::end(list));
}

}  // namespace

TARN_FEATURE(contactcentreInsights) { r.addTexts(QStringLiteral("en"), insightTexts()); }
