/*
 * Makes the blocklist states usable from QML: the tab and form states get creatable subclasses
 * that only pass on the parent, while the expiry part is registered from outside its class and
 * reached through a form, never created in QML.
 */
#pragma once
// The blocklist tab's states as QML types.
#include "app/admin/routing/blocklist/routing_blocklist_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

struct BlockRuleExpiryForeign {
  Q_GADGET
  QML_FOREIGN(tarn::admin::BlockRuleExpiry)
  QML_NAMED_ELEMENT(BlockRuleExpiry)
  QML_UNCREATABLE("given by the rule form")
};

class BlocklistTabStateQml : public BlocklistTabState {
  Q_OBJECT
  QML_NAMED_ELEMENT(BlocklistTabState)
 public:
  explicit BlocklistTabStateQml(QObject* parent = nullptr) : BlocklistTabState(parent) {}
};

class BlockRuleFormStateQml : public BlockRuleFormState {
  Q_OBJECT
  QML_NAMED_ELEMENT(BlockRuleFormState)
 public:
  explicit BlockRuleFormStateQml(QObject* parent = nullptr) : BlockRuleFormState(parent) {}
};

}  // namespace tarn::admin
