/*
 * Works on screening rules as plain values: lists come in by copy or const reference and a changed
 * list goes out, so the caller's own list stays as it was. Inserting and moving leave the stored
 * position numbers alone; renumbering makes them match the list order again, so it belongs last,
 * before a save. The text functions turn a rule into a key with named values, or raw text for a
 * name outside their tables. The rest supplies the choices for editing a rule.
 */
#include "app/ai/assistant/assistant_rules.h"

#include "app/core/records/record_io.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace tarn::ai {

TARN_RECORD_DEFINE(AssistantRule)
TARN_RECORD_DEFINE(AssistantRules)

QList<AssistantRule> renumberAssistantRules(const QList<AssistantRule>& rules) {
  QList<AssistantRule> out;
  out.reserve(rules.size());
  // Incoming positions are ignored, only list order counts: rules carrying 3, 3 and none leave as
  // 1, 2 and 3.
  for (qsizetype i = 0; i < rules.size(); ++i) {
    const AssistantRule& r = rules[i];
    out.append(AssistantRule{r.action, r.actionArg.value_or(QString()), r.condition, r.conditionArg.value_or(QString()),
                             r.isOn(), int(i + 1)});
  }
  return out;
}

QList<AssistantRule> insertBeforeCatchAll(QList<AssistantRule> rules, AssistantRule rule) {
  const auto any = std::find_if(rules.begin(), rules.end(),
                                [](const AssistantRule& r) { return r.condition == QStringLiteral("any"); });
  // With no "any" rule the search ends at end(), so the index equals the size and the insert
  // appends. For vip, any, urgent, any the index is 1.
  rules.insert(any - rules.begin(), std::move(rule));
  return rules;
}

QList<AssistantRule> insertBeforeLastCatchAll(QList<AssistantRule> rules, AssistantRule rule) {
  // Only the last place is looked at: vip, any, urgent gets the new rule at the end. The empty
  // test must come first, as last() needs an element.
  if (!rules.isEmpty() && rules.last().condition == QStringLiteral("any"))
    rules.insert(rules.size() - 1, std::move(rule));
  else
    rules.append(std::move(rule));
  return rules;
}

QList<AssistantRule> moveAssistantRule(QList<AssistantRule> rules, int from, int to) {
  if (from < 0 || from >= rules.size()) return rules;
  AssistantRule moved = rules.takeAt(from);
  // The size is one smaller here, after the removal. Moving index 0 of a, b, c to 5 clamps to 2
  // and gives b, c, a.
  rules.insert(std::clamp<qsizetype>(to, 0, rules.size()), std::move(moved));
  return rules;
}

RuleText assistantRuleConditionText(const AssistantRule& rule) {
  static const QStringList plain{
      "repeated_caller", "unknown",    "known_contact",      "vip",    "colleague", "withheld", "international",
      "after_hours",     "in_meeting", "reputation_suspect", "urgent", "any"};
  static const QStringList valued{"specific_number", "number_prefix", "contact_label"};
  const QString arg = rule.conditionArg.value_or(QString());
  const QString key = QStringLiteral("app.assistant.cond_") + rule.condition;
  // The argument is itself a text key to be looked up: "medical" is passed as
  // "app.assistant.intent_medical".
  if (rule.condition == QStringLiteral("intent"))
    return {key, {{QStringLiteral("intent"), QString(QStringLiteral("app.assistant.intent_") + arg)}}, {}};
  if (rule.condition == QStringLiteral("presence"))
    return {key, {{QStringLiteral("presence"), QString(QStringLiteral("app.assistant.presence_") + arg)}}, {}};
  if (valued.contains(rule.condition)) return {key, {{QStringLiteral("value"), arg}}, {}};
  if (plain.contains(rule.condition)) return {key, {}, {}};
  // An empty name becomes "?" because known() takes an empty raw text to mean that the key is
  // valid.
  return {{}, {}, rule.condition.isEmpty() ? QStringLiteral("?") : rule.condition};
}

RuleText assistantRuleActionText(const AssistantRule& rule) {
  static const QStringList plain{"ring_me",        "ring_mobile",       "take_message", "send_to_voicemail",
                                 "say_and_hangup", "decline_and_block", "send_sms",     "offer_callback",
                                 "escalate_push",  "run_flow"};
  const QString key = QStringLiteral("app.assistant.act_") + rule.action;
  if (rule.action == QStringLiteral("ring_colleague"))
    return {key, {{QStringLiteral("value"), rule.actionArg.value_or(QString())}}, {}};
  if (plain.contains(rule.action)) return {key, {}, {}};
  return {{}, {}, rule.action.isEmpty() ? QStringLiteral("?") : rule.action};
}

QStringList ruleConditions() {
  return {"unknown",       "known_contact",   "vip",           "colleague",       "withheld",
          "international", "specific_number", "number_prefix", "repeated_caller", "reputation_suspect",
          "intent",        "urgent",          "after_hours",   "in_meeting",      "any"};
}

// Narrower than the names assistantRuleActionText can show: say_and_hangup, send_sms and run_flow
// have a text but are not offered.
QStringList ruleActions() {
  return {"ring_me",           "ring_mobile",    "ring_colleague",    "take_message",
          "send_to_voicemail", "offer_callback", "decline_and_block", "escalate_push"};
}

QStringList ruleIntents() {
  return {"delivery",
          "bank_or_financial",
          "sales_or_telemarketing",
          "medical",
          "school_or_childcare",
          "government",
          "utility_or_service",
          "existing_customer",
          "new_customer_enquiry",
          "job_applicant",
          "personal",
          "appointment",
          "supplier_or_vendor",
          "colleague_or_internal",
          "silent",
          "abusive",
          "undetermined"};
}

QString ruleConditionNeeds(const QString& condition) {
  if (condition == QStringLiteral("intent")) return QStringLiteral("intent");
  if (condition == QStringLiteral("specific_number") || condition == QStringLiteral("number_prefix"))
    return QStringLiteral("number");
  return {};
}

bool ruleActionNeedsExtension(const QString& action) { return action == QStringLiteral("ring_colleague"); }

}  // namespace tarn::ai
