#pragma once
// The REST work of the console's calls and routing pages, one object per signed-in account
// (recreated when the account changes; it holds only the account's ApiClient):
//   fetchLiveCalls / fetchMonitorableCallIds / monitorCall / dropCall   live calls
//   fetchQueueOverviews    every queue (at most 10 pages of 200) joined with the supervisor's live
//                          picture (a failed picture counts as none), by number as text
//   fetchScheduleCards     one GET /api/v1/schedule-status ?limit=200, by name
//   loadDayHours           the schedule's weekday (and, with a date, that date's entry)
//   saveDayHours           rereads the schedule; a moved version fails with 412
//                          "VELK-PRECONDITION-FAILED" and writes nothing; else PATCH with If-Match
//   forceSchedule / clearScheduleOverride / addHoliday   the override and a one-day holiday
//   fetchUserStatus / switchUserStatus / setTemporaryUserStatus / endTemporaryUserStatus
//                          a colleague's status (the PATCH reply is the new view)
// Every operation but the live picture read runs inside guardAdminCall: callers see ApiError
// only. Signed out, they fail as unreachable. Ids are single path segments.
// Threading: event loop only.

#include "app/admin/people/calls/admin_live_calls.h"
#include "app/admin/routing/forwarding/routing_forwarding.h"
#include "app/admin/routing/hours/routing_hours.h"
#include "app/admin/routing/queues/routing_queues.h"

#include <chrono>

namespace tarn::admin {

class CallConsoleRepository final : public LiveCallsSource {
 public:
  explicit CallConsoleRepository(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

  QCoro::Task<QList<LiveCallRow>> fetchLiveCalls(QDateTime now) override;
  QCoro::Task<QSet<QString>> fetchMonitorableCallIds() override;
  QCoro::Task<void> monitorCall(QString callId, AdminMonitorMode mode) override;
  QCoro::Task<void> dropCall(QString callId) override;

  QCoro::Task<QList<QueueOverviewRow>> fetchQueueOverviews();

  QCoro::Task<QList<ScheduleRow>> fetchScheduleCards();
  QCoro::Task<DayEditorModel> loadDayHours(QString scheduleId, int weekday, std::optional<QDate> date);
  QCoro::Task<void> saveDayHours(DayEditorModel form, EditableSpans spans, bool onlyThisDate);
  QCoro::Task<void> forceSchedule(QString scheduleId, std::chrono::minutes duration, QString state);
  QCoro::Task<void> clearScheduleOverride(QString scheduleId);
  QCoro::Task<void> addHoliday(QString holidaySetId, QDate date, QString name);

  QCoro::Task<UserStatusView> fetchUserStatus(QString userId);
  QCoro::Task<UserStatusView> switchUserStatus(QString userId, QString statusId);
  QCoro::Task<UserStatusView> setTemporaryUserStatus(QString userId, QString statusId, std::chrono::seconds duration);
  QCoro::Task<UserStatusView> endTemporaryUserStatus(QString userId);

 private:
  template <typename T>
  QCoro::Task<T> guarded(std::function<QCoro::Task<T>(core::ApiClient&)> work);
  QCoro::Task<UserStatusView> patchUserStatus(QString userId, core::StatusChange change);

  std::shared_ptr<core::ApiClient> api_;
};

extern const platform::Provider<std::shared_ptr<CallConsoleRepository>> callConsoleRepositoryProvider;
// The queues tab's list and the office-hours tab's cards; the pages invalidate them after a change.
extern const platform::FutureProvider<QList<QueueOverviewRow>> queueOverviewProvider;
extern const platform::FutureProvider<QList<ScheduleRow>> officeHoursCards;

}  // namespace tarn::admin
