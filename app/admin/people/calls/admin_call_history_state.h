#pragma once
// The call history page and a call's detail page.
//   AdminCallHistoryState  the query (result bar, direction and period in the filter sheet, the
//                          number after a 400 ms pause), paging as on the audit log: every query
//                          change reloads, a reply of an older load is dropped, a failed next page
//                          keeps the list and asks for a toast
//   AdminCallDetailState   one call's fields and its SIP trace (loaded once when the page opens,
//                          only with "audit:read"); an event opens SipEventDetailState
// Threading: event loop only.

#include "app/admin/people/calls/admin_call_history.h"
#include "app/admin/people/logs/admin_logs_state.h"
#include "app/core/state/permission_state.h"

namespace tarn::admin {

struct AdminCallRowView {
  QString id;
  QString title;     // caller label → callee
  QString subtitle;  // when · talk time (answered) · SIP code (failed)
  QString icon;      // "incoming", "missedIncoming", "outgoing", "internal"
  QString tone;      // "missed" or ""
  QString result;    // "answered", "missed", "failed"
  bool operator==(const AdminCallRowView&) const = default;
};
AdminCallRowView adminCallRowView(const AdminCallRow& call, const QLocale& locale);
// The detail's field rows: [{labelKey, value, valueIsKey}].
QVariantList adminCallDetailFields(const AdminCallRow& call, const QLocale& locale);

class AdminCallHistoryState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "empty", "list"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
  Q_PROPERTY(QString direction READ direction NOTIFY changed)
  Q_PROPERTY(QString result READ result NOTIFY changed)
  Q_PROPERTY(QString period READ period NOTIFY changed)
  Q_PROPERTY(bool filtersMarked READ filtersMarked NOTIFY changed)

 public:
  explicit AdminCallHistoryState(QObject* parent = nullptr);
  ~AdminCallHistoryState() override;

  QObject* rowsObject() { return pages_.rowsObject(); }
  platform::KeyedListModel<AdminCallRowView>& rows() { return pages_.rows(); }
  QString phase() const { return pages_.phase(); }
  QString errorKey() const { return pages_.errorKey(); }
  // No more to load below an empty list.
  bool hasMore() const { return pages_.hasMore() && pages_.all() && !pages_.all()->isEmpty(); }
  bool loadingMore() const { return pages_.loadingMore(); }
  QString direction() const { return directionName(query_.direction); }
  QString result() const { return resultName(query_.result); }
  QString period() const { return types::memberName(query_.period); }
  bool filtersMarked() const {
    return query_.direction != AdminCallDirection::all || query_.period != AdminPeriod::week;
  }
  const AdminCallQuery& query() const { return query_; }
  const AdminCallRow* call(const QString& id) const;

  Q_INVOKABLE void start();
  Q_INVOKABLE void reload();
  Q_INVOKABLE void loadMore();
  Q_INVOKABLE void chooseDirection(const QString& name);
  Q_INVOKABLE void chooseResult(const QString& name);
  Q_INVOKABLE void choosePeriod(const QString& name);
  Q_INVOKABLE void typeSearch(const QString& text);

  QCoro::Task<void> reloadTask();
  QCoro::Task<void> loadMoreTask();
  void applyQuery(const AdminCallQuery& query);

 signals:
  void changed();
  void toast(const QString& key);
  void reloaded();

 private:
  std::function<QCoro::Task<AdminCallPage>(std::optional<QString>)> fetcher();

  ConsolePages<AdminCallRow, AdminCallRowView> pages_;
  AdminCallQuery query_;
  bool started_ = false;
  QString pendingSearch_;
  platform::Timer debounce_;
};

struct SipEventRowView {
  QString id;
  QString title;
  bool danger = false;
  QString meta;       // when · trunk · extension
  QString velkCause;  // the chip's code, or ""
  QString causeLine;  // the plain cause of a failed event without a velk cause
  bool operator==(const SipEventRowView&) const = default;
};
SipEventRowView sipEventRowView(const SipEventRow& event, const QLocale& locale);

class AdminCallDetailState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString callId READ callId NOTIFY changed)
  Q_PROPERTY(QString header READ header NOTIFY changed)
  Q_PROPERTY(QString result READ result NOTIFY changed)
  Q_PROPERTY(QVariantList fields READ fields NOTIFY changed)
  Q_PROPERTY(QString sipPhase READ sipPhase NOTIFY changed)  // "hidden", "loading", "error", "none", "list"
  Q_PROPERTY(QString sipErrorKey READ sipErrorKey NOTIFY changed)
  Q_PROPERTY(QObject* events READ eventsObject CONSTANT)

 public:
  explicit AdminCallDetailState(QObject* parent = nullptr);
  ~AdminCallDetailState() override;

  // Opens the call of the history page's list (false when it does not hold it).
  Q_INVOKABLE bool open(QObject* history, const QString& callId);
  void openCall(const AdminCallRow& call);
  // Opens an event of the trace in `target` (a SipEventDetailState).
  Q_INVOKABLE void openEvent(QObject* target, const QString& eventId);
  QCoro::Task<void> loadSipTrace();

  QString callId() const { return call_ ? call_->id : QString(); }
  QString header() const;
  QString result() const { return call_ ? adminCallResultOf(*call_) : QString(); }
  QVariantList fields() const;
  QString sipPhase() const;
  QString sipErrorKey() const { return sipError_; }
  QObject* eventsObject() { return events_.get(); }
  platform::KeyedListModel<SipEventRowView>& events() { return *events_; }

 signals:
  void changed();

 private:
  std::optional<AdminCallRow> call_;
  std::unique_ptr<platform::KeyedListModel<SipEventRowView>> events_;
  std::optional<QList<SipEventRow>> loaded_;
  QString sipError_;
  types::PermissionState permissions_;
  bool watching_ = false;
  int generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::admin
