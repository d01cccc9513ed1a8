/*
 * Turns a JSON call record into a CallRecord and derives from it what lists show and what calling
 * back dials. fromJson cuts the integer fields to whole numbers before the strict reader sees
 * them; toJson adds the keys that the writer left out. Missed and blocked states are computed from
 * the stored text fields each time. For dialling, otherPartyNumber picks the side of the call,
 * dialableTarget checks its form, and callBackNumber chains the two. The functions here keep no
 * state between calls apart from constant patterns and lists.
 */
#include "app/core/history/call_record.h"

#include "app/core/numbers/number_format.h"
#include "app/core/records/record_io.h"
#include "app/types/enums/date_time.h"

#include <QtCore/QJsonValue>
#include <QtCore/QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace tarn::recents {

namespace {
// These are the keys of all qint64 fields in TARN_CALL_RECORD, optional ones included. A new
// integer field has to be added here too, or a real such as 12.7 reaches the strict reader uncut.
// The double field "mos" stays out, because its fraction matters.
const char* const kIntegerKeys[] = {"cost_micros", "hold_ms",        "leg_count", "queue_wait_ms",
                                    "ring_ms",     "sip_final_code", "talk_ms"};

const QRegularExpression& dialTargetPattern() {
  static const QRegularExpression p(QStringLiteral("^\\+?[0-9A-Za-z*#_]{1,32}$"));
  return p;
}
}  // namespace

CallRecord CallRecord::fromJson(const QJsonObject& o) {
  // The server may send integers as reals; they count by their integer part.
  QJsonObject whole = o;
  for (const char* key : kIntegerKeys) {
    const QJsonValue v = o.value(QLatin1String(key));
    // Only numbers are replaced: 12.7 becomes 12 and -1.5 becomes -1. A missing key, a null or a
    // text stays as it came, so that the reader judges it.
    if (v.isDouble() && std::isfinite(v.toDouble())) whole.insert(QLatin1String(key), std::trunc(v.toDouble()));
  }
  return core::records::read<CallRecord>(whole, QStringLiteral("CallRecord"));
}

QJsonObject CallRecord::toJson() const {
  QJsonObject o = core::records::write(*this);
  // Fills in null for each declared field whose key the writer did not emit, so the key set does
  // not depend on which optional values are present.
  forEachField([&](const auto& f) {
    if (!o.contains(QLatin1String(f.key))) o.insert(QLatin1String(f.key), QJsonValue::Null);
  });
  return o;
}

TARN_RECORD_DEFINE_TEXT(CallRecord)

bool CallRecord::isBlocked() const { return rejectReason.value_or(QString()).startsWith(u"blocked_by_"); }

// The blocked test matters because a blocked call is also inbound and unanswered; without it, it
// would count as missed.
bool CallRecord::isMissed() const { return direction == u"inbound" && disposition != u"answered" && !isBlocked(); }

bool CallRecord::isLocal() const { return id.startsWith(u"local:"); }

std::optional<QDateTime> seenAtOf(const QJsonObject& reply) {
  const QJsonValue v = reply.value(QStringLiteral("seen_at"));
  if (!v.isString()) return std::nullopt;
  return types::parseDateTimeOrNull(v.toString());
}

bool isUnseenMissed(const CallRecord& record, const std::optional<QDateTime>& seenAt) {
  // A mark equal to the start time counts as seen.
  return record.isMissed() && (!seenAt || *seenAt < record.startTime);
}

QStringList buildCallFilters(const QString& userId, bool missedOnly) {
  QStringList filters{QStringLiteral("user_id:eq:") + userId};
  if (missedOnly) filters << QStringLiteral("direction:eq:inbound") << QStringLiteral("disposition:eq:no_answer");
  return filters;
}

QString formatTalkTime(qint64 ms) {
  // Rounding comes before the split into minutes and seconds: 59,600 ms becomes 60 s and reads
  // "1:00", where rounding the seconds alone would give "0:60".
  const auto seconds = static_cast<qint64>(std::llround(static_cast<double>(ms) / 1000.0));
  const qint64 minutes = seconds / 60;
  qint64 rest = seconds % 60;
  if (rest < 0) rest += 60;
  return QString::number(minutes) + u':' + QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
}

QString callDirectionLabel(const std::function<QString(const QString&)>& text, const CallRecord& record) {
  QString key;
  // Missed is tested first, since a missed call is inbound and would otherwise get the plain "in"
  // label. A blocked inbound call is not missed and does end there.
  if (record.isMissed())
    key = QStringLiteral("app.history.missed");
  else if (record.direction == u"outbound")
    key = QStringLiteral("app.history.out");
  else if (record.direction == u"internal")
    key = QStringLiteral("app.history.internal");
  else
    key = QStringLiteral("app.history.in");
  QString label = text(key);
  if (record.talkMs > 0) label += QStringLiteral(" · ") + formatTalkTime(record.talkMs);
  return label;
}

