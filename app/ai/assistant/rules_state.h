#pragma once
// The rules editor ("/assistant/rules", from the customisation screen) and the sheet that builds
// one new rule. The editor edits a copy of the server's list (switch, remove, move, add before a
// last catch-all rule) and saves it whole with its version; a refused save keeps the list and
// says why above it. Threading: event loop only.

#include "app/ai/assistant/assistant_rules.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::ai {

// A rule's condition or action as shown: the key's text with its values, or the raw text.
QString ruleTextShown(const RuleText& text);

class AssistantRulesModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { ConditionRole = Qt::UserRole + 1, ActionRole, WhenRole, ThenRole, OnRole, KeyRole };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  const QList<AssistantRule>& rows() const { return rows_; }
  void reset(QList<AssistantRule> rows);
  void move(int from, int to);
  void remove(int index);
  void insert(int index, AssistantRule rule);
  void replace(int index, AssistantRule rule);

 private:
  QList<AssistantRule> rows_;
};

class AssistantRulesState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractListModel* rules READ rules CONSTANT)
  // "failed", "loading", "ready".
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
  // The text of the last refused save, or "".
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
 public:
  explicit AssistantRulesState(QObject* parent = nullptr);
  ~AssistantRulesState() override;
  QAbstractListModel* rules() { return &model_; }
  QString phase() const;
  bool dirty() const { return dirty_; }
  bool saving() const { return saving_; }
  bool canSave() const { return dirty_ && !saving_ && loaded_; }
  QString errorText() const;
  int count() const { return int(model_.rows().size()); }

  Q_INVOKABLE void load();
  Q_INVOKABLE void setEnabled(int index, bool on);
  Q_INVOKABLE void remove(int index);
  // `to` is the rule's place after it was taken out.
  Q_INVOKABLE void move(int from, int to);
  // A rule from the sheet ({action, action_arg, condition, condition_arg, enabled}).
  // A rule the sheet built (rule()); anything else is ignored.
  Q_INVOKABLE void add(const QVariant& rule);
  Q_INVOKABLE void save();

 signals:
  void changed();
  void notice(const QString& key);

 private:
  void edited();
  QCoro::Task<void> fetch();
  QCoro::Task<void> put(qint64 version, QList<AssistantRule> rules);
  AssistantRulesModel model_;
  qint64 version_ = 0;
  bool loaded_ = false;
  bool failed_ = false;
  bool dirty_ = false;
  bool saving_ = false;
  std::optional<QString> errorKey_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The sheet's state: the chosen condition, action and intent and the two typed values; the rule
// it gives once it can be added. Every opening starts afresh.
class AssistantRuleSheetState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString condition READ condition NOTIFY changed)
  Q_PROPERTY(QString action READ action NOTIFY changed)
  Q_PROPERTY(QString intent READ intent NOTIFY changed)
  // "intent", "number" or "".
  Q_PROPERTY(QString needs READ needs NOTIFY changed)
  Q_PROPERTY(bool needsExtension READ needsExtension NOTIFY changed)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
  // [{value, label}] in the sheet's order; the condition labels name the chosen intent.
  Q_PROPERTY(QVariantList conditions READ conditions NOTIFY changed)
  Q_PROPERTY(QVariantList actions READ actions CONSTANT)
  Q_PROPERTY(QVariantList intents READ intents CONSTANT)
 public:
  explicit AssistantRuleSheetState(QObject* parent = nullptr) : QObject(parent) {}
  QString condition() const { return condition_; }
  QString action() const { return action_; }
  QString intent() const { return intent_; }
  QString needs() const { return ruleConditionNeeds(condition_); }
  bool needsExtension() const { return ruleActionNeedsExtension(action_); }
  bool canAdd() const;
  QVariantList conditions() const;
  QVariantList actions() const;
  QVariantList intents() const;

  Q_INVOKABLE void reset();
  Q_INVOKABLE void setCondition(const QString& value);
  Q_INVOKABLE void setAction(const QString& value);
  Q_INVOKABLE void setIntent(const QString& value);
  Q_INVOKABLE void setNumber(const QString& text);
  Q_INVOKABLE void setExtension(const QString& text);
  // The rule as built (an AssistantRule), none while it cannot be added.
  Q_INVOKABLE QVariant rule() const;
  AssistantRule built() const;

 signals:
  void changed();

 private:
  QString conditionArg() const;
  QString condition_ = QStringLiteral("unknown");
  QString action_ = QStringLiteral("take_message");
  QString intent_ = QStringLiteral("delivery");
  QString number_;
  QString extension_;
};

}  // namespace tarn::ai
