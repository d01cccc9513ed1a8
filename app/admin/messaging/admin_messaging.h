#pragma once
// The console's messaging tab: SMS numbers, the usage report, the message caps and the eSIM pack
// orders, read only.
//   GET /api/v1/sms/numbers ?limit=200&cursor    -> {items: SmsNumberListing, next_cursor} (5 pages at most)
//   GET /api/v1/sms/usage/report                 -> SmsUsageReport (the server's default period)
//   GET /api/v1/sms/caps                         -> {items: SmsCap}
//   GET /api/v1/system/ims/esim/orders ?cursor&limit=200 -> CursorPage<ImsEsimOrder> (20 pages at most)
//   GET /api/v1/system/gesim/orders    ?cursor&limit=200 -> CursorPage<GlobalEsimOrder>
// The records, REST groups and rows are in app/admin/media/admin_messaging_records.h, through
// which AdminMediaRepository (app/admin/media/admin_media_repository.h) reads them. The builders turn a section's data
// into its tone and rows (QVariantMap each, a "kind" and text pieces {text} or {key, args} the page looks up).
// Threading: event loop only.

#include "app/admin/media/admin_messaging_records.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::admin {

// A section's look: its tone ("success", "warning", "danger", "info", "neutral") and rows.
struct SectionView {
  QString tone;
  QVariantList rows;
};

bool capNearLimit(const SmsCapRow& cap);
QString normaliseEsimStatus(const QString& status);
bool esimOrderFailed(const EsimOrderRow& row);
QString esimStatusTone(const QString& status);  // the tone of the status
QString esimPillTone(const QString& status);    // the pill's tone

SectionView buildSmsNumberRows(const QList<SmsNumberRow>& rows);
SectionView buildSmsUsageRows(const SmsUsageView& usage, const QString& localeTag);
SectionView buildSmsCapRows(const QList<SmsCapRow>& caps);
SectionView buildEsimOrderRows(const QList<EsimOrderRow>& rows, const QLocale& locale);

}  // namespace tarn::admin
