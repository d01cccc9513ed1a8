#pragma once
// The states of the hours tab and of the day editor.
//   HoursTabState   the schedule cards; per card one action at a time (its busy mark). Forcing
//                   a state asks for a duration first (durationAsked); forcing "closed" or a
//                   break, which takes the schedule out of service, then passes
//                   confirmAdminAction. Adding today as a holiday reads the schedule's holiday
//                   set, then asks (holidayAsked). A failed load shows its error, also over
//                   cards read before, and keeps it through the retry until a load succeeds
//   DayEditorState  one schedule's day: today only or every week, the spans, the save
// A result that arrives after its page is gone is dropped.
// Threading: event loop only.

#include "app/admin/routing/hours/routing_hours.h"
#include "app/admin/routing/queues/routing_queues_state.h"

#include <QtCore/QSet>
#include <QtCore/QVariantList>

namespace tarn::admin {

struct ScheduleCardView {
  QString id;
  QString name;
  QString stateKey;
  QString tone;
  QString whyKey;
  QVariantMap whyArgs;
  QString mode;
  bool busy = false;
  bool operator==(const ScheduleCardView&) const = default;
};

ScheduleCardView scheduleCardView(const ScheduleRow& row, bool busy, const QLocale& locale);

class HoursTabState : public RoutingPageState {
  Q_OBJECT
  Q_PROPERTY(QObject* cards READ cardsObject CONSTANT)
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "empty", "list"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool canAddHoliday READ canAddHoliday NOTIFY changed)
  Q_PROPERTY(bool canEditDay READ canEditDay NOTIFY changed)
  // The open question: "" none, "duration" (durationState) or "holiday" (holidayDate, holidaySet)
  Q_PROPERTY(QString asking READ asking NOTIFY changed)
  Q_PROPERTY(QString durationState READ durationState NOTIFY changed)
  Q_PROPERTY(QVariantList durations READ durations CONSTANT)  // [{minutes, key, n}]
  Q_PROPERTY(QString holidayDate READ holidayDate NOTIFY changed)
  Q_PROPERTY(QString holidaySet READ holidaySet NOTIFY changed)

 public:
  explicit HoursTabState(QObject* parent = nullptr);
  ~HoursTabState() override;

  Q_INVOKABLE void start();
  Q_INVOKABLE void reload();
  Q_INVOKABLE void setMode(const QString& scheduleId, const QString& mode);
  Q_INVOKABLE void forceBreak(const QString& scheduleId);
  Q_INVOKABLE void addHolidayToday(const QString& scheduleId);
  // The duration sheet's answer (0: closed without a choice).
  Q_INVOKABLE void answerDuration(int minutes);
  // The holiday's name is the catalogue's text "app.admin.hours_holiday_name", from the view.
  Q_INVOKABLE void answerHoliday(bool yes, const QString& holidayName);
  // What the day editor of this card needs: {scheduleId, name, date (ISO), weekday}.
  Q_INVOKABLE QVariantMap dayEditorArgs(const QString& scheduleId) const;

  QCoro::Task<void> forceTask(QString scheduleId, QString state);
  QCoro::Task<void> addHolidayTask(QString scheduleId);

  QObject* cardsObject() { return cards_.get(); }
  platform::KeyedListModel<ScheduleCardView>& cards() { return *cards_; }
  QString phase() const;
  QString errorKey() const { return errorKey_; }
  bool canAddHoliday() const { return canAddScheduleHoliday(permissions_); }
  bool canEditDay() const { return canEditScheduleDay(permissions_); }
  QString asking() const { return asking_; }
  QString durationState() const { return durationState_; }
  QVariantList durations() const;
  QString holidayDate() const { return holidayDate_; }
  QString holidaySet() const { return holidaySet_; }

 signals:
  void changed();
  void reloaded();
  void durationAnswered(int minutes);
  void holidayAnswered(bool yes);

 private:
  void show();
  std::optional<ScheduleRow> rowOf(const QString& id) const;
  QCoro::Task<void> runCard(QString id, std::function<QCoro::Task<void>()> work, QString successKey);

  std::unique_ptr<platform::KeyedListModel<ScheduleCardView>> cards_;
  types::PermissionState permissions_;
  std::optional<QList<ScheduleRow>> rows_;
  QSet<QString> busy_;
  QString errorKey_;
  bool reloading_ = false;
  QString asking_;
  QString durationState_;
  QString holidayDate_;
  QString holidaySet_;
  QString holidayName_;
  bool started_ = false;
};

struct SpanView {
  QString key;  // the index from 0
  QString start;
  QString end;
  bool operator==(const SpanView&) const = default;
};

class DayEditorState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "ready"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(int weekday READ weekday NOTIFY changed)
  Q_PROPERTY(QString date READ date NOTIFY changed)
  Q_PROPERTY(bool todayOnly READ todayOnly WRITE setTodayOnly NOTIFY changed)
  Q_PROPERTY(bool closedAllDay READ closedAllDay WRITE setClosedAllDay NOTIFY changed)
  Q_PROPERTY(QObject* spans READ spansObject CONSTANT)
  Q_PROPERTY(int spanCount READ spanCount NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(QString validationError READ validationError NOTIFY changed)

 public:
  explicit DayEditorState(QObject* parent = nullptr);
  ~DayEditorState() override;

  // date: the schedule's own today (ISO); weekday 1..7.
  Q_INVOKABLE void open(const QString& scheduleId, const QString& name, const QString& date, int weekday);
  Q_INVOKABLE void reload();
  Q_INVOKABLE void addSpan();
  Q_INVOKABLE void removeSpan(int index);
  // The picker's starting hour and minute for a span's start or end: [hour, minute].
  Q_INVOKABLE QVariantList pickerStart(int index, bool end) const;
  Q_INVOKABLE void pickTime(int index, bool end, int hour, int minute);
  Q_INVOKABLE void save();
  QCoro::Task<void> loadTask();
  QCoro::Task<void> saveTask();

  QString phase() const;
  QString errorKey() const { return errorKey_; }
  QString name() const { return name_; }
  int weekday() const { return weekday_; }
  QString date() const { return date_ ? core::formatIsoDate(*date_) : QString(); }
  bool todayOnly() const { return todayOnly_; }
  void setTodayOnly(bool on);
  bool closedAllDay() const { return spans_.isEmpty(); }
  void setClosedAllDay(bool on);
  QObject* spansObject() { return spanModel_.get(); }
  int spanCount() const { return int(spans_.size()); }
  const EditableSpans& spans() const { return spans_; }
  bool saving() const { return saving_; }
  QString validationError() const { return validationError_; }

 signals:
  void changed();
  void toast(const QString& key, const QVariantMap& args);
  void closed();

 private:
  void setSpans(EditableSpans spans);

  std::unique_ptr<platform::KeyedListModel<SpanView>> spanModel_;
  QString scheduleId_;
  QString name_;
  int weekday_ = 1;
  std::optional<QDate> date_;
  std::optional<DayEditorModel> model_;
  EditableSpans spans_;
  bool todayOnly_ = true;
  bool saving_ = false;
  bool loading_ = false;
  QString errorKey_;
  QString validationError_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::admin
