#pragma once
// The starred panel's state for QML (StarredPanel.qml, routes "/settings/starred" and
// "/settings/vip"): the rows of starredProvider, the favourite colleagues and the colleague list,
// each colleague row with the presence lamp and status that the realtime presence keeps current;
// the filter, adding a number or a picked colleague, and the rows' favourite, VIP and call actions.
// Threading: event loop only.

#include "app/core/directory/colleague_presence.h"
#include "app/core/directory/directory_records.h"
#include "app/core/history/starred.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractItemModel>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace tarn::recents {

struct StarredPanelRow {
  StarredRow row;
  QString subtitle;
  QString lamp;  // the presence mark of a colleague's row ("" for none)
  bool operator==(const StarredPanelRow&) const = default;
};

// A colleague with an extension, as the picking sheet offers them.
struct TeamMember {
  QString userId, name, extension;
  bool operator==(const TeamMember&) const = default;
};

// The subtitle of a row: speed dial / the colleague's status / desk key, the number, and "desk
// key" again for a colleague's desk key. `text` looks a key up.
QString starredSubtitle(const StarredRow& row, const contacts::DirectoryPresence* presence,
                        const std::function<QString(const QString&)>& text);

class StarredPanelState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool signInNeeded READ signInNeeded NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(bool forbidden READ forbidden NOTIFY changed)
  Q_PROPERTY(bool liveOff READ liveOff NOTIFY changed)
  Q_PROPERTY(QString filter READ filter NOTIFY changed)
  // The text key under the add field ("" for none).
  Q_PROPERTY(QString addError READ addError NOTIFY changed)
  // The colleagues for the picking sheet (roles userId, memberName, extension).
  Q_PROPERTY(QAbstractItemModel* team READ team CONSTANT)

 public:
  explicit StarredPanelState(QObject* parent = nullptr);
  ~StarredPanelState() override;

  QAbstractItemModel* rows() const;
  int count() const;
  bool signInNeeded() const { return signInNeeded_; }
  bool loading() const { return !state_.hasValue() && !state_.hasError(); }
  bool loadFailed() const { return state_.hasError() && !state_.hasValue(); }
  bool forbidden() const { return state_.hasValue() && !state_.value().deskKeys; }
  bool liveOff() const { return !presence_.live; }
  QString filter() const;
  QString addError() const { return addError_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void setFilter(const QString& name);
  Q_INVOKABLE void retry();
  // Reads the colleague list again, then the panel's sources; emits refreshed() once the panel's
  // sources are read anew (a failure shows in the panel as it does on a first read).
  Q_INVOKABLE void refresh();
  // The add row: emits added() when the number was taken (the field then clears).
  Q_INVOKABLE void add(const QString& text);
  Q_INVOKABLE void toggleFavourite(const QString& number);
  // Emits saveFailed() when the change did not reach the server.
  Q_INVOKABLE void toggleVip(const QString& number);
  Q_INVOKABLE void call(const QString& number);
  QAbstractItemModel* team() const { return team_.get(); }
  const platform::KeyedListModel<TeamMember>& teamMembers() const { return *team_; }
  // The picking sheet is asked for: true when there is a team to pick from, else false with the
  // add error "no team" (the list cannot be read).
  Q_INVOKABLE bool offerTeam();
  Q_INVOKABLE void pick(const QString& userId);

 signals:
  void changed();
  void added();
  void saveFailed();
  void refreshed();

 private:
  void rebuild();
  const StarredRow* rowOf(const QString& number) const;

  std::unique_ptr<platform::KeyedListModel<StarredPanelRow, QString>> rows_;
  platform::AsyncValue<StarredState> state_ = platform::AsyncValue<StarredState>::loading();
  QStringList favouriteColleagues_;
  QList<contacts::DirectoryEntry> colleagues_;
  std::unique_ptr<platform::KeyedListModel<TeamMember>> team_;
  contacts::DirectoryPresenceState presence_;
  StarredFilter filter_ = StarredFilter::all;
  QString addError_;
  bool signInNeeded_ = false;
  bool started_ = false;
};

}  // namespace tarn::recents
