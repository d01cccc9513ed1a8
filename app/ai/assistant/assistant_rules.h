#pragma once
// The assistant's screening rules: the list the server applies in order, the renumbered copy a
// save sends, where a new rule goes (before the catch-all "any" rule), and a rule's condition
// and action as text keys. A condition or action this client does not know is kept as it came
// and shown as its raw text. Threading: any.

#include "app/core/records/record.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

namespace tarn::ai {

#define TARN_ASSISTANT_RULE(F)                             \
  F(QString, action, "action")                             \
  F(std::optional<QString>, actionArg, "action_arg")       \
  F(QString, condition, "condition")                       \
  F(std::optional<QString>, conditionArg, "condition_arg") \
  F(std::optional<bool>, enabled, "enabled")               \
  F(std::optional<int>, position, "position")
struct AssistantRule {
  TARN_RECORD(AssistantRule, TARN_ASSISTANT_RULE)
  TARN_RECORD_JSON(AssistantRule)
  bool isOn() const { return enabled.value_or(true); }
};

#define TARN_ASSISTANT_RULES(F)           \
  F(bool, fromTemplate, "from_template")  \
  F(QList<AssistantRule>, rules, "rules") \
  F(QString, templateId, "template")      \
  F(qint64, version, "version")
struct AssistantRules {
  TARN_RECORD(AssistantRules, TARN_ASSISTANT_RULES)
  TARN_RECORD_JSON(AssistantRules)
};

// What a save sends: every rule with both arguments ("" when absent), enabled (true when
// absent) and its 1-based place.
QList<AssistantRule> renumberAssistantRules(const QList<AssistantRule>& rules);
// The list with `rule` put before the first rule whose condition is "any", or at the end.
QList<AssistantRule> insertBeforeCatchAll(QList<AssistantRule> rules, AssistantRule rule);
// The list with `rule` put before the last rule when that one is "any", else at the end.
QList<AssistantRule> insertBeforeLastCatchAll(QList<AssistantRule> rules, AssistantRule rule);
// The list with the rule at `from` taken out and put in at `to` (its place after the removal).
QList<AssistantRule> moveAssistantRule(QList<AssistantRule> rules, int from, int to);

// A text to show: a key with its named values, or (for a condition or action outside the known
// sets) the raw text itself in `raw`.
struct RuleText {
  QString key;
  QVariantMap args;
  QString raw;
  bool known() const { return raw.isEmpty(); }
};
RuleText assistantRuleConditionText(const AssistantRule& rule);
RuleText assistantRuleActionText(const AssistantRule& rule);

// What the rule sheet offers, in its order: the conditions, the actions and the caller intents;
// the value a condition needs ("intent", "number" or "") and whether an action needs an extension.
QStringList ruleConditions();
QStringList ruleActions();
QStringList ruleIntents();
QString ruleConditionNeeds(const QString& condition);
bool ruleActionNeedsExtension(const QString& action);

}  // namespace tarn::ai
