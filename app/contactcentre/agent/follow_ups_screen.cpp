/*
 * Builds the rows of a follow-up list and runs the screen that reads and changes it. A read goes
 * through reload and load into list_, and rebuild turns that list into the model's rows. Marking
 * done and snoozing both go through act, which holds one row busy while write talks to the
 * service, and then reload fetches the list again. The generation number decides which read may
 * land, and the lifetime guard stops a coroutine that outlives the screen.
 */
#include "app/contactcentre/agent/follow_ups_screen.h"

#include "app/contactcentre/agent/agent_services.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>

#include <algorithm>

namespace tarn::contactcentre {

QList<FollowUpRow> followUpRows(QList<FollowUp> list, const QDateTime& now, const QString& busyId) {
  // The sort runs once before grouping, so each group inherits the order, and follow-ups with
  // equal due values keep the order they came in.
  std::stable_sort(list.begin(), list.end(), [](const FollowUp& a, const FollowUp& b) { return a.dueAt < b.dueAt; });
  QList<FollowUpRow> out;
  for (const FollowUpGroup group : {FollowUpGroup::overdue, FollowUpGroup::today, FollowUpGroup::upcoming}) {
    QList<FollowUpRow> items;
    for (const FollowUp& f : list) {
      if (followUpGroupOf(f.dueAt, now) != group) continue;
      FollowUpRow r;
      // The two key prefixes differ right after "follow-up" ("-" against "s"), so no id can
      // produce the key of a group header.
      r.rowKey = QStringLiteral("follow-up-") + f.id;
      r.id = f.id;
      r.text = f.text;
      r.due = followUpDueText(f.dueAt, now);
      r.overdue = group == FollowUpGroup::overdue;
      r.busy = !busyId.isEmpty() && f.id == busyId;
      items.append(r);
    }
    // The header is made only after its rows are collected, because it needs their count. Two
    // overdue and one upcoming follow-up give five rows: a header with 2, two rows, a header with
    // 1, one row.
    if (items.isEmpty()) continue;
    FollowUpRow h;
    h.header = true;
    h.rowKey = QStringLiteral("follow-ups-group-") + followUpGroupName(group);
    h.groupKey = QStringLiteral("app.follow_ups.group_") + followUpGroupName(group);
    h.count = int(items.size());
    out.append(h);
    out.append(items);
  }
  return out;
}

QString followUpDueText(const QString& dueAt, const QDateTime& now) {
  QDateTime due = QDateTime::fromString(dueAt, Qt::ISODateWithMs);
  if (!due.isValid()) due = QDateTime::fromString(dueAt, Qt::ISODate);
  // Text that neither ISO form can parse is shown as it came, so the row is never left without a
  // due text.
  if (!due.isValid()) return dueAt;
  const QDateTime local = due.toLocalTime();
  // Both days are taken in local time. At two hours ahead of UTC, 23:30 UTC on 4 May is 01:30 on 5
  // May, and counts as today on the 5th.
  const QDate today = now.toLocalTime().date();
  const QLocale locale;
  // Hours and minutes in the locale's order (some short forms carry seconds).
  QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
  // "h:mm:ss AP" becomes "h:mm AP"; a format without seconds is unchanged.
  timeFormat.remove(QStringLiteral(":ss"));
  const QString time = locale.toString(local.time(), timeFormat);
  if (local.date() == today) return time;
  if (local.date().year() == today.year()) return locale.toString(local.date(), QStringLiteral("d MMM")) + ", " + time;
  return locale.toString(local.date(), QLocale::ShortFormat) + ", " + time;
}

FollowUpsScreenState::FollowUpsScreenState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<FollowUpRow>>(
          [](const FollowUpRow& r) { return r.rowKey; },
          std::vector<platform::ListRole<FollowUpRow>>{
              platform::listRole("rowKey", &FollowUpRow::rowKey), platform::listRole("header", &FollowUpRow::header),
              platform::listRole("groupKey", &FollowUpRow::groupKey), platform::listRole("count", &FollowUpRow::count),
              platform::listRole("followUpId", &FollowUpRow::id),
              platform::listRole("followUpText", &FollowUpRow::text), platform::listRole("due", &FollowUpRow::due),
              platform::listRole("overdue", &FollowUpRow::overdue), platform::listRole("busy", &FollowUpRow::busy)})) {}

// Ends the lifetime first, so a read or write still waiting finds its guard false and touches no
// member.
FollowUpsScreenState::~FollowUpsScreenState() { lifetime_.end(); }

