/*
 * Describes the messaging data in two layers, server records and display rows. A record is a
 * field-list macro whose F(type, member, "json key") entries are handed to TARN_RECORD inside the
 * struct, so a field is added in the macro. The three RestGroup classes return records,
 * AdminMediaRepository maps them to rows, and the page builders take those rows. Nested records
 * come before the ones that hold them, because they are used there as member types.
 */
#pragma once
// The messaging tab's server records, their REST groups and the rows its sections show:
//   GET /api/v1/sms/numbers ?limit=200&cursor    -> {items: SmsNumberListing, next_cursor} (5 pages at most)
//   GET /api/v1/sms/usage/report                 -> SmsUsageReport (the server's default period)
//   GET /api/v1/sms/caps                         -> {items: SmsCap}
//   GET /api/v1/system/ims/esim/orders ?cursor&limit=200 -> CursorPage<ImsEsimOrder> (20 pages at most)
//   GET /api/v1/system/gesim/orders    ?cursor&limit=200 -> CursorPage<GlobalEsimOrder>
// AdminMediaRepository (admin_media_repository.h) reads them through these groups; the tab's
// builders (app/admin/messaging/admin_messaging.h) turn the rows into what the page shows.
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"
#include "app/core/records/server_time.h"

#include <QtCore/QDateTime>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::admin {

// SmsCapRow takes id, scope, period, direction, used and maxMessages from this; the remaining
// fields stay in the record.
#define TARN_SMS_CAP(F)                                \
  F(std::optional<QString>, alertedFor, "alerted_for") \
  F(std::optional<QString>, apiKeyId, "api_key_id")    \
  F(QString, direction, "direction")                   \
  F(QString, id, "id")                                 \
  F(std::optional<QString>, job, "job")                \
  F(qint64, maxMessages, "max_messages")               \
  F(std::optional<QString>, numberId, "number_id")     \
  F(QString, period, "period")                         \
  F(QString, periodStart, "period_start")              \
  F(QString, scope, "scope")                           \
  F(qint64, used, "used")                              \
  F(std::optional<QString>, userId, "user_id")         \
  F(qint64, version, "version")
struct SmsCap {
  TARN_RECORD(SmsCap, TARN_SMS_CAP)
  TARN_RECORD_JSON(SmsCap)
};

// usageLineOf uses smsOutSegments and smsInMessages; their counterparts smsOutMessages and
// smsInSegments do not reach the row.
#define TARN_SMS_USAGE_ROW(F)                             \
  F(qint64, estimatedCostMicros, "estimated_cost_micros") \
  F(QString, key, "key")                                  \
  F(qint64, mmsIn, "mms_in")                              \
  F(qint64, mmsOut, "mms_out")                            \
  F(qint64, smsInMessages, "sms_in_messages")             \
  F(qint64, smsInSegments, "sms_in_segments")             \
  F(qint64, smsOutMessages, "sms_out_messages")           \
  F(qint64, smsOutSegments, "sms_out_segments")
struct SmsUsageRow {
  TARN_RECORD(SmsUsageRow, TARN_SMS_USAGE_ROW)
  TARN_RECORD_JSON(SmsUsageRow)
};

// from and to stay text, and the tab prints them as the server sent them. The total has the same
// type as the per-number rows, so one mapping serves both.
#define TARN_SMS_USAGE_REPORT(F)               \
  F(QList<SmsUsageRow>, byNumber, "by_number") \
  F(QList<SmsUsageRow>, byUser, "by_user")     \
  F(QString, currency, "currency")             \
  F(QString, from, "from")                     \
  F(QString, to, "to")                         \
  F(SmsUsageRow, total, "total")
struct SmsUsageReport {
  TARN_RECORD(SmsUsageReport, TARN_SMS_USAGE_REPORT)
  TARN_RECORD_JSON(SmsUsageReport)
};

// What the tab reads of an SMS number (the inbox's SmsNumber carries more).
#define TARN_SMS_NUMBER_ROUTE(F) F(QString, kind, "kind")
struct SmsNumberRoute {
  TARN_RECORD(SmsNumberRoute, TARN_SMS_NUMBER_ROUTE)
  TARN_RECORD_JSON(SmsNumberRoute)
};
// An absent label and a blank one look the same on the page, because the builder trims it and
// drops an empty result.
#define TARN_SMS_NUMBER_LISTING(F)          \
  F(bool, enabled, "enabled")               \
  F(QString, id, "id")                      \
  F(std::optional<QString>, label, "label") \
  F(QString, number, "number")              \
  F(SmsNumberRoute, route, "route")
struct SmsNumberListing {
  TARN_RECORD(SmsNumberListing, TARN_SMS_NUMBER_LISTING)
  TARN_RECORD_JSON(SmsNumberListing)
};

#define TARN_ESIM_REFUND(F)              \
  F(qint64, amountMinor, "amount_minor") \
  F(QString, currency, "currency")       \
  F(QString, status, "status")
struct EsimRefund {
  TARN_RECORD(EsimRefund, TARN_ESIM_REFUND)
  TARN_RECORD_JSON(EsimRefund)
};

