#pragma once
// The turns of a copilot conversation, oldest first, as both chats show them (the user's page
// and the administrator's console): rows are appended, and a row changes only when an action
// replaced the change set it shows. Threading: event loop only.

#include "app/ai/public/copilot_api.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QVariantMap>

namespace tarn::ai {

// A change set as the console's card reads it: id, status, statusKey, undoable, canApply
// (proposed), steps [{index, summary, methodPath, undoKey, changes [{key, field, before, after,
// beforeEmpty, afterEmpty}], resultKey ("" none), resultArgs, undoFailure}].
QVariantMap changeSetCard(const ChangeSetView& changeSet);

class CopilotTurnsModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    TextRole = Qt::UserRole + 1,
    FromUserRole,
    IsAnswerRole,
    LookupsRole,
    ChangeSetRole,
    ProposalIdRole,
    ProposalCountRole,
    ProposalSummaryRole
  };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(turns_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  void append(CopilotTurn turn);
  // Every answer whose change set has `changeSet`'s id gets it; the other turns stay.
  void replaceChangeSet(const ChangeSetView& changeSet);
  const QList<CopilotTurn>& turns() const { return turns_; }

 private:
  QList<CopilotTurn> turns_;
};

}  // namespace tarn::ai
