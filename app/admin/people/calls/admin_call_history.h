#pragma once
// The console's call history: the company's call records (GET /api/v1/cdr) as rows, the
// query's filters, and the rules the rows show (answered, failed, the caller label, durations).
// Threading: event loop only.

#include "app/admin/people/logs/admin_logs.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::recents {
struct CallRecord;
}

namespace tarn::admin {

enum class AdminCallDirection { all, inbound, outbound, internal };
enum class AdminCallResult { all, answered, missed, failed };
QString directionName(AdminCallDirection d);
QString resultName(AdminCallResult r);
std::optional<AdminCallDirection> directionFromName(const QString& name);
std::optional<AdminCallResult> resultFromName(const QString& name);

struct AdminCallQuery {
  AdminCallDirection direction = AdminCallDirection::all;
  AdminCallResult result = AdminCallResult::all;
  AdminPeriod period = AdminPeriod::week;
  QString number;
  bool operator==(const AdminCallQuery&) const = default;
};

struct AdminCallRow {
  QString id;
  QDateTime start;
  QString direction;
  QString disposition;
  QString caller;
  QString callerName;
  QString callee;
  QString answeredBy;
  QString did;
  std::optional<QDateTime> answerTime;
  std::optional<QDateTime> endTime;
  qint64 talkMs = 0;
  qint64 ringMs = 0;
  qint64 queueWaitMs = 0;
  qint64 sipFinalCode = 0;
  QString hangupBy;
  QString hangupReason;
  std::optional<QString> rejectReason;
  std::optional<QString> rejectText;
  std::optional<double> mos;
  bool oneWayAudio = false;
  bool operator==(const AdminCallRow&) const = default;
};
AdminCallRow adminCallRow(const recents::CallRecord& record);

struct AdminCallPage {
  QList<AdminCallRow> rows;
  std::optional<QString> nextCursor;
};

QStringList adminCallFilters(const AdminCallQuery& query, const QDateTime& now);
bool isAnsweredAdminCall(const AdminCallRow& call);
bool isFailedAdminCall(const AdminCallRow& call);
// "failed", "answered" or "missed" (the pill's text key ends in it).
QString adminCallResultOf(const AdminCallRow& call);
QString adminCallerLabel(const AdminCallRow& call);
// The trace's reference of a call.
inline SipCallRef sipCallRef(const AdminCallRow& call) { return {call.id, call.start, call.endTime}; }

}  // namespace tarn::admin