// createdAt is a real date-time, unlike the usage range, because orders from both sources are
// sorted by it and printed for a locale.
#define TARN_GLOBAL_ESIM_ORDER(F)           \
  F(QDateTime, createdAt, "created_at")     \
  F(qint64, done, "done")                   \
  F(std::optional<QString>, error, "error") \
  F(QString, id, "id")                      \
  F(bool, imported, "imported")             \
  F(QString, pack, "pack")                  \
  F(qint64, quantity, "quantity")           \
  F(QString, remoteId, "remote_id")         \
  F(QString, status, "status")              \
  F(qint64, total, "total")
struct GlobalEsimOrder {
  TARN_RECORD(GlobalEsimOrder, TARN_GLOBAL_ESIM_ORDER)
  TARN_RECORD_JSON(GlobalEsimOrder)
};

// Has the global order's fields plus checkoutUrl, keyfileAvailable, keyfileTakenAt and refund. Of
// those four, just refund reaches EsimOrderRow.
#define TARN_IMS_ESIM_ORDER(F)                                    \
  F(std::optional<QString>, checkoutUrl, "checkout_url")          \
  F(QDateTime, createdAt, "created_at")                           \
  F(qint64, done, "done")                                         \
  F(std::optional<QString>, error, "error")                       \
  F(QString, id, "id")                                            \
  F(bool, imported, "imported")                                   \
  F(bool, keyfileAvailable, "keyfile_available")                  \
  F(std::optional<QDateTime>, keyfileTakenAt, "keyfile_taken_at") \
  F(QString, pack, "pack")                                        \
  F(qint64, quantity, "quantity")                                 \
  F(std::optional<EsimRefund>, refund, "refund")                  \
  F(QString, remoteId, "remote_id")                               \
  F(QString, status, "status")                                    \
  F(qint64, total, "total")
struct ImsEsimOrder {
  TARN_RECORD(ImsEsimOrder, TARN_IMS_ESIM_ORDER)
  TARN_RECORD_JSON(ImsEsimOrder)
};

// The rows the sections show.
struct SmsNumberRow {
  QString id;
  QString number;
  bool enabled = false;
  // Raw server text; buildSmsNumberRows shows a kind it does not know as no route.
  QString routeKind;
  std::optional<QString> label;
  bool operator==(const SmsNumberRow&) const = default;
};
// Filled by position in readSmsCaps, so a field added or moved here must be matched there.
struct SmsCapRow {
  QString id;
  QString scope;
  QString period;
  QString direction;
  qint64 used = 0;
  // Below 1 there is no usage bar, and the cap does not count as near its limit.
  qint64 max = 0;
  bool operator==(const SmsCapRow&) const = default;
};
struct SmsUsageLine {
  QString key;
  qint64 out = 0;  // segments sent
  qint64 in = 0;   // messages received
  qint64 mmsOut = 0;
  qint64 mmsIn = 0;
  // Formatted with SmsUsageView::currency; the tab prints it for the total and not for single
  // lines.
  qint64 costMicros = 0;
  bool operator==(const SmsUsageLine&) const = default;
};
struct SmsUsageView {
  QString from;
  QString to;
  QString currency;
  SmsUsageLine total;
  // One line per by_number row; the tab lists them from two lines on.
  QList<SmsUsageLine> lines;
  bool operator==(const SmsUsageView&) const = default;
};
// The common shape of both order types, which lets them be sorted in one list.
struct EsimOrderRow {
  QString id;
  bool fromGlobal = false;
  QString pack;
  qint64 quantity = 0;
  QString status;
  // done out of total is the progress while status is "building"; quantity is separate and shown
  // with the pack name.
  qint64 done = 0;
  qint64 total = 0;
  QDateTime createdAt;
  QString remoteId;
  std::optional<QString> error;
  bool refunded = false;
  bool operator==(const EsimOrderRow&) const = default;
};

SmsUsageView smsUsageViewOf(const SmsUsageReport& report);
// Overloaded so that the argument's type settles the source, and with it fromGlobal and how
// refunded is set.
EsimOrderRow esimOrderRowOf(const GlobalEsimOrder& o);
EsimOrderRow esimOrderRowOf(const ImsEsimOrder& o);

class SmsAdminApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // cursor is the nextCursor of the previous page, and empty for the first one.
  QCoro::Task<core::CursorPage<SmsNumberListing>> listNumbers(std::optional<QString> cursor, int limit) const;
  QCoro::Task<SmsUsageReport> usageReport() const;
  QCoro::Task<QList<SmsCap>> caps() const;
};

class GlobalEsimOrdersApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // allEsimOrders calls listOrders on either class through a template, so both signatures have to
  // stay callable with a cursor and an int.
  QCoro::Task<core::CursorPage<GlobalEsimOrder>> listOrders(std::optional<QString> cursor,
                                                            std::optional<int> limit) const;
};

class ImsEsimOrdersApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<core::CursorPage<ImsEsimOrder>> listOrders(std::optional<QString> cursor, std::optional<int> limit) const;
};

}  // namespace tarn::admin
