#pragma once
// CallRoster: the conference roster of the shown call's room (screen.roster in QML; none with at
// most one other member): a row per other member, key = member id, label = its name, detail =
// its spoken label, selected = the avatar's muted badge, kind = "held", "muted" or "" (what the
// row's end shows), value = its number, reason = its user id. Members without a name of their
// own are named after their colleague.
// Threading: event loop only.

#include "app/callscreen/call_ui_row.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace tarn::call::ui {

class CallScreenState;

class CallRoster : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(QString heldText READ heldText NOTIFY changed)

 public:
  explicit CallRoster(CallScreenState& screen);
  ~CallRoster() override;

  QObject* rowsObject() const { return rows_.get(); }
  bool shown() const { return count_ > 0; }
  QString label() const;
  QString heldText() const;

  // The shown call or the colleagues changed.
  void rebuild();
  // The screen redrew.
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  CallScreenState& screen_;
  std::unique_ptr<platform::KeyedListModel<CallUiRow>> rows_;
  int count_ = 0;
};

}  // namespace tarn::call::ui
