// The texts of the caller-context block of the call views.
#include "app/registry/feature_registry.h"

// Registers the English texts of the caller-context block under fixed keys. CallerContextState
// hands some of these keys on as plain strings: its crmSourceKey returns
// app.crm_pop.source_contacts for the source "contacts", so a key renamed here must be renamed
// there too. Words in braces, such as {source} or {count}, are placeholders, and their spelling
// must stay in step with the code that fills them.
TARN_FEATURE(callerContext) {
  r.texts().add(QStringLiteral("en"), [] {
    // The table is built inside the lambda, so it comes into being only when the lambda is called.
    return QHash<QString, QString>{
        {QStringLiteral("app.crm_pop.from"), QStringLiteral("From {source}")},
        {QStringLiteral("app.crm_pop.source_contacts"), QStringLiteral("Contacts")},
        {QStringLiteral("app.crm_pop.source_directory"), QStringLiteral("Directory")},
        {QStringLiteral("app.crm_pop.open"), QStringLiteral("Open in CRM")},
        {QStringLiteral("app.customer.panel_title"), QStringLiteral("About this customer")},
        {QStringLiteral("app.customer.open_items"), QStringLiteral("Still open")},
        {QStringLiteral("app.customer.last_contacts"), QStringLiteral("Last contacts")},
        {QStringLiteral("app.customer.mood_negative"), QStringLiteral("Unhappy last time")},
        {QStringLiteral("app.customer.call"), QStringLiteral("Call")},
        {QStringLiteral("app.customer.message"), QStringLiteral("Message")},
        {QStringLiteral("app.jira_pop.title"), QStringLiteral("Jira Service Management")},
        {QStringLiteral("app.jira_pop.no_requests"), QStringLiteral("No open requests")},
        {QStringLiteral("app.jira_pop.open"), QStringLiteral("{count} open requests")},
        {QStringLiteral("app.jira_pop.organization"), QStringLiteral("Organization: {name}")},
        {QStringLiteral("app.jira_pop.priority"), QStringLiteral("Priority {priority}")},
        {QStringLiteral("app.jira_pop.sla_ok"), QStringLiteral("SLA on track")},
        {QStringLiteral("app.jira_pop.sla_at_risk"), QStringLiteral("SLA at risk")},
        {QStringLiteral("app.jira_pop.sla_breached"), QStringLiteral("SLA breached")},
        {QStringLiteral("app.jira_pop.sla_paused"), QStringLiteral("SLA paused")}};
  });
}
