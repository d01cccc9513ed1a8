/*
 * Fetches the messaging tab's server records and flattens them into its rows. The API methods
 * compose a GET, send it, and build a record, a list or a cursor page from the reply.
 * AdminMediaRepository then runs the mapping functions on those results; they are plain
 * conversions that need no client.
 */
#include "app/admin/media/admin_messaging_records.h"

#include "app/core/http/api_failure.h"
#include "app/core/records/record_io.h"

#include <QtCore/QJsonArray>

namespace tarn::admin {

// The record types the header declares with TARN_RECORD have one line each here; a new one needs
// both.
TARN_RECORD_DEFINE(SmsCap)
TARN_RECORD_DEFINE(SmsUsageRow)
TARN_RECORD_DEFINE(SmsUsageReport)
TARN_RECORD_DEFINE(SmsNumberRoute)
TARN_RECORD_DEFINE(SmsNumberListing)
TARN_RECORD_DEFINE(EsimRefund)
TARN_RECORD_DEFINE(GlobalEsimOrder)
TARN_RECORD_DEFINE(ImsEsimOrder)

namespace {

// The two directions count different units: out is segments, in is messages. A text sent in 3
// segments adds 3 to out, one received in 3 segments adds 1 to in.
SmsUsageLine usageLineOf(const SmsUsageRow& r) {
  return {r.key, r.smsOutSegments, r.smsInMessages, r.mmsOut, r.mmsIn, r.estimatedCostMicros};
}

}  // namespace

// Takes the by_number rows in the server's order and leaves by_user out.
SmsUsageView smsUsageViewOf(const SmsUsageReport& report) {
  SmsUsageView v{report.from, report.to, report.currency, usageLineOf(report.total), {}};
  for (const SmsUsageRow& r : report.byNumber) v.lines.append(usageLineOf(r));
  return v;
}

// Filled by position: the true is fromGlobal, the closing false is refunded, as this record has no
// refund field.
EsimOrderRow esimOrderRowOf(const GlobalEsimOrder& o) {
  return {o.id, true, o.pack, o.quantity, o.status, o.done, o.total, o.createdAt, o.remoteId, o.error, false};
}

// The presence of a refund object sets refunded, whatever its status or amount.
EsimOrderRow esimOrderRowOf(const ImsEsimOrder& o) {
  return {o.id,        false,      o.pack,  o.quantity,          o.status, o.done, o.total,
          o.createdAt, o.remoteId, o.error, o.refund.has_value()};
}

QCoro::Task<core::CursorPage<SmsNumberListing>> SmsAdminApi::listNumbers(std::optional<QString> cursor,
                                                                         int limit) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("sms/numbers")),
                   {{QStringLiteral("limit"), QString::number(limit)}, {QStringLiteral("cursor"), cursor}}));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<SmsNumberListing>::fromJson(reply.data);
}

QCoro::Task<SmsUsageReport> SmsAdminApi::usageReport() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("sms/usage/report"))));
  const platform::Response reply = co_await std::move(sending);
  co_return SmsUsageReport::fromJson(objectOf(reply));
}

QCoro::Task<QList<SmsCap>> SmsAdminApi::caps() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("sms/caps"))));
  const platform::Response reply = co_await std::move(sending);
  // An absent key gives an undefined value, so it fails the array test just as null does, while an
  // empty array passes and yields an empty list. One bad item throws and drops the caps already
  // decoded, so the caller gets the full list or an error.
  const QJsonValue items = objectOf(reply).value(QStringLiteral("items"));
  if (!items.isArray()) throw core::DecodeError("SmsCapList: \"items\" is missing or not a list");
  QList<SmsCap> out;
  for (const QJsonValue& v : items.toArray()) {
    if (!v.isObject()) throw core::DecodeError("SmsCapList: an item is not a JSON object");
    out.append(SmsCap::fromJson(v.toObject()));
  }
  co_return out;
}

namespace {
// Both pairs are present in the result, with an empty optional for what the caller left out; a
// limit of 200 becomes the text "200".
core::OptionalPairs pageQuery(const std::optional<QString>& cursor, std::optional<int> limit) {
  return {{QStringLiteral("cursor"), cursor},
          {QStringLiteral("limit"), limit ? std::optional<QString>(QString::number(*limit)) : std::nullopt}};
}
}  // namespace

QCoro::Task<core::CursorPage<GlobalEsimOrder>> GlobalEsimOrdersApi::listOrders(std::optional<QString> cursor,
                                                                               std::optional<int> limit) const {
  QCoro::Task<platform::Response> sending = send(
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("system/gesim/orders")), pageQuery(cursor, limit)));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<GlobalEsimOrder>::fromJson(reply.data);
}

QCoro::Task<core::CursorPage<ImsEsimOrder>> ImsEsimOrdersApi::listOrders(std::optional<QString> cursor,
                                                                         std::optional<int> limit) const {
  QCoro::Task<platform::Response> sending = send(compose(
      QStringLiteral("GET"), core::ApiPath(QStringLiteral("system/ims/esim/orders")), pageQuery(cursor, limit)));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<ImsEsimOrder>::fromJson(reply.data);
}

}  // namespace tarn::admin
