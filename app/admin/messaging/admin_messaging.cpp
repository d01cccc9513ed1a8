/*
 * Turns the messaging tab's rows into SectionViews: a tone for the section and a list of
 * QVariantMap rows for the page. The four builders are independent and share just the small
 * helpers that fix the map shapes; a row's "kind" entry tells which other entries to expect.
 * Wording goes out as keys with arguments, while names, numbers and formatted amounts go out as
 * literal text. In the number, cap and eSIM sections the tone starts at success and one problem
 * row changes it for the whole section.
 */
#include "app/admin/messaging/admin_messaging.h"

#include "app/admin/people/alerts/admin_alerts_state.h"
#include "app/core/l10n/money_format.h"

#include <algorithm>

namespace tarn::admin {

namespace {

// A part is a map with "text" for words shown as they are, or with "key" and "args" for words
// looked up. In a row map "key" means something else, the row's own identifier.
QVariantMap text(const QString& t) { return {{QStringLiteral("text"), t}}; }
QVariantMap key(const QString& k, const QVariantMap& args = {}) {
  return {{QStringLiteral("key"), k}, {QStringLiteral("args"), args}};
}
QString more(const char* name) { return QStringLiteral("app.admin_more.") + QLatin1String(name); }
QVariantMap line(const QVariantList& parts, bool muted, const QString& rowKey = {}) {
  return {{QStringLiteral("kind"), QStringLiteral("line")},
          {QStringLiteral("key"), rowKey},
          {QStringLiteral("parts"), parts},
          {QStringLiteral("muted"), muted}};
}
// The label is wrapped in a list of one so that it has the same shape as the several-part label of
// a cap row.
QVariantMap valueRow(const QVariantMap& label, const QVariantMap& value, const QString& valueKey = {}) {
  return {{QStringLiteral("kind"), QStringLiteral("value")},
          {QStringLiteral("label"), QVariantList{label}},
          {QStringLiteral("value"), value},
          {QStringLiteral("valueKey"), valueKey}};
}
QVariantMap viewOnly(const char* rowKey) { return line({key(more("view_only"))}, true, QLatin1String(rowKey)); }
// The caller must make sure whole is at least 1, as 0 of 0 would give NaN, which the clamp lets
// through. Going over is capped: 120 of 100 gives 1.0.
double fraction(qint64 part, qint64 whole) {
  return std::clamp(static_cast<double>(part) / static_cast<double>(whole), 0.0, 1.0);
}

}  // namespace

bool capNearLimit(const SmsCapRow& cap) {
  // A whole-number test for 90 percent, with no rounding: at a max of 50, 45 used gives 4500 >=
  // 4500 and counts, 44 gives 4400 and does not. Inbound caps and a max of 0 do not count as near
  // the limit.
  return cap.direction == u"outbound" && cap.max > 0 && cap.used * 100 >= cap.max * 90;
}

// Keeps the key built from the status within a known set. The match is exact, so "Ready" becomes
// "other".
QString normaliseEsimStatus(const QString& status) {
  static const QStringList known{QStringLiteral("pending_payment"), QStringLiteral("payment_failed"),
                                 QStringLiteral("building"),        QStringLiteral("ready"),
                                 QStringLiteral("delivered"),       QStringLiteral("failed")};
  return known.contains(status) ? status : QStringLiteral("other");
}

bool esimOrderFailed(const EsimOrderRow& row) { return row.status == u"failed" || row.status == u"payment_failed"; }

QString esimStatusTone(const QString& status) {
  const QString s = normaliseEsimStatus(status);
  if (s == u"ready" || s == u"delivered") return QStringLiteral("success");
  if (s == u"building" || s == u"pending_payment") return QStringLiteral("info");
  if (s == u"payment_failed" || s == u"failed") return QStringLiteral("danger");
  return QStringLiteral("neutral");
}

// Pills use other tone names, and success folds into neutral: "ready" gives "neutral", "building"
// gives "accent", "failed" gives "missed".
QString esimPillTone(const QString& status) {
  const QString tone = esimStatusTone(status);
  if (tone == u"info") return QStringLiteral("accent");
  if (tone == u"danger") return QStringLiteral("missed");
  return QStringLiteral("neutral");
}

SectionView buildSmsNumberRows(const QList<SmsNumberRow>& rows) {
  if (rows.isEmpty()) return {QStringLiteral("neutral"), {line({key(more("sms_numbers_none"))}, false)}};
  SectionView v{QStringLiteral("success"), {}};
  static const QStringList routes{QStringLiteral("user"), QStringLiteral("extension"), QStringLiteral("queue"),
                                  QStringLiteral("ring_group")};
  for (const SmsNumberRow& n : rows) {
    // One number that is off turns the whole section to warning; later rows do not set it back.
    if (!n.enabled) v.tone = QStringLiteral("warning");
    QVariantList parts;
    const QString label = n.label.value_or(QString()).trimmed();
    if (!label.isEmpty()) parts.append(text(label));
    // routeKind is checked before it goes into a key: "queue" gives
    // app.admin_more.sms_route_queue, an unknown kind gives app.admin_more.sms_route_none.
    parts.append(key(routes.contains(n.routeKind) ? more("sms_route_") + n.routeKind : more("sms_route_none")));
    v.rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("number")},
                              {QStringLiteral("key"), QStringLiteral("admin-sms-number-") + n.id},
                              {QStringLiteral("title"), n.number},
                              {QStringLiteral("parts"), parts},
                              {QStringLiteral("pill"), key(more(n.enabled ? "sms_on" : "sms_off"))},
                              {QStringLiteral("pillTone"), n.enabled ? "accent" : "neutral"}});
  }
  v.rows.append(viewOnly("admin-sms-numbers-view-only"));
  return v;
}

