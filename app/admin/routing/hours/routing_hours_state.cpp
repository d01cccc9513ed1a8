/*
 * Drives the schedule cards of the hours tab and the editor for one schedule's day. The tab
 * watches officeHoursCards, keeps the last good rows and rebuilds its cards from them and from the
 * busy ids. Its longer actions are coroutines that put a question in asking_, wait for the signal
 * its answer method emits, then write through CallConsoleRepository. The editor loads a model,
 * edits a copy of its spans and saves that, then invalidates officeHoursCards so that the tab's
 * watch brings fresh rows. After a wait, a coroutine checks its alive flag before it touches
 * members again.
 */
#include "app/admin/routing/hours/routing_hours_state.h"

#include "app/admin/people/alerts/admin_alerts_state.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/admin/routing/call_console_repository.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLocale>

#include <QCoro/QCoroSignal>

namespace tarn::admin {

ScheduleCardView scheduleCardView(const ScheduleRow& row, bool busy, const QLocale& locale) {
  // The values are matched to ScheduleCardView by position, so they must follow the field order of
  // the struct; the two empty ones are whyKey and whyArgs, filled below.
  ScheduleCardView v{row.scheduleId,
                     row.name,
                     scheduleStateKey(row.state),
                     scheduleStateTone(row.state),
                     {},
                     {},
                     types::memberName(hoursModeOf(row)),
                     busy};
  // The first match wins: a forced state, then a holiday, then the dated or weekly hours. An
  // override without an end time does not count here, because the text needs a time to show.
  if (row.overrideState && row.overrideUntil) {
    v.whyKey = QStringLiteral("app.admin.hours_forced_until");
    v.whyArgs = {{QStringLiteral("time"), formatDayAndTime(*row.overrideUntil, locale)}};
  } else if (row.holiday) {
    v.whyKey = QStringLiteral("app.admin.hours_reason_holiday");
    v.whyArgs = {{QStringLiteral("name"), *row.holiday}};
  } else {
    v.whyKey = row.reason == u"dated" ? QStringLiteral("app.admin.hours_reason_dated")
                                      : QStringLiteral("app.admin.hours_reason_weekly");
  }
  return v;
}

// --- the tab

HoursTabState::HoursTabState(QObject* parent)
    : RoutingPageState(parent),
      cards_(std::make_unique<platform::KeyedListModel<ScheduleCardView>>(
          [](const ScheduleCardView& r) { return r.id; },
          std::vector<platform::ListRole<ScheduleCardView>>{platform::listRole("scheduleId", &ScheduleCardView::id),
                                                            platform::listRole("scheduleName", &ScheduleCardView::name),
                                                            platform::listRole("stateKey", &ScheduleCardView::stateKey),
                                                            platform::listRole("tone", &ScheduleCardView::tone),
                                                            platform::listRole("whyKey", &ScheduleCardView::whyKey),
                                                            platform::listRole("whyArgs", &ScheduleCardView::whyArgs),
                                                            platform::listRole("mode", &ScheduleCardView::mode),
                                                            platform::listRole("busy", &ScheduleCardView::busy)})) {}

// The watch callbacks capture this and write to its members, so the subscriptions end here, before
// those members are destroyed.
HoursTabState::~HoursTabState() { releaseSubscriptions(); }

void HoursTabState::start() {
  // A second call must not subscribe again, or each change would be handled twice.
  if (started_) return;
  started_ = true;
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    permissions_ = p;
    emit changed();
  });
  // Rows are replaced only by a settled value without an error, so the cards stay in place while a
  // reload runs or after it fails. reloaded fires when loading ends, whether it succeeded or not,
  // and after show(), so a listener already finds the new cards.
  watch(officeHoursCards, [this](const platform::AsyncValue<QList<ScheduleRow>>& v) {
    const bool wasReloading = reloading_;
    reloading_ = v.isLoading();
    if (v.hasValue() && !v.isLoading() && !v.hasError()) {
      rows_ = v.value();
      errorKey_.clear();
    }
    if (v.hasError() && !v.isLoading()) errorKey_ = adminErrorKey(v.error());
    show();
    if (wasReloading && !reloading_) emit reloaded();
  });
}

