// The English texts of the console's updates page.
#include "app/registry/feature_registry.h"

namespace {

// Builds the table from scratch on each call and keeps nothing between calls. Placeholders such as
// {version}, {from} and {detail} stay in the values as written, since nothing here fills them in.
// A changed text therefore has to keep the placeholder names its callers supply.
QHash<QString, QString> updatesTexts() {
  auto t = [](const char* k, const char* v) {
    // The prefix is added here, so the list below carries short keys: t("check", "Check now")
    // gives "app.admin_updates.check" with "Check now". Values are decoded as UTF-8 because some
    // hold characters outside ASCII, such as the ellipsis in "Upgrading to {version}…"; read as
    // Latin-1 they would come out garbled. Keys go through fromLatin1 and so have to stay plain
    // ASCII.
    return std::pair{QStringLiteral("app.admin_updates.") + QString::fromLatin1(k), QString::fromUtf8(v)};
  };
  // upgradeErrorKey returns four of these short keys: err_pending, err_not_available,
  // err_needs_decision and err_manual_only. Renaming one of them here without changing that
  // function would leave its error without a text.
  const std::pair<QString, QString> list[] = {
      t("too_old_title", "Updates need a newer server"),
      t("too_old_body", "This server cannot report or install updates from here. Update it by hand once."),
      t("status_error", "The update status could not be read."),
      t("installed_title", "Installed"),
      t("version", "Version"),
      t("build", "Build"),
      t("built", "Built"),
      t("released", "Released"),
      t("channel", "Channel"),
      t("checked", "Last checked"),
      t("channel_stable", "Stable"),
      t("channel_beta", "Beta"),
      t("channel_nightly", "Nightly"),
      t("status_off", "Update checks are off"),
      t("status_up_to_date", "Up to date"),
      t("status_available", "Version {version} is available"),
      t("status_unchecked", "Not checked yet"),
      t("err_bad_manifest", "The release list could not be read."),
      t("err_installed_unknown", "The installed version is not known."),
      t("err_unreachable", "The release server could not be reached."),
      t("blocked", "Before upgrading:"),
      t("manual", "This server is upgraded by hand. Run:"),
      t("pending", "An upgrade or rollback is waiting to start."),
      t("check", "Check now"),
      t("install", "Upgrade"),
      t("read_only", "Only system operators can check for and install updates."),
      t("prog_title", "Upgrade"),
      t("prog_running", "Upgrading to {version}…"),
      t("prog_done", "Upgraded to {version}."),
      t("prog_rolled_back", "The upgrade to {version} was rolled back to {from}."),
      t("prog_failed", "The upgrade to {version} failed: {detail}"),
      t("prog_offline", "The server is restarting…"),
      t("phase_requested", "Requested"),
      t("phase_downloading", "Downloading"),
      t("phase_checking", "Checking"),
      t("phase_backing_up", "Backing up"),
      t("phase_installing", "Installing"),
      t("phase_migrating", "Migrating data"),
      t("phase_verifying", "Verifying"),
      t("phase_rolling_back", "Rolling back"),
      t("whats_new", "What's new"),
      t("whats_new_lead", "{count, plural, one {# release} other {# releases}} since {installed}"),
      t("notes_none", "No release notes."),
      t("updated_title", "Now on {version}"),
      t("installed_notes", "Notes of {version}"),
      t("security_badge", "Security: {severity}"),
      t("severity_critical", "critical"),
      t("severity_high", "high"),
      t("severity_medium", "medium"),
      t("severity_low", "low"),
      t("kind_new", "New"),
      t("kind_improved", "Improved"),
      t("kind_fixed", "Fixed"),
      t("kind_security", "Security"),
      t("kind_other", "Other"),
      t("requested", "The upgrade was requested."),
      t("err_pending", "An upgrade or rollback is already pending."),
      t("err_not_available", "That release is not available."),
      t("err_needs_decision", "The server needs a decision first."),
      t("err_manual_only", "This server is upgraded by hand."),
      t("confirm_title", "Upgrade to {version}?"),
      t("confirm_lead", "The server goes from {installed} to {version}."),
      t("confirm_downtime", "Calls and sign-ins stop for a few minutes while it restarts."),
      t("confirm_backup", "A snapshot is taken first."),
      t("confirm_checks", "The server checks itself after the upgrade."),
      t("confirm_rollback", "If a check fails it goes back to {installed}."),
      t("cancel", "Cancel"),
      t("confirm_ok", "Upgrade now"),
  };
  QHash<QString, QString> out;
  // QHash::insert replaces the value of a key that is already present, so if two entries share a
  // short key the later one wins and no error is raised.
  for (const auto& [k, v] : list) out.insert(k, v);
  return out;
}

}  // namespace

// Passes the function's address, not a finished table, so the hash is not built on this line.
TARN_FEATURE(admin_updates) { r.texts().add(QStringLiteral("en"), &updatesTexts); }
