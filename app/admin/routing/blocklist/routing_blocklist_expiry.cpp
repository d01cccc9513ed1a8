/*
 * Turns the expiry in the form's draft into text and picker values for QML, and writes a pick or a
 * clear back to it. No copy is kept here: reads go to form_.draft(), and changes go through
 * form_.setDraft(), whose changed signal comes back as redraw().
 */
#include "app/admin/routing/blocklist/routing_blocklist_expiry.h"

#include "app/admin/routing/blocklist/routing_blocklist_state.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>

namespace tarn::admin {

// The form is the QObject parent and so deletes this part, which keeps form_ valid for callers.
BlockRuleExpiry::BlockRuleExpiry(BlockRuleFormState& form) : QObject(&form), form_(form) {}

bool BlockRuleExpiry::hasExpiry() const { return form_.draft().expiresAt.has_value(); }

QString BlockRuleExpiry::expiryText() const {
  const BlockRuleDraft& draft = form_.draft();
  if (!draft.expiresAt) return {};
  const QLocale locale;
  return locale.toString(draft.expiresAt->date(), QLocale::ShortFormat) + u' ' +
         locale.toString(draft.expiresAt->time(), QLocale::ShortFormat);
}

// Without an expiry the picker proposes 24 hours ahead: at 14:30 on 10 March it opens on 11 March,
// 14:30. An expiry of 1 March, 09:00 opens on 10 March but keeps 09:00.
QVariantMap BlockRuleExpiry::pickStart() const {
  const BlockRuleDraft& draft = form_.draft();
  const QDateTime at = form_.now();
  const QDateTime start = draft.expiresAt.value_or(at.addSecs(24 * 3600));
  const QDateTime clock = draft.expiresAt.value_or(at);
  // An expiry already past opens the picker at its first day.
  const QDate day = std::max(start.date(), at.date());
  return {{QStringLiteral("date"), day.toString(Qt::ISODate)},
          {QStringLiteral("from"), at.date().toString(Qt::ISODate)},
          {QStringLiteral("to"), at.date().addDays(3650).toString(Qt::ISODate)},
          {QStringLiteral("hour"), clock.time().hour()},
          {QStringLiteral("minute"), clock.time().minute()}};
}

void BlockRuleExpiry::pickExpiry(const QString& day, int hour, int minute) {
  const QDate date = QDate::fromString(day, Qt::ISODate);
  // A malformed day or an out-of-range time leaves the draft untouched.
  if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59) return;
  BlockRuleDraft d = form_.draft();
  d.expiresAt = QDateTime(date, QTime(hour, minute), Qt::LocalTime);
  form_.setDraft(d);
}

void BlockRuleExpiry::clearExpiry() {
  BlockRuleDraft d = form_.draft();
  d.expiresAt.reset();
  form_.setDraft(d);
}

}  // namespace tarn::admin
