/*
 * Serves a conversation's turns to the views as list rows, with the change set of an answer spread
 * over several roles. Turns without an answer or proposal give empty values for those roles.
 */
#include "app/ai/copilot/copilot_turns.h"

namespace tarn::ai {

QVariant CopilotTurnsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= turns_.size()) return {};
  const CopilotTurn& t = turns_[index.row()];
  // The branches differ in type, so this makes a temporary copy; binding it to a const reference
  // keeps it alive until data() returns.
  const std::optional<ChangeSetView>& cs = t.answer ? t.answer->changeSet : std::nullopt;
  switch (role) {
    case TextRole:
      return t.text;
    case FromUserRole:
      return t.fromUser;
    case IsAnswerRole:
      return t.answer.has_value();
    case LookupsRole:
      return t.answer ? t.answer->lookups.join(QStringLiteral(", ")) : QString();
    case ChangeSetRole:
      return cs ? changeSetCard(*cs) : QVariantMap();
    case ProposalIdRole:
      return cs ? cs->id : QString();
    case ProposalCountRole:
      return cs ? int(cs->steps.size()) : 0;
    case ProposalSummaryRole:
      return cs && !cs->steps.isEmpty() ? cs->steps.first().summary : QString();
    default:
      return {};
  }
}

QHash<int, QByteArray> CopilotTurnsModel::roleNames() const {
  return {{TextRole, "text"},
          {FromUserRole, "fromUser"},
          {IsAnswerRole, "isAnswer"},
          {LookupsRole, "lookups"},
          {ChangeSetRole, "changeSet"},
          {ProposalIdRole, "proposalId"},
          {ProposalCountRole, "proposalCount"},
          {ProposalSummaryRole, "proposalSummary"}};
}

void CopilotTurnsModel::append(CopilotTurn turn) {
  // First and last row are inclusive: with 3 turns the new row is 3 to 3. The list may change only
  // between the begin and end calls.
  beginInsertRows({}, int(turns_.size()), int(turns_.size()));
  turns_.append(std::move(turn));
  endInsertRows();
}

void CopilotTurnsModel::replaceChangeSet(const ChangeSetView& changeSet) {
  for (qsizetype i = 0; i < turns_.size(); ++i) {
    std::optional<CopilotAnswer>& answer = turns_[i].answer;
    // No early exit after a match, so later turns with the same id are updated too; an unknown id
    // changes nothing.
    if (!answer || !answer->changeSet || answer->changeSet->id != changeSet.id) continue;
    answer->changeSet = changeSet;
    emit dataChanged(index(int(i)), index(int(i)),
                     {ChangeSetRole, ProposalIdRole, ProposalCountRole, ProposalSummaryRole});
  }
}

}  // namespace tarn::ai
