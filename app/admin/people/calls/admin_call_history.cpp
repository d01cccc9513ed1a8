/*
 * Turns a call query into the server's filter strings, fetches one page of call records and copies
 * them into console rows, and holds the rules that sort a row into failed, answered or missed.
 * fetchCallHistory() ties the first parts together; the label and result functions work on a
 * finished row without any further request.
 */
#include "app/admin/people/calls/admin_call_history.h"

#include "app/core/history/history_api.h"
#include "app/core/http/api_failure.h"

namespace tarn::admin {

namespace {
// Indexed by the enum's value, so the order must match AdminCallDirection and AdminCallResult. A
// new enumerator needs a name here and a higher limit in the lookup loops.
const char* const kDirections[] = {"all", "inbound", "outbound", "internal"};
const char* const kResults[] = {"all", "answered", "missed", "failed"};
}  // namespace

QString directionName(AdminCallDirection d) { return QLatin1String(kDirections[static_cast<int>(d)]); }
QString resultName(AdminCallResult r) { return QLatin1String(kResults[static_cast<int>(r)]); }

std::optional<AdminCallDirection> directionFromName(const QString& name) {
  for (int i = 0; i < 4; ++i)
    if (name == QLatin1String(kDirections[i])) return static_cast<AdminCallDirection>(i);
  return std::nullopt;
}

std::optional<AdminCallResult> resultFromName(const QString& name) {
  for (int i = 0; i < 4; ++i)
    if (name == QLatin1String(kResults[i])) return static_cast<AdminCallResult>(i);
  return std::nullopt;
}

// Filled by position: the order must follow the fields of AdminCallRow. Neighbours of the same
// type, such as talkMs and ringMs, could be swapped without a compile error.
AdminCallRow adminCallRow(const recents::CallRecord& r) {
  return {r.id,           r.startTime, r.direction,    r.disposition,  r.caller,     r.callerName, r.callee,
          r.answeredBy,   r.did,       r.answerTime,   r.endTime,      r.talkMs,     r.ringMs,     r.queueWaitMs,
          r.sipFinalCode, r.hangupBy,  r.hangupReason, r.rejectReason, r.rejectText, r.mos,        r.oneWayAudio};
}

// The start time is always limited by the period; "all" and a blank number add no filter. One
// result can cover several dispositions, as missed does with busy and voicemail.
QStringList adminCallFilters(const AdminCallQuery& q, const QDateTime& now) {
  QStringList out{QStringLiteral("start_time:gte:") + adminFilterTime(adminPeriodStart(q.period, now))};
  if (q.direction != AdminCallDirection::all) out.append(QStringLiteral("direction:eq:") + directionName(q.direction));
  switch (q.result) {
    case AdminCallResult::answered:
      out.append(QStringLiteral("disposition:eq:answered"));
      break;
    case AdminCallResult::missed:
      out.append(QStringLiteral("disposition:in:missed,no_answer,busy,voicemail"));
      break;
    case AdminCallResult::failed:
      out.append(QStringLiteral("disposition:in:failed,rejected"));
      break;
    case AdminCallResult::all:
      break;
  }
  const QString number = q.number.trimmed();
  if (!number.isEmpty()) out.append(QStringLiteral("number:contains:") + number);
  return out;
}

// An answer time is enough, whatever the disposition says.
bool isAnsweredAdminCall(const AdminCallRow& c) { return c.disposition == u"answered" || c.answerTime.has_value(); }

// The order decides: a reject reason makes even an answered call failed, while a final code counts
// only for an unanswered one. Unanswered with 486 is missed, with 503 failed; answered with 503 is
// not failed.
bool isFailedAdminCall(const AdminCallRow& c) {
  if (c.disposition == u"failed") return true;
  if (c.rejectReason && !c.rejectReason->isEmpty()) return true;
  if (isAnsweredAdminCall(c)) return false;
  return c.sipFinalCode >= 500;
}

QString adminCallResultOf(const AdminCallRow& c) {
  if (isFailedAdminCall(c)) return QStringLiteral("failed");
  return isAnsweredAdminCall(c) ? QStringLiteral("answered") : QStringLiteral("missed");
}

// A name of spaces only counts as none, so the bare number is shown.
QString adminCallerLabel(const AdminCallRow& c) {
  if (!c.callerName.trimmed().isEmpty()) return c.callerName + QStringLiteral(" (") + c.caller + u')';
  return c.caller;
}

QCoro::Task<AdminCallPage> AdminRepository::fetchCallHistory(AdminCallQuery query, QDateTime now,
                                                             std::optional<QString> cursor) {
  // A local copy, so the lambda captures the client and not this.
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<AdminCallPage> guarded =
      core::guardAdminCall<AdminCallPage>([api, query, now, cursor]() -> QCoro::Task<AdminCallPage> {
        // Thrown inside the guarded lambda, so it takes the same way out as a request error.
        if (!api) throw core::ApiError({}, std::nullopt, true);
        QCoro::Task<recents::CallRecordPage> listing =
            api->group<recents::CdrApi>().listCdr(cursor, adminCallFilters(query, now), 50);
        const recents::CallRecordPage page = co_await std::move(listing);
        AdminCallPage out{{}, page.nextCursor};
        for (const recents::CallRecord& r : page.items) out.rows.append(adminCallRow(r));
        co_return out;
      });
  co_return co_await std::move(guarded);
}

}  // namespace tarn::admin
