/*
 * Runs the rules editor on a local copy of the server's rule list, and the sheet that composes one
 * new rule for it. A load fills the model and the version together; each edit then changes the
 * model and ends in edited(), which marks the copy dirty. Saving sends the whole list with the
 * version held, and the server's answer becomes the new copy. Requests are coroutines that may
 * outlive the object, so they check the shared alive flag after waiting, before they touch members
 * again. The sheet meets the editor only through the QVariant that rule() returns and add()
 * accepts.
 */
#include "app/ai/assistant/rules_state.h"

#include "app/ai/assistant/assistant_api.h"
#include "app/ai/public/assistant_controller.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"
#include "app/registry/shell_services.h"

namespace tarn::ai {
namespace {

QString t(const QString& key, const QVariantMap& args = {}) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key, 0, args) : key;
}

// Values that are keys themselves ("app.assistant.intent_delivery") are looked up first.
QVariantMap shownArgs(const QVariantMap& args) {
  QVariantMap out;
  for (auto it = args.begin(); it != args.end(); ++it) {
    // Each value becomes a string, so the number 12 is passed on as "12". The lookup goes one
    // level deep: the text found gets no arguments of its own.
    const QString v = it.value().toString();
    out.insert(it.key(), v.startsWith(QStringLiteral("app.")) ? t(v) : v);
  }
  return out;
}

}  // namespace

QString ruleTextShown(const RuleText& text) { return text.known() ? t(text.key, shownArgs(text.args)) : text.raw; }

QVariant AssistantRulesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const AssistantRule& r = rows_[index.row()];
  switch (role) {
    case ConditionRole:
      return r.condition;
    case ActionRole:
      return r.action;
    case WhenRole:
      return ruleTextShown(assistantRuleConditionText(r));
    case ThenRole:
      return ruleTextShown(assistantRuleActionText(r));
    case OnRole:
      return r.isOn();
    case KeyRole:
      // The row number keeps two rules with the same condition and action apart: row 0 with
      // unknown and take_message gives "rule-0-unknown-take_message". The key therefore changes
      // when a row shifts, which move, remove and insert must announce.
      return QStringLiteral("rule-%1-%2-%3").arg(index.row()).arg(r.condition, r.action);
    default:
      return {};
  }
}

QHash<int, QByteArray> AssistantRulesModel::roleNames() const {
  return {{ConditionRole, "condition"}, {ActionRole, "action"}, {WhenRole, "when"},
          {ThenRole, "then"},           {OnRole, "on"},         {KeyRole, "dismissKey"}};
}

void AssistantRulesModel::reset(QList<AssistantRule> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void AssistantRulesModel::move(int from, int to) {
  // Equal places must stop here too: Qt refuses a move onto the row's own place, and endMoveRows()
  // would then have no matching begin.
  if (from < 0 || from >= rows_.size() || to < 0 || to >= rows_.size() || from == to) return;
  // Qt counts the destination before the removal.
  beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
  // With A B C D, move(1, 3) announces destination 4 and gives A C D B; move(3, 1) announces 1 and
  // gives A D B C.
  rows_ = moveAssistantRule(rows_, from, to);
  endMoveRows();
  // The dismiss keys and badges carry the index.
  emit dataChanged(index(std::min(from, to)), index(std::max(from, to)));
}

void AssistantRulesModel::remove(int i) {
  if (i < 0 || i >= rows_.size()) return;
  beginRemoveRows({}, i, i);
  rows_.removeAt(i);
  endRemoveRows();
  // The rows behind the gap have new numbers: removing row 1 of 4 refreshes rows 1 to 2, and
  // removing the last row refreshes none.
  if (i < rows_.size()) emit dataChanged(index(i), index(int(rows_.size()) - 1));
}

void AssistantRulesModel::insert(int i, AssistantRule rule) {
  i = std::clamp(i, 0, int(rows_.size()));
  beginInsertRows({}, i, i);
  rows_.insert(i, std::move(rule));
  endInsertRows();
  if (i + 1 < rows_.size()) emit dataChanged(index(i + 1), index(int(rows_.size()) - 1));
}

void AssistantRulesModel::replace(int i, AssistantRule rule) {
  if (i < 0 || i >= rows_.size()) return;
  rows_[i] = std::move(rule);
  emit dataChanged(index(i), index(i));
}

AssistantRulesState::AssistantRulesState(QObject* parent) : ViewModel(parent) {}
// Running coroutines hold their own copy of this pointer, so the flag can still be read after the
// object is gone.
AssistantRulesState::~AssistantRulesState() { *alive_ = false; }

QString AssistantRulesState::phase() const {
  // Checked first, so a failed reload shows as "failed" even though the rows of an earlier load
  // are still in the model.
  if (failed_) return QStringLiteral("failed");
  return loaded_ ? QStringLiteral("ready") : QStringLiteral("loading");
}

QString AssistantRulesState::errorText() const {
  return errorKey_ ? t(QStringLiteral("app.assistant.") + *errorKey_) : QString();
}

void AssistantRulesState::load() {
  failed_ = false;
  emit changed();
  platform::detach(fetch(), QStringLiteral("[assistant] rules"));
}

QCoro::Task<void> AssistantRulesState::fetch() {
  const std::shared_ptr<bool> alive = alive_;
  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<AssistantRules>> {
        std::shared_ptr<AssistantRepository> repo = container().read(assistantRepositoryProvider);
        // valueOr turns the throw into the empty fallback, so a missing account ends as a failed
        // load like any request error.
        if (!repo) throw std::runtime_error("no account");
        QCoro::Task<AssistantRules> loading = repo->fetchAssistantRules();
        co_return co_await std::move(loading);
      },
      std::optional<AssistantRules>(), "assistant", "rules not loaded");
  std::optional<AssistantRules> got = co_await std::move(attempt);
  if (!*alive) co_return;
  if (!got) {
    failed_ = true;
  } else {
    // Rows and version must change together, because save() sends them as a pair.
    model_.reset(got->rules);
    version_ = got->version;
    loaded_ = true;
    dirty_ = false;
  }
  emit changed();
}

