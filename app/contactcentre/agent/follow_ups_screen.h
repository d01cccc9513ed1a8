#pragma once
// FollowUpsScreenState: "/settings/follow-ups". The user's follow-ups grouped into overdue,
// today and upcoming against the time of each build (a header with its count, then the rows by
// due text), done and snooze for one row. Each write sends the row's If-Match; the row's buttons
// are disabled while it runs; a stale answer (409 or 412) says so; every action reloads the list.
// Threading: event loop only.

#include "app/contactcentre/agent/agent_records.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QDateTime>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::contactcentre {

struct FollowUpRow {
  QString rowKey;  // "follow-ups-group-<group>" or "follow-up-<id>"
  bool header = false;
  QString groupKey;  // app.follow_ups.group_<group>
  int count = 0;
  QString id;
  QString text;
  QString due;
  bool overdue = false;
  bool busy = false;
  bool operator==(const FollowUpRow&) const = default;
};

// The rows of a list at `now`: the groups in order, each with its header, empty groups left out.
QList<FollowUpRow> followUpRows(QList<FollowUp> list, const QDateTime& now, const QString& busyId = {});
// The due time as shown: the time alone today, month and day this year, else the short date.
QString followUpDueText(const QString& dueAt, const QDateTime& now);

class FollowUpsScreenState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool provisionedOnly READ provisionedOnly NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)

 public:
  explicit FollowUpsScreenState(QObject* parent = nullptr);
  ~FollowUpsScreenState() override;

  bool provisionedOnly() const { return provisionedOnly_; }
  bool loading() const { return loading_; }
  bool failed() const { return failed_; }
  bool empty() const { return loaded_ && list_.isEmpty(); }
  QObject* rowsObject() { return rows_.get(); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry() { reload(); }
  Q_INVOKABLE void done(const QString& id);
  // `choice`: "hour", "tomorrow" or "threeDays".
  Q_INVOKABLE void snooze(const QString& id, const QString& choice);

 signals:
  void changed();
  void toast(const QString& key);

 private:
  void reload();
  QCoro::Task<void> load(int generation);
  void act(const QString& id, std::optional<FollowUpSnooze> snooze);
  QCoro::Task<void> write(FollowUp followUp, std::optional<FollowUpSnooze> snooze);
  void rebuild();

  QList<FollowUp> list_;
  bool loaded_ = false;
  bool loading_ = false;
  bool failed_ = false;
  bool provisionedOnly_ = false;
  bool started_ = false;
  QString busyId_;
  int generation_ = 0;
  std::unique_ptr<platform::KeyedListModel<FollowUpRow>> rows_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::contactcentre
