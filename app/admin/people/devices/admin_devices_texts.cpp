// The English texts of the console's extension search and devices pages.
#include "app/registry/feature_registry.h"

namespace {

QHash<QString, QString> devicesTexts() {
  auto t = [](const char* k, const char* v) { return std::pair{QString::fromLatin1(k), QString::fromUtf8(v)}; };
  const std::pair<QString, QString> list[] = {
      t("app.admin.ext_search", "Search by number or name"),
      t("app.admin.ext_none", "No extension matches."),
      t("app.admin.ext_kind_user", "Person · {number}"),
      t("app.admin.ext_kind_other", "Other · {number}"),
      t("app.admin.ext_incomplete", "Only the first 2,000 extensions are listed: the server has more."),
      t("app.admin.device_kind_desk", "Desk phone"),
      t("app.admin.device_kind_web", "Browser"),
      t("app.admin.device_kind_app", "App"),
      t("app.admin.device_revoked", "Revoked"),
      t("app.admin.device_not_set_up", "Not set up yet"),
      t("app.admin.device_offline", "Offline"),
      t("app.admin.device_last_seen", "Last seen {time}"),
      t("app.admin.device_online", "Online since {time} {transport}"),
      t("app.admin.devices_summary", "{online} of {total} online"),
      t("app.admin.devices_none", "This extension has no devices."),
      t("app.admin.revoke_title", "Revoke {name}?"),
      t("app.admin.revoke_message", "The device is signed out and can no longer register."),
      t("app.admin.revoke", "Revoke"),
      t("app.admin.revoke_done", "{name} was revoked."),
      t("app.admin.refresh", "Refresh"),
      t("app.section_ui.more_actions", "More actions"),
  };
  QHash<QString, QString> out;
  for (const auto& [k, v] : list) out.insert(k, v);
  return out;
}

}  // namespace

TARN_FEATURE(admin_devices) { r.texts().add(QStringLiteral("en"), &devicesTexts); }
