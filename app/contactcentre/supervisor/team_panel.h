#pragma once
// TeamPanelState: the console's team panel. Two sections, each only for the scopes that open
// it: the company's people (the first 100 users by e-mail; "team:status" or "users:write"),
// whose status the supervisor switches from a sheet, and the team hours (the first 100
// schedule states; "team:status" or "calls:control"), forced open or closed for an hour or back
// to their plan. Loaded when shown, after each hours command and on retry; no timer. A command's
// outcome is one notice line; results that come after the panel closed are dropped.
// Threading: event loop only.

#include "app/contactcentre/shared/panel_loader.h"
#include "app/core/directory/schedules_api.h"
#include "app/core/directory/users_api.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::types {
struct PermissionState;
}

namespace tarn::contactcentre {

bool canSetTeamStatusOrWriteUsers(const types::PermissionState& p);
bool canSetTeamStatusOrControlCalls(const types::PermissionState& p);
// First and last name trimmed, else the e-mail.
QString teamPersonName(const contacts::AdminUser& user);

struct TeamPersonRow {
  QString id;
  QString name;
  QString email;
  bool operator==(const TeamPersonRow&) const = default;
};

struct TeamScheduleRow {
  QString id;
  QString name;
  QString state;
  bool open = false;
  bool forced = false;
  bool operator==(const TeamScheduleRow&) const = default;
};
TeamScheduleRow teamScheduleRow(const core::ScheduleState& state);

class TeamPanelState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool provisionedOnly READ provisionedOnly NOTIFY changed)
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool showsPeople READ showsPeople NOTIFY changed)
  Q_PROPERTY(bool showsHours READ showsHours NOTIFY changed)
  Q_PROPERTY(QString notice READ notice NOTIFY changed)
  Q_PROPERTY(bool noticeIsError READ noticeIsError NOTIFY changed)
  Q_PROPERTY(QObject* people READ peopleObject CONSTANT)
  Q_PROPERTY(QObject* hours READ hoursObject CONSTANT)

 public:
  explicit TeamPanelState(QObject* parent = nullptr);
  ~TeamPanelState() override;

  bool provisionedOnly() const { return loader_.provisionedOnly(); }
  bool hasData() const { return loaded_; }
  bool failed() const { return loader_.failed(); }
  bool showsPeople() const { return showsPeople_; }
  bool showsHours() const { return showsHours_; }
  QString notice() const { return notice_; }
  bool noticeIsError() const { return noticeIsError_; }
  QObject* peopleObject() { return people_.get(); }
  QObject* hoursObject() { return hours_.get(); }
  const platform::KeyedListModel<TeamPersonRow>& peopleRows() const { return *people_; }
  const platform::KeyedListModel<TeamScheduleRow>& hourRows() const { return *hours_; }
  int loads() const { return loader_.loads(); }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // state: "open" or "closed", for 60 minutes.
  Q_INVOKABLE void force(const QString& scheduleId, const QString& state);
  Q_INVOKABLE void clearForce(const QString& scheduleId);
  // Reads the person's statuses, then asks the view to offer them (statusChoice).
  Q_INVOKABLE void chooseStatus(const QString& userId);
  Q_INVOKABLE void setStatus(const QString& userId, const QString& statusId);

  QCoro::Task<void> forceTask(QString scheduleId, std::optional<QString> state);
  QCoro::Task<void> chooseStatusTask(QString userId);
  QCoro::Task<void> setStatusTask(QString userId, QString statusId);

 signals:
  void changed();
  // items: [{value: status id, label: its name, current: bool}]
  void statusChoice(const QString& userId, const QString& title, const QVariantList& items);

 private:
  QCoro::Task<void> load();
  void say(const QString& key, const QVariantMap& args, bool error);
  QString scheduleName(const QString& id) const;
  QString personName(const QString& id) const;

  bool loaded_ = false;
  bool showsPeople_ = false;
  bool showsHours_ = false;
  QString notice_;
  bool noticeIsError_ = false;
  QList<contacts::AdminUser> users_;
  QList<core::ScheduleState> schedules_;
  // The statuses last offered for a person, to name the one chosen.
  QString offeredFor_;
  QHash<QString, QString> offeredNames_;
  std::unique_ptr<platform::KeyedListModel<TeamPersonRow>> people_;
  std::unique_ptr<platform::KeyedListModel<TeamScheduleRow>> hours_;
  PanelLoader loader_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::contactcentre
