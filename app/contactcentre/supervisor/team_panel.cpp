/*
 * Loads the people and opening hours a supervisor may manage and sends the changes made to them.
 * Permissions decide which of the two lists is read, and both are put in place together once the
 * whole load has succeeded. Each command runs as a detached coroutine that checks, after its wait,
 * whether the panel still exists before touching it, then reports through one shared notice.
 * Changing a status takes two steps: chooseStatus fetches the choices and setStatus accepts only
 * one of those.
 */
#include "app/contactcentre/supervisor/team_panel.h"

#include "app/contactcentre/supervisor/supervisor_console.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/user_status_api.h"
#include "app/core/state/permission_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::contactcentre {

namespace {

// Both lists are read as a single page of this size; no further page is asked for.
constexpr int kFirstPage = 100;

}  // namespace

bool canSetTeamStatusOrWriteUsers(const types::PermissionState& p) {
  return p.has(QStringLiteral("team:status")) || p.has(QStringLiteral("users:write"));
}

bool canSetTeamStatusOrControlCalls(const types::PermissionState& p) {
  return p.has(QStringLiteral("team:status")) || p.has(QStringLiteral("calls:control"));
}

// With only the last name "Berg" the joined " Berg" trims to "Berg". With neither name the single
// blank trims to nothing and the email is used.
QString teamPersonName(const contacts::AdminUser& user) {
  const QString name = (user.firstName + u' ' + user.lastName).trimmed();
  return name.isEmpty() ? user.email : name;
}

// Any state other than exactly "open" counts as not open. A row is forced when the schedule
// carries an override, whichever way it points.
TeamScheduleRow teamScheduleRow(const core::ScheduleState& s) {
  return {s.scheduleId, s.name, s.state, s.state == u"open", s.override_.has_value()};
}

// Both models tell their rows apart by id, and the role names are what QML delegates bind to. The
// loader gets callbacks that use this object: how to load, whether data is there, and how to
// announce a change.
TeamPanelState::TeamPanelState(QObject* parent)
    : platform::ViewModel(parent),
      people_(std::make_unique<platform::KeyedListModel<TeamPersonRow>>(
          [](const TeamPersonRow& r) { return r.id; },
          std::vector<platform::ListRole<TeamPersonRow>>{platform::listRole("userId", &TeamPersonRow::id),
                                                         platform::listRole("personName", &TeamPersonRow::name),
                                                         platform::listRole("email", &TeamPersonRow::email)})),
      hours_(std::make_unique<platform::KeyedListModel<TeamScheduleRow>>(
          [](const TeamScheduleRow& r) { return r.id; },
          std::vector<platform::ListRole<TeamScheduleRow>>{platform::listRole("scheduleId", &TeamScheduleRow::id),
                                                           platform::listRole("scheduleName", &TeamScheduleRow::name),
                                                           platform::listRole("scheduleState", &TeamScheduleRow::state),
                                                           platform::listRole("isOpen", &TeamScheduleRow::open),
                                                           platform::listRole("forced", &TeamScheduleRow::forced)})),
      loader_(*this, QStringLiteral("[supervisor] team"),
              {[this] { return load(); }, [this] { return loaded_; }, [this] { emit changed(); }}) {}

// Ends the guards held by running tasks, so a task that resumes later returns without touching the
// destroyed panel.
TeamPanelState::~TeamPanelState() { lifetime_.end(); }

// A repeated start does nothing; reading again goes through retry or a reload.
void TeamPanelState::start() {
  if (!loader_.started()) loader_.start(std::nullopt);
}

void TeamPanelState::retry() { loader_.retry(); }

QCoro::Task<void> TeamPanelState::load() {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  const types::PermissionState permissions = container().read(types::permissionsProvider);
  // Both answers are taken before the first wait and stored with the result, so the sections shown
  // match the lists that were read even if the permissions change meanwhile.
  const bool people = canSetTeamStatusOrWriteUsers(permissions);
  const bool hours = canSetTeamStatusOrControlCalls(permissions);
  // The replies are collected in locals. If the second request fails, the first list is dropped
  // too and the panel keeps what it had.
  QList<contacts::AdminUser> users;
  QList<core::ScheduleState> schedules;
  auto attempt = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        // Throwing lets a missing client end the step in the same way as a failed request.
        if (!api) throw std::runtime_error("signed out");
        if (people) {
          QCoro::Task<core::CursorPage<contacts::AdminUser>> listing =
              api->group<contacts::UsersApi>().listUsers(std::nullopt, QStringLiteral("email"), kFirstPage);
          core::CursorPage<contacts::AdminUser> page = co_await std::move(listing);
          users = std::move(page.items);
        }
        if (hours) {
          QCoro::Task<core::CursorPage<core::ScheduleState>> reading =
              core::schedulesApi(*api).scheduleStatus(kFirstPage);
          core::CursorPage<core::ScheduleState> page = co_await std::move(reading);
          schedules = std::move(page.items);
        }
      },
      "supervisor", "team not read");
  const bool ok = co_await std::move(attempt);
  // The guard must be tested first, since loader_ belongs to the panel and may be gone after the
  // wait.
  if (!alive || !loader_.finish(ok)) co_return;
  // Keeps the limit even if a reply holds more items than were asked for.
  users_ = users.mid(0, kFirstPage);
  schedules_ = schedules.mid(0, kFirstPage);
  showsPeople_ = people;
  showsHours_ = hours;
  loaded_ = true;
  QList<TeamPersonRow> personRows;
  for (const contacts::AdminUser& u : users_) personRows.append({u.id, teamPersonName(u), u.email});
  QList<TeamScheduleRow> scheduleRows;
  for (const core::ScheduleState& s : schedules_) scheduleRows.append(teamScheduleRow(s));
  // A throw from the first call skips the second. The lists for name lookup are already replaced
  // by then, and changed is still emitted below.
  try {
    people_->setItems(personRows);
    hours_->setItems(scheduleRows);
  } catch (const platform::ListModelError& e) {
    qInfo().noquote() << "[supervisor] team not shown:" << e.what();  // a repeated id
  }
  emit changed();
}

