// The English texts of the console's messaging tab.
#include "app/registry/feature_registry.h"

namespace {

// Builds the table from full key to English text. The keys "sms_numbers", "sms_usage", "sms_caps"
// and "esim_orders" are also the section titles named in admin_messaging_state.cpp, so renaming
// one here means changing it there too.
QHash<QString, QString> messagingTexts() {
  // t("sms_on", "On") gives the key "app.admin_more.sms_on". Keys are plain ASCII, while values
  // are read as UTF-8 because "{pack} × {count}" holds a character outside ASCII.
  auto t = [](const char* k, const char* v) {
    return std::pair{QStringLiteral("app.admin_more.") + QString::fromLatin1(k), QString::fromUtf8(v)};
  };
  // The names in braces are placeholders for a row's arguments: a translation may move them, but
  // must keep their spelling.
  const std::pair<QString, QString> list[] = {
      t("sms_numbers", "SMS numbers"),
      t("sms_numbers_none", "No SMS numbers."),
      t("sms_on", "On"),
      t("sms_off", "Off"),
      t("sms_route_user", "To a user"),
      t("sms_route_extension", "To an extension"),
      t("sms_route_queue", "To a queue"),
      t("sms_route_ring_group", "To a ring group"),
      t("sms_route_none", "Not routed"),
      t("view_only", "View only: change these on the server's administration site."),
      t("sms_usage", "SMS usage"),
      t("sms_usage_range", "{from} to {to}"),
      t("sms_out", "Sent (segments)"),
      t("sms_in", "Received (messages)"),
      t("sms_mms", "MMS"),
      t("sms_mms_value", "{out} sent, {in} received"),
      t("sms_cost", "Estimated cost"),
      t("sms_line", "{out} out, {in} in"),
      t("sms_estimate", "Costs are estimates; the provider's bill is final."),
      t("sms_caps", "Message caps"),
      t("sms_caps_none", "No message caps."),
      t("cap_scope_company", "Company"),
      t("cap_scope_number", "Number"),
      t("cap_scope_user", "User"),
      t("cap_scope_recipient", "Recipient"),
      t("cap_scope_other", "Other"),
      t("cap_period_day", "per day"),
      t("cap_period_month", "per month"),
      t("cap_period_rolling_hour", "per rolling hour"),
      t("cap_period_rolling_day", "per rolling day"),
      t("cap_period_other", "other period"),
      t("cap_inbound", "inbound"),
      t("cap_used", "{used} of {max}"),
      t("esim_orders", "eSIM pack orders"),
      t("esim_none", "No eSIM pack orders."),
      t("esim_pack", "{pack} × {count}"),
      t("esim_status_pending_payment", "Awaiting payment"),
      t("esim_status_payment_failed", "Payment failed"),
      t("esim_status_building", "Building"),
      t("esim_status_ready", "Ready"),
      t("esim_status_delivered", "Delivered"),
      t("esim_status_failed", "Failed"),
      t("esim_status_other", "Other"),
      t("esim_global", "Global eSIM"),
      t("esim_ims", "IMS eSIM"),
      t("esim_receipt", "Receipt {id}"),
      t("esim_progress", "{done} of {total} built"),
      t("esim_refunded", "Refunded"),
  };
  QHash<QString, QString> out;
  // insert() replaces an existing value, so if a key stood twice in the list the later text would
  // win without notice.
  for (const auto& [k, v] : list) out.insert(k, v);
  return out;
}

}  // namespace

// Hands over the function itself and not a finished table, under the language "en".
TARN_FEATURE(admin_messaging) { r.texts().add(QStringLiteral("en"), &messagingTexts); }