void AssistantRulesState::edited() {
  dirty_ = true;
  // The reason for the last refusal spoke of a list that has now changed.
  errorKey_.reset();
  emit changed();
}

void AssistantRulesState::setEnabled(int index, bool on) {
  // Setting the value a rule already has is no edit and must not make the list dirty.
  if (index < 0 || index >= count() || model_.rows()[index].isOn() == on) return;
  AssistantRule r = model_.rows()[index];
  r.enabled = on;
  model_.replace(index, std::move(r));
  edited();
}

void AssistantRulesState::remove(int index) {
  if (index < 0 || index >= count()) return;
  model_.remove(index);
  edited();
}

void AssistantRulesState::move(int from, int to) {
  // The model ignores bad places by itself; the check is repeated here so that a move that does
  // nothing does not reach edited().
  if (from < 0 || from >= count() || to < 0 || to >= count() || from == to) return;
  model_.move(from, to);
  edited();
}

void AssistantRulesState::add(const QVariant& rule) {
  if (!loaded_ || rule.metaType() != QMetaType::fromType<AssistantRule>()) return;
  AssistantRule r = rule.value<AssistantRule>();
  const QList<AssistantRule>& rows = model_.rows();
  // A last "any" rule stays last: with rows unknown, any the new rule goes to place 1, with
  // unknown alone also to 1, at the end, and with no rows to 0.
  const int at =
      !rows.isEmpty() && rows.last().condition == QStringLiteral("any") ? int(rows.size()) - 1 : int(rows.size());
  model_.insert(at, std::move(r));
  edited();
}

void AssistantRulesState::save() {
  if (!loaded_ || saving_) return;
  saving_ = true;
  errorKey_.reset();
  emit changed();
  // The version and rows are copied now, so the request carries the list as it stood when save()
  // was called.
  platform::detach(put(version_, renumberAssistantRules(model_.rows())), QStringLiteral("[assistant] save rules"));
}

QCoro::Task<void> AssistantRulesState::put(qint64 version, QList<AssistantRule> rules) {
  const std::shared_ptr<bool> alive = alive_;
  platform::ProviderContainer& c = container();
  // outcomeOf keeps the exception, unlike the fallback used in fetch(), because the status and
  // code below decide which message is shown.
  QCoro::Task<platform::Outcome<AssistantRules>> saving = platform::outcomeOf([&] {
    std::shared_ptr<AssistantRepository> repo = c.read(assistantRepositoryProvider);
    if (!repo) throw std::runtime_error("no account");
    return repo->putRules(version, std::move(rules));
  });
  platform::Outcome<AssistantRules> saved = co_await std::move(saving);
  const std::exception_ptr failure = saved.failure();
  // This comes before the alive check on purpose: the shared controller reloads after a successful
  // save even if the editor was closed meanwhile.
  if (saved) {
    QCoro::Task<void> reloading = c.readNotifier(assistantControllerProvider).reload();
    co_await std::move(reloading);
  }
  if (!*alive) co_return;
  saving_ = false;
  if (saved) {
    model_.reset(saved->rules);
    // The next save must carry this version; the one just sent has been replaced.
    version_ = saved->version;
    dirty_ = false;
    emit changed();
    emit notice(QStringLiteral("app.assistant.rules_saved"));
    co_return;
  }
  static const QStringList invalid{QStringLiteral("VELK-SCREEN-SETTINGS"), QStringLiteral("VELK-SCREEN-RULE-TARGET"),
                                   QStringLiteral("VELK-SCREEN-RULE-FLOW")};
  const std::optional<QString> code = serverErrorCode(failure);
  // HTTP 412 means the precondition failed, here the version sent along. In each failing case rows
  // and dirty_ stay as they are, so the user can save again.
  if (platform::httpStatusOf(failure) == 412)
    errorKey_ = QStringLiteral("rules_stale");
  else if (code && invalid.contains(*code))
    errorKey_ = QStringLiteral("rules_invalid");
  else
    errorKey_ = QStringLiteral("error_failed");
  emit changed();
}