SectionView buildSmsUsageRows(const SmsUsageView& u, const QString& localeTag) {
  SectionView v{QStringLiteral("info"), {}};
  v.rows.append(
      line({key(more("sms_usage_range"), {{QStringLiteral("from"), u.from}, {QStringLiteral("to"), u.to}})}, true));
  v.rows.append(
      valueRow(key(more("sms_out")), text(QString::number(u.total.out)), QStringLiteral("admin-sms-usage-out")));
  v.rows.append(valueRow(key(more("sms_in")), text(QString::number(u.total.in))));
  v.rows.append(valueRow(key(more("sms_mms")), key(more("sms_mms_value"), {{QStringLiteral("out"), u.total.mmsOut},
                                                                           {QStringLiteral("in"), u.total.mmsIn}})));
  // Currency and locale shape the cost, while the sent and received counts above are plain digits,
  // 12345 without separators.
  v.rows.append(valueRow(key(more("sms_cost")),
                         text(core::formatMicrosAmount(u.total.costMicros, u.currency, localeTag)),
                         QStringLiteral("admin-sms-usage-cost")));
  // Per-number lines appear from two on; a single number is left to the totals. So one number
  // gives six rows in all, and three numbers give nine.
  if (u.lines.size() >= 2)
    for (const SmsUsageLine& l : u.lines)
      v.rows.append(
          valueRow(text(l.key), key(more("sms_line"), {{QStringLiteral("out"), l.out}, {QStringLiteral("in"), l.in}})));
  v.rows.append(line({key(more("sms_estimate"))}, true));
  return v;
}

