#pragma once
// TeamInboxPanelState: the supervisor console's view of the team inbox (its "inboxes" panel,
// which the console loads from this feature by the registry's "supervisor-panel-inboxes"). The
// waiting conversations (offered, then open, newest message first) and the assigned ones, the
// first page of each; give one to a person of the routing targets, or close it. Loaded when
// shown and every `refreshMs` (0: never again); loads are not serialised, the last to end wins.
// A failed load before any data is the error view; later ones keep the lists silently. After an
// action, whatever its outcome, the lists are read again.
// Threading: event loop only.

#include "app/inbox/team/inbox_records.h"
#include "app/inbox/team/inbox_repository.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/clock.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::inbox {

// Offered then open, sorted by the last message, newest first.
QList<InboxConversation> waitingConversations(const QList<InboxConversation>& offered,
                                              const QList<InboxConversation>& open);
// The assignee's part of a row's line: a key and its name argument ("" when nobody has it).
struct AssigneeText {
  QString key;   // "inbox_not_assigned" or "inbox_assigned_to"
  QString name;  // the target's label; "" when no user target matches (the unnamed text)
  bool operator==(const AssigneeText&) const = default;
};
AssigneeText assigneeText(const InboxConversation& c, const QList<RouteTarget>& users);

struct TeamInboxRow {
  QString id;
  QString contactName;
  QString channelKind;
  QString assigneeKey;
  QString assigneeName;
  bool unnamed = false;  // an assignee none of the targets names
  qint64 unread = 0;
  bool operator==(const TeamInboxRow&) const = default;
};

class TeamInboxPanelState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY changed)  // "waiting" or "assigned"
  Q_PROPERTY(int waitingCount READ waitingCount NOTIFY changed)
  Q_PROPERTY(int assignedCount READ assignedCount NOTIFY changed)
  Q_PROPERTY(QString busyId READ busyId NOTIFY changed)
  Q_PROPERTY(QString notice READ notice NOTIFY changed)
  Q_PROPERTY(QString noticeArg READ noticeArg NOTIFY changed)
  Q_PROPERTY(bool noticeIsError READ noticeIsError NOTIFY changed)
  // [{id, label}] of the user targets, in their order.
  Q_PROPERTY(QVariantList people READ people NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(int refreshMs READ refreshMs WRITE setRefreshMs NOTIFY changed)

 public:
  explicit TeamInboxPanelState(QObject* parent = nullptr);
  ~TeamInboxPanelState() override;

  bool hasData() const { return waiting_.has_value(); }
  bool failed() const { return failed_; }
  QString filter() const { return filter_; }
  void setFilter(const QString& filter);
  int waitingCount() const { return waiting_ ? int(waiting_->size()) : 0; }
  int assignedCount() const { return int(assigned_.size()); }
  QString busyId() const { return busy_; }
  // A short key (after "app.supervisor_area.") and its `name` argument, "" for none.
  QString notice() const { return notice_; }
  QString noticeArg() const { return noticeArg_; }
  bool noticeIsError() const { return noticeIsError_; }
  QVariantList people() const;
  QObject* rowsObject() { return rows_.get(); }
  const platform::KeyedListModel<TeamInboxRow>& rows() const { return *rows_; }
  int refreshMs() const { return refreshMs_; }
  void setRefreshMs(int ms);
  int loads() const { return loads_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void assign(const QString& conversationId, const QString& userId);
  Q_INVOKABLE void close(const QString& conversationId);

  QCoro::Task<void> load();
  QCoro::Task<void> act(QString conversationId, std::optional<QString> userId);

 signals:
  void changed();

 private:
  void show();

  std::optional<QList<InboxConversation>> waiting_;
  QList<InboxConversation> assigned_;
  RouteTargets targets_;
  QString filter_ = QStringLiteral("waiting");
  bool failed_ = false;
  QString busy_;
  QString notice_;
  QString noticeArg_;
  bool noticeIsError_ = false;
  int refreshMs_ = 0;
  int loads_ = 0;
  bool started_ = false;
  platform::Timer timer_;  // the poll, on the app's timer service
  void poll();
  std::unique_ptr<platform::KeyedListModel<TeamInboxRow>> rows_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::inbox
