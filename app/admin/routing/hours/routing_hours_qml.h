/*
 * Registers the two hours states with QML as HoursTabState and DayEditorState; the subclasses add
 * only a constructor, so all behaviour comes from their base classes.
 */
#pragma once
// The hours tab's states as QML types.
#include "app/admin/routing/hours/routing_hours_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

class HoursTabStateQml : public HoursTabState {
  Q_OBJECT
  QML_NAMED_ELEMENT(HoursTabState)
 public:
  explicit HoursTabStateQml(QObject* parent = nullptr) : HoursTabState(parent) {}
};

class DayEditorStateQml : public DayEditorState {
  Q_OBJECT
  QML_NAMED_ELEMENT(DayEditorState)
 public:
  explicit DayEditorStateQml(QObject* parent = nullptr) : DayEditorState(parent) {}
};

}  // namespace tarn::admin