// The error stays on screen through the retry, until a load succeeds.
void HoursTabState::reload() { container().invalidate(officeHoursCards); }

// Rebuilds every card from rows_ and busy_. Call it after a change to either one, since the list
// holds finished copies and does not follow them by itself.
void HoursTabState::show() {
  QList<ScheduleCardView> views;
  if (rows_)
    for (const ScheduleRow& r : *rows_) views.append(scheduleCardView(r, busy_.contains(r.scheduleId), QLocale()));
  cards_->setItems(views);
  emit changed();
}

// A failed load shows its error, also over a list read before.
QString HoursTabState::phase() const {
  // The error is tested before the rows, which is why it also covers a list that is still held in
  // rows_.
  if (!errorKey_.isEmpty()) return QStringLiteral("error");
  if (!rows_) return QStringLiteral("loading");
  return rows_->isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

// Returns a copy, not a pointer into rows_: the coroutines keep it across waits, during which a
// reload may replace the list.
std::optional<ScheduleRow> HoursTabState::rowOf(const QString& id) const {
  if (rows_)
    for (const ScheduleRow& r : *rows_)
      if (r.scheduleId == id) return r;
  return std::nullopt;
}

QVariantList HoursTabState::durations() const {
  QVariantList out;
  for (int m : overrideDurations()) {
    // Lengths up to 23 hours are given in hours, longer ones in whole days: 120 gives n = 2 with
    // the hours text, 1440 gives n = 1 with the days text.
    const bool hours = m <= 23 * 60;
    out.append(QVariantMap{{QStringLiteral("minutes"), m},
                           {QStringLiteral("key"), hours ? QStringLiteral("app.admin.hours_for_hours")
                                                         : QStringLiteral("app.admin.hours_for_days")},
                           {QStringLiteral("n"), hours ? m / 60 : m / 1440}});
  }
  return out;
}

// An id that is not in the current rows gives an empty map. Date and weekday come from the same
// row.
QVariantMap HoursTabState::dayEditorArgs(const QString& scheduleId) const {
  const std::optional<ScheduleRow> row = rowOf(scheduleId);
  if (!row) return {};
  return {{QStringLiteral("scheduleId"), row->scheduleId},
          {QStringLiteral("name"), row->name},
          {QStringLiteral("date"), core::formatIsoDate(row->today())},
          {QStringLiteral("weekday"), row->weekday()}};
}

// Runs one write with the card marked busy around it. The arguments are taken by value because the
// coroutine outlives the call that started it. The result of the write is not used: the mark is
// lifted after a refused write as well as after a good one.
QCoro::Task<void> HoursTabState::runCard(QString id, std::function<QCoro::Task<void>()> work, QString successKey) {
  const std::shared_ptr<bool> alive = alive_;
  // The mark is set before the write begins, so setMode, forceTask and addHolidayTask already turn
  // away a second action on this card.
  busy_.insert(id);
  show();
  QCoro::Task<bool> writing =
      runWrite(std::move(work), successKey, [this] { container().invalidate(officeHoursCards); });
  co_await std::move(writing);
  if (!*alive) co_return;
  busy_.remove(id);
  show();
}

// Automatic mode clears the override at once; another mode goes through forceTask, which needs a
// duration. An unknown id, an unknown mode name, a busy card or the mode already in force writes
// nothing.
void HoursTabState::setMode(const QString& scheduleId, const QString& mode) {
  const std::optional<ScheduleRow> row = rowOf(scheduleId);
  const std::optional<types::HoursMode> chosen = types::fromName<types::HoursMode>(mode);
  if (!row || !chosen || busy_.contains(scheduleId) || *chosen == hoursModeOf(*row)) {
    show();  // the selector shows the row again
    return;
  }
  if (*chosen == types::HoursMode::auto_) {
    std::shared_ptr<CallConsoleRepository> repo = container().read(callConsoleRepositoryProvider);
    // The closure holds the repository and the id by value, so both last as long as the write.
    platform::detach(runCard(
                         scheduleId, [repo, scheduleId]() { return repo->clearScheduleOverride(scheduleId); },
                         QStringLiteral("app.admin.hours_back")),
                     QStringLiteral("admin hours auto"));
  } else {
    platform::detach(forceTask(scheduleId, types::memberName(*chosen)), QStringLiteral("admin hours force"));
  }
}

// The state goes straight to forceTask without setMode's comparison with the current mode, so a
// schedule already on a break can be given a new duration.
void HoursTabState::forceBreak(const QString& scheduleId) {
  platform::detach(forceTask(scheduleId, QStringLiteral("break")), QStringLiteral("admin hours break"));
}

void HoursTabState::answerDuration(int minutes) {
  // An answer counts only while its own question is open; a late or repeated one is dropped.
  if (asking_ == u"duration") emit durationAnswered(minutes);
}
void HoursTabState::answerHoliday(bool yes, const QString& holidayName) {
  if (asking_ != u"holiday") return;
  // Stored before the signal, which carries only yes or no: addHolidayTask reads the name from
  // this member once it resumes.
  holidayName_ = holidayName;
  emit holidayAnswered(yes);
}

// Asks for a duration, confirms when the state is not open, then writes through runCard. An open
// question on one card blocks new ones on all cards, since asking_ and the answer signals are
// shared by the whole tab.
QCoro::Task<void> HoursTabState::forceTask(QString scheduleId, QString state) {
  const std::shared_ptr<bool> alive = alive_;
  const std::optional<ScheduleRow> row = rowOf(scheduleId);
  if (!row || busy_.contains(scheduleId) || !asking_.isEmpty()) co_return;
  asking_ = QStringLiteral("duration");
  durationState_ = state;
  emit changed();
  // Suspends until answerDuration emits the signal; the card is not marked busy during the
  // question.
  QCoro::Task<int> answered = qCoro(this, &HoursTabState::durationAnswered);
  const int minutes = co_await std::move(answered);
  if (!*alive) co_return;
  // The question is closed before the answer is judged, so a cancelled sheet also leaves the tab
  // free for the next one.
  asking_.clear();
  show();
  // Zero or less means no choice was made; an answer for a tab that is no longer shown starts
  // nothing either.
  if (minutes <= 0 || !shown()) co_return;
  // Closed and break take the schedule out of service: the console's confirmation first.
  if (state != u"open") {
    QCoro::Task<bool> asking = confirm(
        {QStringLiteral("app.admin.hours_force_confirm_title"), QStringLiteral("app.admin.hours_force_confirm_message"),
         QStringLiteral("app.admin.hours_force_confirm")},
        {{QStringLiteral("name"), row->name}});
    const bool go = co_await std::move(asking);
    if (!*alive || !go) co_return;
  }
  std::shared_ptr<CallConsoleRepository> repo = container().read(callConsoleRepositoryProvider);
  QCoro::Task<void> running = runCard(
      scheduleId,
      [repo, scheduleId, state, minutes]() {
        return repo->forceSchedule(scheduleId, std::chrono::minutes(minutes), state);
      },
      QStringLiteral("app.admin.hours_forced"));
  co_await std::move(running);
}

void HoursTabState::addHolidayToday(const QString& scheduleId) {
  platform::detach(addHolidayTask(scheduleId), QStringLiteral("admin hours holiday"));
}

// Works in three steps: read the schedule's holiday set, ask, then write. The busy mark covers the
// read, is off during the question, and is set again by runCard for the write.
QCoro::Task<void> HoursTabState::addHolidayTask(QString scheduleId) {
  const std::shared_ptr<bool> alive = alive_;
  const std::optional<ScheduleRow> row = rowOf(scheduleId);
  if (!row || busy_.contains(scheduleId) || !asking_.isEmpty() || !canAddHoliday()) co_return;
  busy_.insert(scheduleId);
  show();
  std::shared_ptr<CallConsoleRepository> repo = container().read(callConsoleRepositoryProvider);
  std::optional<DayEditorModel> model;
  std::optional<QString> failure;
  // The lambda may capture by reference because these locals live in the coroutine's frame across
  // the wait. No date is passed, as only the holiday set's id and name are used from this model.
  auto attempt = platform::outcomeOf([&] { return repo->loadDayHours(scheduleId, row->weekday(), std::nullopt); });
  platform::Outcome<DayEditorModel> got = co_await std::move(attempt);
  if (got)
    model = std::move(got).value();
  else
    failure = adminErrorKey(got.failure());
  if (!*alive) co_return;
  // Lifted before the shown() test, so that a card does not stay busy when the tab was left during
  // the read.
  busy_.remove(scheduleId);
  show();
  if (!shown()) co_return;
  if (failure) {
    emit toast(*failure, {});
    co_return;
  }
  // Without a set there is nowhere to add the day. The later read of *model->holidaySetId relies
  // on this exit.
  if (!model->holidaySetId) {
    emit toast(QStringLiteral("app.admin.hours_no_holiday_set"), {});
    co_return;
  }
  // The holiday is the schedule's own today, from its wall clock.
  const QDate today = row->today();
  asking_ = QStringLiteral("holiday");
  holidayDate_ = core::formatIsoDate(today);
  holidaySet_ = model->holidaySetName.value_or(QString());
  emit changed();
  QCoro::Task<bool> answered = qCoro(this, &HoursTabState::holidayAnswered);
  const bool yes = co_await std::move(answered);
  if (!*alive) co_return;
  asking_.clear();
  emit changed();
  if (!yes || !shown()) co_return;
  const QString setId = *model->holidaySetId;
  // Copied out of the member, so a later answer cannot change the name of a write under way.
  const QString holidayName = holidayName_;
  QCoro::Task<void> running = runCard(
      scheduleId, [repo, setId, today, holidayName]() { return repo->addHoliday(setId, today, holidayName); },
      QStringLiteral("app.admin.hours_holiday_done"));
  co_await std::move(running);
}

// --- the day editor

DayEditorState::DayEditorState(QObject* parent)
    : platform::ViewModel(parent),
      spanModel_(std::make_unique<platform::KeyedListModel<SpanView>>(
          [](const SpanView& r) { return r.key; },
          std::vector<platform::ListRole<SpanView>>{platform::listRole("spanKey", &SpanView::key),
                                                    platform::listRole("spanStart", &SpanView::start),
                                                    platform::listRole("spanEnd", &SpanView::end)})) {}

// Running coroutines hold their own pointer to this flag; after their wait they see false and
// return without touching the destroyed object.
DayEditorState::~DayEditorState() { *alive_ = false; }

void DayEditorState::open(const QString& scheduleId, const QString& name, const QString& date, int weekday) {
  scheduleId_ = scheduleId;
  name_ = name;
  const QDate d = QDate::fromString(date, Qt::ISODate);
  // A date that does not parse is kept as none, and date() then returns an empty string. The
  // weekday is forced into range: 0 becomes 1, 9 becomes 7.
  date_ = d.isValid() ? std::optional(d) : std::nullopt;
  weekday_ = std::clamp(weekday, 1, 7);
  reload();
}

void DayEditorState::reload() { platform::detach(loadTask(), QStringLiteral("admin day editor load")); }

// Fills the editor from the repository; a call during a running load does nothing. Each load
// returns to today only, and replaces the spans with the dated hours if the day has them,
// otherwise with the weekly ones.
QCoro::Task<void> DayEditorState::loadTask() {
  if (loading_) co_return;
  const std::shared_ptr<bool> alive = alive_;
  loading_ = true;
  errorKey_.clear();
  emit changed();
  std::shared_ptr<CallConsoleRepository> repo = container().read(callConsoleRepositoryProvider);
  try {
    QCoro::Task<DayEditorModel> loading = repo->loadDayHours(scheduleId_, weekday_, date_);
    DayEditorModel model = co_await std::move(loading);
    if (!*alive) co_return;
    model_ = model;
    todayOnly_ = true;
    setSpans(model.datedOpen.value_or(model.weeklyOpen));
  } catch (...) {
    if (!*alive) co_return;
    errorKey_ = adminErrorKey(std::current_exception());
  }
  loading_ = false;
  emit changed();
}

QString DayEditorState::phase() const {
  // A loaded model wins over an error, the reverse of the tab: a failed reload leaves the editor
  // usable.
  if (model_) return QStringLiteral("ready");
  return errorKey_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
}

// Every change of spans_ passes through here, which keeps the list model in step and drops the old
// validation message. Keys are positions: after span 0 of two is removed, the former span 1 has
// key "0".
void DayEditorState::setSpans(EditableSpans spans) {
  spans_ = std::move(spans);
  validationError_.clear();
  QList<SpanView> views;
  for (qsizetype i = 0; i < spans_.size(); ++i) views.append({QString::number(i), spans_[i].start, spans_[i].end});
  spanModel_->setItems(views);
  emit changed();
}

// Switching loads the spans of the chosen scope from the model, so edits made in the other scope
// are not carried over. Setting the same value again keeps them.
void DayEditorState::setTodayOnly(bool on) {
  if (!model_ || on == todayOnly_) return;
  todayOnly_ = on;
  setSpans(on ? model_->datedOpen.value_or(model_->weeklyOpen) : model_->weeklyOpen);
}

void DayEditorState::setClosedAllDay(bool on) {
  // Closed is not a flag of its own but an empty span list, so a request that matches the current
  // state changes nothing.
  if (!model_ || on == spans_.isEmpty()) return;
  setSpans(on ? EditableSpans{} : EditableSpans{{QStringLiteral("09:00"), QStringLiteral("18:00")}});
}

void DayEditorState::addSpan() {
  if (!model_) return;
  EditableSpans spans = spans_;
  // Appended at the end whatever its time; the order is settled only at save, by sortedSpans.
  spans.append(nextSpan(spans));
  setSpans(spans);
}

void DayEditorState::removeSpan(int index) {
  // An index outside the list is ignored. Removing the last remaining span makes the day closed.
  if (index < 0 || index >= spans_.size()) return;
  EditableSpans spans = spans_;
  spans.removeAt(index);
  setSpans(spans);
}

QVariantList DayEditorState::pickerStart(int index, bool end) const {
  if (index < 0 || index >= spans_.size()) return {0, 0};
  const int minutes = parseClockMinutes(end ? spans_[index].end : spans_[index].start).value_or(0);
  // The remainder by 24 turns an end of 1440 minutes into hour 0, the reverse of the midnight rule
  // in pickTime. Text that does not parse also starts at 0:00.
  return {(minutes / 60) % 24, minutes % 60};
}

void DayEditorState::pickTime(int index, bool end, int hour, int minute) {
  if (index < 0 || index >= spans_.size()) return;
  // Each part is limited on its own: hour 25 and minute 75 give 23:59, which is 1439 minutes.
  int m = std::clamp(hour, 0, 23) * 60 + std::clamp(minute, 0, 59);
  if (end && m == 0) m = 1440;  // midnight as an end is the end of the day
  EditableSpans spans = spans_;
  (end ? spans[index].end : spans[index].start) = formatClockMinutes(m);
  setSpans(spans);
}

void DayEditorState::save() { platform::detach(saveTask(), QStringLiteral("admin day editor save")); }

QCoro::Task<void> DayEditorState::saveTask() {
  if (!model_ || saving_) co_return;
  // Checked before anything is sent; the message stays until the next setSpans.
  if (!validateDaySpans(spans_)) {
    validationError_ = QStringLiteral("app.admin.hours_invalid");
    emit changed();
    co_return;
  }
  const std::shared_ptr<bool> alive = alive_;
  saving_ = true;
  emit changed();
  std::shared_ptr<CallConsoleRepository> repo = container().read(callConsoleRepositoryProvider);
  try {
    // Sends a sorted copy, so the spans on screen keep their order if the save fails.
    QCoro::Task<void> saving = repo->saveDayHours(*model_, sortedSpans(spans_), todayOnly_);
    co_await std::move(saving);
  } catch (...) {
    if (!*alive) co_return;
    // After a failure the editor stays open with its edits, and save() can be called again.
    saving_ = false;
    emit changed();
    emit toast(adminErrorKey(std::current_exception()), {});
    co_return;
  }
  if (!*alive) co_return;
  emit toast(QStringLiteral("app.admin.hours_saved"), {});
  container().invalidate(officeHoursCards);
  emit closed();
}

}  // namespace tarn::admin