void FollowUpsScreenState::start() {
  if (started_) return;
  started_ = true;
  watch(auth::authStateProvider, [this](const auth::AuthState& a) {
    const bool only = auth::isProvisionedOnly(a);
    // Other changes of the sign-in state leave this flag equal and must not signal the screen.
    if (only == provisionedOnly_) return;
    provisionedOnly_ = only;
    emit changed();
  });
  // A notification's action elsewhere changed the list.
  watch(followUpListRevision, [this](int) {
    if (started_) reload();
  });
}

void FollowUpsScreenState::reload() {
  if (provisionedOnly_) return;
  loading_ = true;
  failed_ = false;
  emit changed();
  // Raising the number makes earlier reads stale. If read 3 answers after read 4 has begun, it is
  // dropped and loading_ stays true until read 4 answers.
  platform::detach(load(++generation_), QStringLiteral("[follow-ups] list"));
}

QCoro::Task<void> FollowUpsScreenState::load(int generation) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<FollowUpService> service = container().read(followUpServiceProvider);
  std::optional<QList<FollowUp>> got;
  auto attempt = platform::valueOrNothing([&] { return service->listAll(); }, "follow-ups", "not read");
  got = co_await std::move(attempt);
  // The guard is tested first, since generation_ can only be read while the screen exists.
  if (!alive || generation != generation_) co_return;
  loading_ = false;
  if (got) {
    list_ = *got;
    loaded_ = true;
  } else {
    // A failed read also drops the earlier list. With loaded_ false, empty() stays false, so a
    // failure is not shown as an empty list.
    failed_ = true;
    loaded_ = false;
    list_.clear();
  }
  rebuild();
}

void FollowUpsScreenState::rebuild() {
  try {
    rows_->setItems(followUpRows(list_, QDateTime::currentDateTime(), busyId_));
  } catch (const platform::ListModelError& e) {
    qInfo().noquote() << "[follow-ups] not shown:" << e.what();  // a repeated id
  }
  // Signalled even when the rows were refused, because the loading and failed flags may have
  // changed too.
  emit changed();
}

void FollowUpsScreenState::done(const QString& id) { act(id, std::nullopt); }

void FollowUpsScreenState::snooze(const QString& id, const QString& choice) {
  // A choice that matches no name falls through the loop and does nothing.
  for (const FollowUpSnooze s : {FollowUpSnooze::hour, FollowUpSnooze::tomorrow, FollowUpSnooze::threeDays})
    if (followUpSnoozeName(s) == choice) return act(id, s);
}

void FollowUpsScreenState::act(const QString& id, std::optional<FollowUpSnooze> snooze) {
  if (!busyId_.isEmpty()) return;  // one write at a time
  const auto it = std::find_if(list_.cbegin(), list_.cend(), [&](const FollowUp& f) { return f.id == id; });
  if (it == list_.cend()) return;
  // Set before the rebuild, so the row is already marked busy when the write starts.
  busyId_ = id;
  rebuild();
  // The follow-up is passed by value, so a reload that replaces list_ during the write cannot
  // change what is being written.
  platform::detach(write(*it, snooze), QStringLiteral("[follow-ups] write"));
}

QCoro::Task<void> FollowUpsScreenState::write(FollowUp followUp, std::optional<FollowUpSnooze> snooze) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<FollowUpService> service = container().read(followUpServiceProvider);
  QString outcome = snooze ? QStringLiteral("app.follow_ups.snoozed") : QStringLiteral("app.follow_ups.marked_done");
  try {
    if (snooze) {
      // The new time counts from now, not from the old due time: at 10:00 UTC an offset of 3600
      // seconds gives 11:00 UTC.
      QCoro::Task<FollowUp> writing =
          service->snoozeUntil(followUp, QDateTime::currentDateTimeUtc().addSecs(followUpSnoozeSeconds(*snooze)));
      (void)co_await std::move(writing);
    } else {
      QCoro::Task<FollowUp> writing = service->markDone(followUp);
      (void)co_await std::move(writing);
    }
  } catch (const platform::HttpException& e) {
    // A failure without a response counts as status 0 and so takes the general failure text.
    const int status = e.response ? e.response->statusCode : 0;
    outcome = status == 409 || status == 412 ? QStringLiteral("app.follow_ups.stale")
                                             : QStringLiteral("app.follow_ups.action_failed");
  } catch (const std::exception&) {
    platform::noteHandledFailure("contactcentre.agent", "the follow-up was not written; the screen says so");
    outcome = QStringLiteral("app.follow_ups.action_failed");
  }
  if (!alive) co_return;
  // Cleared before the reload, on success and failure alike; otherwise act would refuse every
  // later action.
  busyId_.clear();
  emit toast(outcome);
  reload();
}

}  // namespace tarn::contactcentre
