/*
 * Exposes the IVR tab's two states to QML under their base classes' names; the subclasses only
 * pass the parent on, so changes in behaviour belong in the base classes.
 */
#pragma once
// The IVR tab's states as QML types.
#include "app/admin/routing/numbers/routing_numbers_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

class IvrTabStateQml : public IvrTabState {
  Q_OBJECT
  QML_NAMED_ELEMENT(IvrTabState)
 public:
  explicit IvrTabStateQml(QObject* parent = nullptr) : IvrTabState(parent) {}
};

class InboundRoutesStateQml : public InboundRoutesState {
  Q_OBJECT
  QML_NAMED_ELEMENT(InboundRoutesState)
 public:
  explicit InboundRoutesStateQml(QObject* parent = nullptr) : InboundRoutesState(parent) {}
};

}  // namespace tarn::admin