void TeamPanelState::say(const QString& key, const QVariantMap& args, bool error) {
  notice_ = supervisorText(key, args);
  noticeIsError_ = error;
  emit changed();
}

// Gives an empty string for an id that is not among the loaded schedules.
QString TeamPanelState::scheduleName(const QString& id) const {
  for (const core::ScheduleState& s : schedules_)
    if (s.scheduleId == id) return s.name;
  return {};
}

QString TeamPanelState::personName(const QString& id) const {
  for (const contacts::AdminUser& u : users_)
    if (u.id == id) return teamPersonName(u);
  return {};
}

void TeamPanelState::force(const QString& scheduleId, const QString& state) {
  // Any other word is dropped without a request or a notice.
  if (state != u"open" && state != u"closed") return;
  platform::detach(forceTask(scheduleId, state), QStringLiteral("[supervisor] team hours"));
}

// No state means the override is deleted, so both commands share one task.
void TeamPanelState::clearForce(const QString& scheduleId) {
  platform::detach(forceTask(scheduleId, std::nullopt), QStringLiteral("[supervisor] team hours"));
}

// Buttons stay enabled while a command runs: each press is its own request.
QCoro::Task<void> TeamPanelState::forceTask(QString scheduleId, std::optional<QString> state) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  // The name is looked up before the wait, because a reload during the request may replace
  // schedules_.
  const QString name = scheduleName(scheduleId);
  auto attempt = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        if (!api) throw std::runtime_error("signed out");
        if (state) {
          QCoro::Task<core::ScheduleOverrideState> sending =
              core::schedulesApi(*api).putOverride(scheduleId, core::ScheduleOverride{60, *state, std::nullopt});
          co_await std::move(sending);
        } else {
          QCoro::Task<void> sending = core::schedulesApi(*api).deleteOverride(scheduleId);
          co_await std::move(sending);
        }
      },
      "supervisor", "team hours failed");
  const bool ok = co_await std::move(attempt);
  if (!alive) co_return;
  if (!ok) {
    say(QStringLiteral("team_failed"), {}, true);
    co_return;
  }
  say(state ? QStringLiteral("team_hours_done") : QStringLiteral("team_hours_cleared"),
      {{QStringLiteral("name"), name}}, false);
  // The rows are not changed locally; the new state and the forced mark come from reading the
  // schedules again.
  loader_.reload();
}

void TeamPanelState::chooseStatus(const QString& userId) {
  platform::detach(chooseStatusTask(userId), QStringLiteral("[supervisor] team status"));
}

// The id is taken by value because the task goes on after the caller's reference may have ended.
QCoro::Task<void> TeamPanelState::chooseStatusTask(QString userId) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  auto attempt = platform::valueOrNothing(
      [&] {
        if (!api) throw std::runtime_error("signed out");
        return core::statusApi(*api).getUserStatus(userId);
      },
      "supervisor", "team status not read");
  const std::optional<core::StatusState> got = co_await std::move(attempt);
  if (!alive) co_return;
  if (!got) {
    say(QStringLiteral("team_failed"), {}, true);
    co_return;
  }
  // The offer is stored before the signal, so a handler that calls setStatus at once is accepted.
  // A later answer replaces the whole offer: after one for user A and then one for user B, only
  // B's choices count.
  offeredFor_ = userId;
  offeredNames_.clear();
  QVariantList items;
  for (const core::StatusDefinition& d : got->statuses) {
    offeredNames_.insert(d.id, d.name);
    items.append(QVariantMap{
        {QStringLiteral("value"), d.id}, {QStringLiteral("label"), d.name}, {QStringLiteral("current"), d.current}});
  }
  emit statusChoice(userId,
                    supervisorText(QStringLiteral("team_status_title"), {{QStringLiteral("name"), personName(userId)}}),
                    items);
}

void TeamPanelState::setStatus(const QString& userId, const QString& statusId) {
  if (userId != offeredFor_ || !offeredNames_.contains(statusId)) return;  // only a status the sheet offered
  platform::detach(setStatusTask(userId, statusId), QStringLiteral("[supervisor] team status"));
}

QCoro::Task<void> TeamPanelState::setStatusTask(QString userId, QString statusId) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  // Both names are read before the wait, since another chooseStatus may replace the offered names
  // while this request runs.
  const QString person = personName(userId);
  const QString status = offeredNames_.value(statusId);
  auto attempt = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        if (!api) throw std::runtime_error("signed out");
        QCoro::Task<core::StatusState> sending =
            core::statusApi(*api).patchUserStatus(userId, core::StatusChange{std::nullopt, statusId, std::nullopt});
        co_await std::move(sending);
      },
      "supervisor", "team status failed");
  const bool ok = co_await std::move(attempt);
  if (!alive) co_return;
  // No reload follows, because the rows hold only id, name and email, and none of these changes
  // with the status.
  if (ok)
    say(QStringLiteral("team_status_done"), {{QStringLiteral("name"), person}, {QStringLiteral("status"), status}},
        false);
  else
    say(QStringLiteral("team_failed"), {}, true);
}

}  // namespace tarn::contactcentre