bool AssistantRuleSheetState::canAdd() const {
  // Both typed values are trimmed before the test, so "  " counts as missing. An intent needs no
  // test, since it starts set and setIntent() takes only listed values.
  if (needs() == QStringLiteral("number") && conditionArg().isEmpty()) return false;
  if (needsExtension() && extension_.trimmed().isEmpty()) return false;
  return true;
}

QString AssistantRuleSheetState::conditionArg() const {
  if (needs() == QStringLiteral("intent")) return intent_;
  if (needs() == QStringLiteral("number")) return number_.trimmed();
  return {};
}

QVariantList AssistantRuleSheetState::conditions() const {
  QVariantList out;
  for (const QString& c : ruleConditions()) {
    // A throwaway rule, made only to get its condition text. The chosen intent is filled in, and
    // any other argument shows as an ellipsis.
    AssistantRule r{QStringLiteral("take_message"),
                    std::nullopt,
                    c,
                    c == QStringLiteral("intent") ? intent_ : QStringLiteral("\u2026"),
                    std::nullopt,
                    std::nullopt};
    out << QVariantMap{{QStringLiteral("value"), c},
                       {QStringLiteral("label"), ruleTextShown(assistantRuleConditionText(r))}};
  }
  return out;
}

QVariantList AssistantRuleSheetState::actions() const {
  QVariantList out;
  for (const QString& a : ruleActions()) {
    AssistantRule r{a, QStringLiteral("\u2026"), QStringLiteral("any"), std::nullopt, std::nullopt, std::nullopt};
    out << QVariantMap{{QStringLiteral("value"), a},
                       {QStringLiteral("label"), ruleTextShown(assistantRuleActionText(r))}};
  }
  return out;
}

QVariantList AssistantRuleSheetState::intents() const {
  QVariantList out;
  for (const QString& i : ruleIntents())
    out << QVariantMap{{QStringLiteral("value"), i},
                       {QStringLiteral("label"), t(QStringLiteral("app.assistant.intent_") + i)}};
  return out;
}

void AssistantRuleSheetState::reset() {
  condition_ = QStringLiteral("unknown");
  action_ = QStringLiteral("take_message");
  intent_ = QStringLiteral("delivery");
  number_.clear();
  extension_.clear();
  emit changed();
}

void AssistantRuleSheetState::setCondition(const QString& value) {
  // Values outside the list are ignored. The number and intent are kept when the condition
  // changes, because conditionArg() picks only the one needed.
  if (!ruleConditions().contains(value)) return;
  condition_ = value;
  emit changed();
}
void AssistantRuleSheetState::setAction(const QString& value) {
  if (!ruleActions().contains(value)) return;
  action_ = value;
  emit changed();
}
void AssistantRuleSheetState::setIntent(const QString& value) {
  if (!ruleIntents().contains(value)) return;
  intent_ = value;
  emit changed();
}
void AssistantRuleSheetState::setNumber(const QString& text) {
  number_ = text;
  emit changed();
}
void AssistantRuleSheetState::setExtension(const QString& text) {
  extension_ = text;
  emit changed();
}

AssistantRule AssistantRuleSheetState::built() const {
  // An extension typed for an earlier action is dropped when the present action needs none.
  // Nothing is validated here; rule() does that through canAdd().
  return AssistantRule{
      action_, needsExtension() ? extension_.trimmed() : QString(), condition_, conditionArg(), true, std::nullopt};
}

QVariant AssistantRuleSheetState::rule() const {
  // The empty QVariant fails the type check in AssistantRulesState::add(), so an unfinished rule
  // is never inserted.
  if (!canAdd()) return {};
  return QVariant::fromValue(built());
}

}  // namespace tarn::ai
