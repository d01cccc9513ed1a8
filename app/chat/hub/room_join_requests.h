#pragma once
// RoomJoinRequests: who asked to join a room, on its details page
// (state.joinRequests in QML), read for managers, each approved or declined
// through the page's one busy action.
//   joinRequests      GET    chat/rooms/{room}/join-requests -> {items};
//   decided with decideJoinRequest POST chat/rooms/{room}/join-requests/{user}
//   {approve}, then read again
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::chat::hub {

class RoomDetailsState;

struct JoinRequestRow {
  QString userId;
  QString name;
  QString note;
  bool operator==(const JoinRequestRow&) const = default;
};

class RoomJoinRequests : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)

 public:
  explicit RoomJoinRequests(RoomDetailsState& page);

  QObject* rowsObject() { return &rows_; }
  const platform::KeyedListModel<JoinRequestRow>& list() const { return rows_; }
  int count() const { return rows_.size(); }

  Q_INVOKABLE void decide(const QString& userId, bool approve);

  void load();
  // The rows from the requests last read; throws platform::ListModelError on a
  // repeated id.
  void fill() { rows_.setItems(read_); }
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  RoomDetailsState& page_;
  platform::KeyedListModel<JoinRequestRow> rows_;
  QList<JoinRequestRow> read_;
};

}  // namespace tarn::chat::hub
