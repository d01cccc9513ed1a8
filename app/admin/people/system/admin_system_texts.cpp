// The English texts of the console's system status page.
#include "app/registry/feature_registry.h"

namespace {

// Builds the whole table anew at each call. Braces hold named arguments, and the plural forms
// follow ICU message syntax: with count 1 the certificate text reads "1 certificate", with 3 "3
// certificates". An exact case such as =0 goes before the word categories, so 0 days gives
// "today".
QHash<QString, QString> systemTexts() {
  // Keys are read as Latin-1 and so must stay plain ASCII, while texts are read as UTF-8 and may
  // hold any character.
  auto t = [](const char* k, const char* v) { return std::pair{QString::fromLatin1(k), QString::fromUtf8(v)}; };
  // The array takes its size from the rows, so a new text needs one row and no count to keep in
  // step.
  const std::pair<QString, QString> list[] = {
      t("app.admin_insight.status_trunks", "Trunks"),
      t("app.admin_insight.status_trunks_none", "No trunks are set up."),
      t("app.admin_insight.status_trunks_up", "{up} of {total} up"),
      t("app.admin_insight.trunk_state_up", "Up"),
      t("app.admin_insight.trunk_state_down", "Down"),
      t("app.admin_insight.trunk_state_registering", "Registering"),
      t("app.admin_insight.trunk_state_registration_failed", "Registration failed"),
      t("app.admin_insight.trunk_state_unregistered", "Not registered"),
      t("app.admin_insight.trunk_state_disabled", "Disabled"),
      t("app.admin_insight.trunk_state_not_reported", "Not reported"),
      t("app.admin_insight.status_disk", "Disk space"),
      t("app.admin_insight.status_disk_none", "No volumes reported."),
      t("app.admin_insight.status_disk_free", "{free} free of {total} ({percent} %)"),
      t("app.admin_insight.status_certs", "Certificates"),
      t("app.admin_insight.status_certs_none", "No certificates."),
      t("app.admin_insight.status_certs_count", "{count, plural, one {# certificate} other {# certificates}}"),
      t("app.admin_insight.status_certs_expired", "{name} has expired"),
      t("app.admin_insight.status_certs_soonest",
        "{name} expires {days, plural, =0 {today} one {in # day} other {in # days}}"),
      t("app.admin_insight.cert_expires", "Expires {date} ({days} days)"),
      t("app.admin_insight.cert_company", "Company"),
      t("app.admin_insight.cert_install", "Server"),
      t("app.admin_insight.status_backup", "Backups"),
      t("app.admin_insight.status_backup_none", "No backup has run yet."),
      t("app.admin_insight.backup_line", "{kind} {when}"),
      t("app.admin_insight.backup_kind_backup", "Backup"),
      t("app.admin_insight.backup_kind_verify", "Check"),
      t("app.admin_insight.backup_kind_restore", "Restore"),
      t("app.admin_insight.backup_status_succeeded", "Succeeded"),
      t("app.admin_insight.backup_status_failed", "Failed"),
      t("app.admin_insight.backup_status_running", "Running"),
      t("app.admin_insight.backup_error", "Error: {code}"),
      t("app.admin_storage.status_storage", "Storage"),
      t("app.admin_storage.health_ok", "Storage is healthy"),
      t("app.admin_storage.health_healthy", "Storage is healthy"),
      t("app.admin_storage.health_warning", "Storage needs attention"),
      t("app.admin_storage.health_failing", "Storage is failing"),
      t("app.admin_storage.late", "The scheduled backup is overdue."),
      t("app.admin_storage.failures", "{count, plural, one {# backup failure} other {# backup failures}} in 24 hours"),
      t("app.admin_storage.copies", "{ok} of {total} off-site copies succeeded"),
      t("app.admin_storage.none", "No off-site copies."),
      t("app.admin_storage.copy_failed", "Copy to {name} failed"),
  };
  QHash<QString, QString> out;
  // insert replaces an existing entry, so if a key stands twice, the later row wins without a
  // warning.
  for (const auto& [k, v] : list) out.insert(k, v);
  return out;
}

}  // namespace

// Hands over the function and not a finished table. The function has internal linkage, so this
// registration is the only way other code gets to it. Another language would need its own add
// under its own tag.
TARN_FEATURE(admin_system) { r.texts().add(QStringLiteral("en"), &systemTexts); }
