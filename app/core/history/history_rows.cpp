/*
 * Builds display rows from call records and keeps them between list updates. hubRowOf does the
 * formatting; HubRowCache::rowOf calls it only for a new or changed record, and sweep() closes a
 * round by dropping the rows that round did not ask for.
 */
#include "app/core/history/history_rows.h"

#include "app/core/numbers/number_format.h"
#include "app/core/support/search_text.h"

#include <QtCore/QRegularExpression>

namespace tarn::recents {

HubRow hubRowOf(const CallRecord& record, const std::function<QString(const QString&)>& text,
                const std::optional<QString>& myExtension, const NameLookup& names) {
  HubRow row;
  row.key = QStringLiteral("call:") + record.id;
  row.recordId = record.id;
  row.number = otherPartyNumber(record, myExtension);
  row.shownNumber = row.number.isEmpty() ? QString() : formatPhoneNumber(row.number);
  row.label = callPartyLabel(record, row.number, text(QStringLiteral("app.history.unknown")), names);
  row.directionLabel = callMetaText(text, record);
  // The order decides: blocked wins over missed, and both win over the direction. An unknown
  // direction falls through to "in".
  if (record.isBlocked())
    row.kind = QStringLiteral("blocked");
  else if (record.isMissed())
    row.kind = QStringLiteral("missed");
  else if (record.direction == u"outbound")
    row.kind = QStringLiteral("out");
  else if (record.direction == u"internal")
    row.kind = QStringLiteral("internal");
  else
    row.kind = QStringLiteral("in");
  const QDateTime local = record.startTime.toLocalTime();
  row.timeText = local.toString(QStringLiteral("HH:mm"));
  // Taken from local time, so a call at 23:30 UTC belongs to the next day at UTC+2.
  row.day = local.date().toString(Qt::ISODate);
  row.local = record.isLocal();
  row.canCallBack = callBackNumber(record, myExtension).has_value();
  row.summary = record.summary.value_or(QString()).trimmed();
  row.start = record.startTime;
  QStringList spoken{row.label};
  spoken << row.directionLabel.split(QStringLiteral(" · "), Qt::SkipEmptyParts) << row.timeText;
  row.spokenName = spoken.join(QStringLiteral(", "));
  return row;
}

bool rowMatchesSearch(const HubRow& row, const QString& query) {
  return core::searchContains(row.label + u' ' + row.number + u' ' + row.shownNumber, query);
}

bool historyTitleIsNumber(const QString& title) {
  // "+1 (555) 0100" matches, but "(555) 0100" does not, because a digit must come first after the
  // optional plus.
  static const QRegularExpression number(QStringLiteral("^\\+?[0-9][0-9 ().\\-]*$"));
  return number.match(title).hasMatch();
}

// A hit compares the record and the extension, not `text`. Use the returned reference before the
// next rowOf, sweep or clear, which may move or remove the row.
const HubRow& HubRowCache::rowOf(const CallRecord& record, const std::function<QString(const QString&)>& text,
                                 const std::optional<QString>& myExtension, const NameLookup& names) {
  auto kept = rows_.find(record.id);
  if (kept != rows_.end() && kept->record == record && kept->myExtension == myExtension) {
    kept->pass = pass_;
    return kept->row;
  }
  Entry made{record, myExtension, hubRowOf(record, text, myExtension, names), pass_};
  if (kept != rows_.end()) {
    *kept = std::move(made);
    return kept->row;
  }
  return rows_.insert(record.id, std::move(made))->row;
}

void HubRowCache::sweep() {
  // With pass_ at 1, rows marked 1 stay and pass_ becomes 2; a second sweep with no rowOf between
  // them would empty the table.
  rows_.removeIf([this](const auto& entry) { return entry.value().pass != pass_; });
  ++pass_;
}

}  // namespace tarn::recents
