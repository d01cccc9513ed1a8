/*
 * Defines the agent records' shared code and the small rules around them: which contact data a
 * lead card lists, how long a snooze lasts, and which group a follow-up falls into. The grouping
 * parses the due text, compares it with the given time and then with the next local midnight from
 * ICU. The functions keep no changing state; bad input gives a fallback value instead of an error.
 */
#include "app/contactcentre/agent/agent_records.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <memory>

#include "app/core/records/record_io.h"

namespace tarn::contactcentre {

TARN_RECORD_DEFINE(WaitingCall)
TARN_RECORD_DEFINE(AgentQueue)
TARN_RECORD_DEFINE(AgentStatus)
TARN_RECORD_DEFINE(Disposition)
TARN_RECORD_DEFINE(CallDisposition)
TARN_RECORD_DEFINE(PreviewLead)
TARN_RECORD_DEFINE(FollowUp)

std::optional<QString> trimmedOrNone(const QString& typed) {
  const QString t = typed.trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

const QStringList& previewOutcomes() {
  static const QStringList o = {QStringLiteral("human"),   QStringLiteral("no_answer"), QStringLiteral("busy"),
                                QStringLiteral("machine"), QStringLiteral("failed"),    QStringLiteral("opted_out")};
  return o;
}

QList<LeadDataLine> leadDataEntries(const std::optional<QJsonValue>& data) {
  QList<LeadDataLine> out;
  if (!data || !data->isObject()) return out;
  const QJsonObject o = data->toObject();
  // The limit counts lines kept, so skipped entries do not use it up.
  for (auto it = o.begin(); it != o.end() && out.size() < 12; ++it) {
    const QJsonValue v = it.value();
    // Only nulls and empty texts are dropped; false, 0 and empty objects still get a line.
    if (v.isNull() || v.isUndefined() || (v.isString() && v.toString().isEmpty())) continue;
    QString text;
    if (v.isObject())
      text = QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    else if (v.isArray())
      text = QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    else if (v.isBool())
      text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (v.isDouble())
      text = QString::number(v.toDouble(), 'g', 15);
    else
      text = v.toString();
    out.append({it.key(), text});
  }
  return out;
}

QString followUpGroupName(FollowUpGroup group) {
  switch (group) {
    case FollowUpGroup::overdue:
      return QStringLiteral("overdue");
    case FollowUpGroup::today:
      return QStringLiteral("today");
    case FollowUpGroup::upcoming:
      break;
  }
  return QStringLiteral("upcoming");
}

QString followUpSnoozeName(FollowUpSnooze snooze) {
  switch (snooze) {
    case FollowUpSnooze::hour:
      return QStringLiteral("hour");
    case FollowUpSnooze::tomorrow:
      return QStringLiteral("tomorrow");
    case FollowUpSnooze::threeDays:
      break;
  }
  return QStringLiteral("threeDays");
}

// These are fixed spans: "tomorrow" is 86400 seconds, not the next calendar day, so the clock time
// shifts when DST changes in between.
qint64 followUpSnoozeSeconds(FollowUpSnooze snooze) {
  switch (snooze) {
    case FollowUpSnooze::hour:
      return 3600;
    case FollowUpSnooze::tomorrow:
      return 24 * 3600;
    case FollowUpSnooze::threeDays:
      break;
  }
  return 3 * 24 * 3600;
}

namespace {

QDateTime parseIso(const QString& text) {
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
  return t;
}

// The start of the local day after `now`'s, in ICU's zone rules (a DST change included); the
// zone is the host's as TZ names it at this moment.
std::optional<qint64> nextLocalMidnightMs(const QDateTime& now) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  UErrorCode status = U_ZERO_ERROR;
  // createInstance() takes ownership of the zone, hence release().
  std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(zone.release(), status));
  if (U_FAILURE(status) || !cal) return std::nullopt;
  cal->setTime(UDate(now.toMSecsSinceEpoch()), status);
  // Moves the date first and clears the clock afterwards: 9 May 15:30 becomes 10 May 15:30, then
  // 10 May 00:00. Calendar arithmetic stays right on days of 23 or 25 hours.
  cal->add(UCAL_DATE, 1, status);
  cal->set(UCAL_HOUR_OF_DAY, 0);
  cal->set(UCAL_MINUTE, 0);
  cal->set(UCAL_SECOND, 0);
  cal->set(UCAL_MILLISECOND, 0);
  const UDate midnight = cal->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return qint64(midnight);
}

}  // namespace

FollowUpGroup followUpGroupOf(const QString& dueAt, const QDateTime& now) {
  const QDateTime due = parseIso(dueAt);
  // Validity is tested before the comparison, and a due time equal to `now` counts as overdue.
  if (!due.isValid() || due <= now) return FollowUpGroup::overdue;
  const std::optional<qint64> midnight = nextLocalMidnightMs(now);
  if (!midnight) return FollowUpGroup::upcoming;
  // Both sides are epoch milliseconds, so the offset in the due text does not matter. Due exactly
  // at midnight is already upcoming.
  return due.toMSecsSinceEpoch() < *midnight ? FollowUpGroup::today : FollowUpGroup::upcoming;
}

}  // namespace tarn::contactcentre
