#pragma once
// ParkedCalls: the calls tab's occupied park orbits, read with the history while a user is
// signed in, and picking one up by dialling its orbit's code (hub.parked in QML).
// Threading: event loop only.

#include "app/platform/models/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace tarn::recents {

class CallsHubState;

// An occupied park orbit and who parked its call ("" when the server does not say).
struct ParkedCall {
  int orbit = 0;
  QString parker;
  bool operator==(const ParkedCall&) const = default;
};

class ParkedCalls : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the calls list")
  // Roles orbit, parker.
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)

 public:
  explicit ParkedCalls(CallsHubState& hub);
  ~ParkedCalls() override;

  QObject* rowsObject() { return rows_.get(); }
  const platform::KeyedListModel<ParkedCall, int>& rows() const { return *rows_; }
  int count() const { return rows_->size(); }
  // Reads the orbits again (a later read replaces an earlier one still on its way).
  void load();
  // Signed out: the orbits shown go, and a read on its way with them.
  void clear();
  // Picks up the call parked in this orbit by dialling the orbit's code.
  Q_INVOKABLE void pickUp(int orbit);

 signals:
  void changed();

 private:
  CallsHubState& hub_;
  std::unique_ptr<platform::KeyedListModel<ParkedCall, int>> rows_;
  QHash<int, QString> unparkDials_;
  int generation_ = 0;
};

}  // namespace tarn::recents