SectionView buildSmsCapRows(const QList<SmsCapRow>& caps) {
  if (caps.isEmpty()) return {QStringLiteral("neutral"), {line({key(more("sms_caps_none"))}, false)}};
  SectionView v{QStringLiteral("success"), {}};
  static const QStringList scopes{QStringLiteral("company"), QStringLiteral("number"), QStringLiteral("user"),
                                  QStringLiteral("recipient")};
  static const QStringList periods{QStringLiteral("day"), QStringLiteral("month"), QStringLiteral("rolling_hour"),
                                   QStringLiteral("rolling_day")};
  for (const SmsCapRow& c : caps) {
    // capNearLimit looks at outbound caps alone, so an inbound cap at 95 of 100 leaves the
    // section's tone as it is, though its own bar still gets barDanger below.
    if (capNearLimit(c)) v.tone = QStringLiteral("warning");
    QVariantList label{key(more("cap_scope_") + (scopes.contains(c.scope) ? c.scope : QStringLiteral("other"))),
                       key(more("cap_period_") + (periods.contains(c.period) ? c.period : QStringLiteral("other")))};
    if (c.direction == u"inbound") label.append(key(more("cap_inbound")));
    QVariantMap row{{QStringLiteral("kind"), QStringLiteral("cap")},
                    {QStringLiteral("key"), QStringLiteral("admin-sms-cap-") + c.id},
                    {QStringLiteral("label"), label},
                    {QStringLiteral("value"),
                     key(more("cap_used"), {{QStringLiteral("used"), c.used}, {QStringLiteral("max"), c.max}})},
                    {QStringLiteral("bar"), c.max >= 1}};
    // Keeps a zero max away from fraction(). Without a bar the map has no "progress" or
    // "barDanger" entry, which "bar" tells the page.
    if (c.max >= 1) {
      row.insert(QStringLiteral("progress"), fraction(c.used, c.max));
      row.insert(QStringLiteral("barDanger"), c.used * 100 >= c.max * 90);
    }
    v.rows.append(row);
  }
  return v;
}

SectionView buildEsimOrderRows(const QList<EsimOrderRow>& rows, const QLocale& locale) {
  // An empty list still ends with the view-only line here, unlike the numbers and caps sections.
  if (rows.isEmpty())
    return {QStringLiteral("neutral"), {line({key(more("esim_none"))}, false), viewOnly("admin-esim-view-only")}};
  SectionView v{QStringLiteral("success"), {}};
  for (const EsimOrderRow& o : rows) {
    if (esimOrderFailed(o)) v.tone = QStringLiteral("danger");
    QVariantList parts{key(more(o.fromGlobal ? "esim_global" : "esim_ims")),
                       text(formatDayAndTime(o.createdAt, locale))};
    if (!o.remoteId.isEmpty()) parts.append(key(more("esim_receipt"), {{QStringLiteral("id"), o.remoteId}}));
    // A bar needs both the building status and a total to divide by: 3 done of 12 gives a progress
    // of 0.25, and a ready order has no bar.
    const bool bar = o.status == u"building" && o.total >= 1;
    QVariantMap row{{QStringLiteral("kind"), QStringLiteral("esim")},
                    {QStringLiteral("key"), QStringLiteral("admin-esim-") + o.id},
                    {QStringLiteral("head"),
                     key(more("esim_pack"), {{QStringLiteral("pack"), o.pack}, {QStringLiteral("count"), o.quantity}})},
                    {QStringLiteral("pillKey"), QStringLiteral("admin-esim-status-") + o.id},
                    {QStringLiteral("pill"), key(more("esim_status_") + normaliseEsimStatus(o.status))},
                    {QStringLiteral("pillTone"), esimPillTone(o.status)},
                    {QStringLiteral("parts"), parts},
                    {QStringLiteral("bar"), bar},
                    {QStringLiteral("error"), o.error.value_or(QString())},
                    {QStringLiteral("refunded"), o.refunded}};
    if (bar) {
      row.insert(QStringLiteral("progress"), fraction(o.done, o.total));
      row.insert(QStringLiteral("progressLine"),
                 key(more("esim_progress"), {{QStringLiteral("done"), o.done}, {QStringLiteral("total"), o.total}}));
    }
    v.rows.append(row);
  }
  v.rows.append(viewOnly("admin-esim-view-only"));
  return v;
}

}  // namespace tarn::admin