QString dialTargetDigits(const QString& text) {
  QString t = text;
  const qsizetype at = t.indexOf(u'@');
  if (at >= 0) t.truncate(at);
  if (t.startsWith(u"sip:"))
    t.remove(0, 4);
  else if (t.startsWith(u"sips:"))
    t.remove(0, 5);
  QString digits;
  for (const QChar c : t)
    if (c >= u'0' && c <= u'9') digits.append(c);
  return digits;
}

bool captionTranscriptMatches(const QString& keptNumber, const QDateTime& keptStart, const QString& number,
                              const QDateTime& callStart) {
  const QString a = dialTargetDigits(keptNumber);
  const QString b = dialTargetDigits(number);
  if (a.isEmpty() || b.isEmpty()) return false;
  constexpr qsizetype kSignificant = 9;
  // Nine trailing digits bridge national and international forms: "+49 30 1234567" and "030
  // 1234567" both end in 301234567. Shorter numbers, such as extensions, must be equal as a whole.
  if (a.size() < kSignificant || b.size() < kSignificant ? a != b : a.right(kSignificant) != b.right(kSignificant))
    return false;
  if (!keptStart.isValid() || !callStart.isValid()) return false;
  // Times are kept to the millisecond: 120 s apart is still the same call, 120.001 s is not.
  return std::abs(keptStart.toUTC().msecsTo(callStart.toUTC())) <= 120'000;
}

// An existing non-empty summary always wins. Without kept captions a device record ("local:" id)
// is refused even when it has talk time.
bool offersOnDeviceCallSummary(const CallRecord& record, bool captionsKept, bool canSummarise) {
  if (!canSummarise || !record.summary.value_or(QString()).isEmpty()) return false;
  return captionsKept || (!record.isLocal() && record.talkMs > 0);
}

QString otherPartyNumber(const CallRecord& record, const std::optional<QString>& myExtension) {
  const QString callee = record.calleeE164.isEmpty() ? record.callee : record.calleeE164;
  if (record.direction == u"outbound") return callee;
  // An internal call can run either way, so the caller is compared with my extension. When the
  // extension is not given, the caller's side is named.
  if (record.direction == u"internal" && myExtension && *myExtension == record.caller) return callee;
  return record.callerE164.isEmpty() ? record.caller : record.callerE164;
}

// Trims, drops one leading scheme in any letter case, cuts at "@", removes separators and only
// then tests the form. "tel:+49 (30) 123-45" gives "+493012345"; an empty text or one with over 32
// characters after an optional "+" gives none.
std::optional<QString> dialableTarget(const QString& recorded) {
  QString t = recorded.trimmed();
  for (const auto scheme : {u"sips:", u"sip:", u"tel:"}) {
    if (t.startsWith(scheme, Qt::CaseInsensitive)) {
      t.remove(0, QStringView(scheme).size());
      break;
    }
  }
  const qsizetype at = t.indexOf(u'@');
  if (at >= 0) t.truncate(at);
  static const QRegularExpression separators(QStringLiteral("[ ().\\-]"));
  t.remove(separators);
  if (!dialTargetPattern().match(t).hasMatch()) return std::nullopt;
  return t;
}

std::optional<QString> callBackNumber(const CallRecord& record, const std::optional<QString>& myExtension) {
  return dialableTarget(otherPartyNumber(record, myExtension));
}

QString callPartyLabel(const CallRecord& record, const QString& number, const QString& fallback,
                       const std::function<QString(const QString&)>& lookup) {
  // The lookup and the number formatter are reached only with a non-empty number.
  if (number.isEmpty()) return fallback;
  const bool internal = record.direction == u"internal";
  const auto named = [&](const QString& name) { return internal ? name + QStringLiteral(" (") + number + u')' : name; };
  if (lookup) {
    const QString name = lookup(number);
    if (!name.isEmpty()) return named(name);
  }
  if (record.direction != u"outbound" && !record.callerName.trimmed().isEmpty())
    return named(record.callerName.trimmed());
  return formatPhoneNumber(number);
}

QString callMetaText(const std::function<QString(const QString&)>& text, const CallRecord& record) {
  const bool missed = record.isMissed();
  QStringList parts;
  if (missed)
    parts << text(QStringLiteral("app.history.missed"));
  else if (record.direction == u"outbound")
    parts << text(QStringLiteral("app.history.out"));
  else if (record.direction == u"internal")
    parts << text(QStringLiteral("app.history.internal"));
  else
    parts << text(QStringLiteral("app.history.in"));
  static const QStringList unanswered{QStringLiteral("no_answer"), QStringLiteral("busy"), QStringLiteral("failed"),
                                      QStringLiteral("cancelled"), QStringLiteral("rejected")};
  // A missed call already says so in its first part, so the outcome is added only to others: an
  // outbound busy call shows direction and "busy". For a blocked call the block text replaces the
  // disposition.
  if (!missed && unanswered.contains(record.disposition))
    parts << text(record.isBlocked() ? QStringLiteral("app.blocklist.result_blocked")
                                     : QStringLiteral("app.history.disp.") + record.disposition);
  if (record.talkMs > 0) parts << formatTalkTime(record.talkMs);
  return parts.join(QStringLiteral(" · "));
}

}  // namespace tarn::recents
