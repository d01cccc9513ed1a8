#pragma once
// The states of the forwarding tab and of one colleague's status page.
//   ForwardingConsoleState  the colleagues (people with an extension) that pass the search
//                           (trimmed, lower case, in the name or the extension)
//   UserStatusPageState     one colleague: the status in force and why, the statuses with one
//                           line per rule, and the changes; one change at a time, taps on
//                           status rows are ignored meanwhile; an earlier view stays through a
//                           failed reload
// The rule lines need the catalogue: the view hands its lookup in (setTextLookup).
// Threading: event loop only.

#include "app/admin/routing/forwarding/routing_forwarding.h"
#include "app/admin/routing/queues/routing_queues_state.h"
#include "app/core/directory/directory_records.h"

#include <QtCore/QVariantList>
#include <QtQml/QJSValue>

#include <functional>

namespace tarn::admin {

class CallConsoleRepository;

struct ColleagueRowView {
  QString userId;
  QString name;
  QString extension;
  bool operator==(const ColleagueRowView&) const = default;
};

QList<contacts::DirectoryEntry> filterColleagues(const QList<contacts::DirectoryEntry>& all, const QString& query);

class ForwardingConsoleState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "empty", "list"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)

 public:
  explicit ForwardingConsoleState(QObject* parent = nullptr);
  ~ForwardingConsoleState() override;
  Q_INVOKABLE void start();
  Q_INVOKABLE void reload();
  QObject* rowsObject() { return rows_.get(); }
  QString phase() const;
  QString errorKey() const { return errorKey_; }
  QString query() const { return query_; }
  void setQuery(const QString& text);

 signals:
  void changed();

 private:
  void show();
  std::unique_ptr<platform::KeyedListModel<ColleagueRowView>> rows_;
  QList<contacts::DirectoryEntry> all_;
  bool loaded_ = false;
  bool loading_ = true;
  QString errorKey_;
  QString query_;
  bool started_ = false;
};

struct StatusRowView {
  QString id;
  QString name;
  QString subtitle;
  bool inForce = false;
  bool current = false;
  bool operator==(const StatusRowView&) const = default;
};

class UserStatusPageState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "view"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString inForceName READ inForceName NOTIFY changed)
  Q_PROPERTY(QString sourceKey READ sourceKey NOTIFY changed)
  Q_PROPERTY(QVariantMap sourceArgs READ sourceArgs NOTIFY changed)
  Q_PROPERTY(bool showEnd READ showEnd NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QObject* statuses READ statusesObject CONSTANT)
  // The choice sheet: the status asked about ("" none) and the durations [{hours, key, n}].
  Q_PROPERTY(QString choosing READ choosing NOTIFY changed)
  Q_PROPERTY(QString choosingName READ choosingName NOTIFY changed)
  Q_PROPERTY(QVariantList durations READ durations CONSTANT)

 public:
  explicit UserStatusPageState(QObject* parent = nullptr);
  ~UserStatusPageState() override;

  Q_INVOKABLE void open(const QString& userId, const QString& name);
  Q_INVOKABLE void reload();
  // (key, args) -> text, for the rule lines; called again when the catalogue changes.
  Q_INVOKABLE void setTextLookup(const QJSValue& lookup);
  Q_INVOKABLE void choose(const QString& statusId);
  // 0 hours: make current; -1: closed without a choice.
  Q_INVOKABLE void answerChoice(int hours);
  Q_INVOKABLE void endTemporary();
  QCoro::Task<void> loadTask();
  // One action at a time; its reply is the new view.
  QCoro::Task<void> runStatusAction(std::function<QCoro::Task<UserStatusView>(CallConsoleRepository&)> action,
                                    QString successKey);

  QString phase() const;
  QString errorKey() const { return errorKey_; }
  QString name() const { return name_; }
  QString inForceName() const { return view_ ? view_->nameOf(view_->inForceStatusId) : QString(); }
  QString sourceKey() const;
  QVariantMap sourceArgs() const;
  bool showEnd() const { return view_ && view_->temporaryStatusId.has_value(); }
  bool busy() const { return busy_; }
  QObject* statusesObject() { return statuses_.get(); }
  QString choosing() const { return choosing_; }
  QString choosingName() const { return view_ ? view_->nameOf(choosing_) : QString(); }
  QVariantList durations() const;
  const std::optional<UserStatusView>& view() const { return view_; }

 signals:
  void changed();
  void toast(const QString& key, const QVariantMap& args);

 private:
  void show();
  QString text(const QString& key, const QVariantMap& args) const;

  std::unique_ptr<platform::KeyedListModel<StatusRowView>> statuses_;
  QString userId_;
  QString name_;
  std::optional<UserStatusView> view_;
  QString errorKey_;
  bool busy_ = false;
  bool loading_ = false;
  QString choosing_;
  QJSValue lookup_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::admin
