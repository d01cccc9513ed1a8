/*
 * Makes the updates page's data usable from QML: each foreign wrapper publishes a plain struct as
 * a lower-case value type, and the subclass publishes the state object as a creatable element.
 */
#pragma once
// The updates page's state and values as QML types.
#include "app/admin/people/upgrades/admin_updates_state.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

struct UpdatesViewType {
  Q_GADGET
  QML_FOREIGN(tarn::admin::UpdatesView)
  QML_VALUE_TYPE(updatesView)
};

struct UpdateInfoRowType {
  Q_GADGET
  QML_FOREIGN(tarn::admin::UpdateInfoRow)
  QML_VALUE_TYPE(updateInfoRow)
};

struct UpgradeProgressViewType {
  Q_GADGET
  QML_FOREIGN(tarn::admin::UpgradeProgressView)
  QML_VALUE_TYPE(upgradeProgressView)
};

struct ReleaseNotesCardType {
  Q_GADGET
  QML_FOREIGN(tarn::admin::ReleaseNotesCard)
  QML_VALUE_TYPE(releaseNotesCard)
};

// Adds only the registration; the element keeps the base class's name.
class AdminUpdatesStateQml : public AdminUpdatesState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminUpdatesState)
 public:
  explicit AdminUpdatesStateQml(QObject* parent = nullptr) : AdminUpdatesState(parent) {}
};

}  // namespace tarn::admin
