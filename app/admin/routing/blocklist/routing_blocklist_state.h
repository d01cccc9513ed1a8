#pragma once
// The states of the inbound blocklist tab and of its rule form.
//   BlocklistTabState  the rules (a reload keeps the list shown), whether the caller may change
//                      them, removal (question and step-up first; the list reloads after success
//                      and failure alike) and the form's outcome (reload and toast)
//   BlockRuleFormState one rule's values; validation shows from the first save on; one save at a
//                      time; the expiry, picked as a day, then an hour and minute, is its part
//                      `expiry` (BlockRuleExpiry)
// The rows' texts need the catalogue: the view hands its lookup in (setTextLookup).
// Threading: event loop only.

#include "app/admin/routing/blocklist/routing_blocklist.h"
#include "app/admin/routing/blocklist/routing_blocklist_expiry.h"
#include "app/admin/routing/queues/routing_queues_state.h"

#include <QtCore/QDate>
#include <QtQml/QJSValue>

namespace tarn::admin {

struct BlockRuleRowView {
  QString id;
  QString title;
  QString subtitle;
  bool silence = false;
  bool operator==(const BlockRuleRowView&) const = default;
};

class BlocklistTabState : public RoutingPageState {
  Q_OBJECT
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "empty", "list"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)

 public:
  explicit BlocklistTabState(QObject* parent = nullptr);
  ~BlocklistTabState() override;

  Q_INVOKABLE void start();
  Q_INVOKABLE void reload();
  // (key, args) -> text; the rows are rebuilt with it.
  Q_INVOKABLE void setTextLookup(const QJSValue& lookup);
  Q_INVOKABLE void remove(const QString& ruleId);
  // The form closed: `saved` after a save, `added` for a new rule.
  Q_INVOKABLE void formClosed(bool saved, bool added);
  Q_INVOKABLE QString labelOf(const QString& ruleId) const;
  QCoro::Task<void> removeTask(QString ruleId);

  QString phase() const;
  QString errorKey() const { return errorKey_; }
  bool canEdit() const { return canEditBlocklist(permissions_); }
  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<BlockRuleRowView>& rows() { return *rows_; }
  const QList<BlockRule>& rules() const { return rules_; }

 signals:
  void changed();
  void reloaded();

 private:
  void show();
  QString text(const QString& key, const QVariantMap& args) const;
  const BlockRule* ruleOf(const QString& id) const;

  std::unique_ptr<platform::KeyedListModel<BlockRuleRowView>> rows_;
  types::PermissionState permissions_;
  QList<BlockRule> rules_;
  bool loaded_ = false;
  bool reloading_ = false;
  QString errorKey_;
  QJSValue lookup_;
  bool started_ = false;
};

class BlockRuleFormState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
  Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)        // "number", "prefix", "anonymous"
  Q_PROPERTY(QString action READ action WRITE setAction NOTIFY changed)  // "block", "silence"
  Q_PROPERTY(bool calls READ calls WRITE setCalls NOTIFY changed)
  Q_PROPERTY(bool sms READ sms WRITE setSms NOTIFY changed)
  Q_PROPERTY(bool ruleEnabled READ ruleEnabled WRITE setRuleEnabled NOTIFY changed)
  Q_PROPERTY(int sipStatus READ sipStatus WRITE setSipStatus NOTIFY changed)
  Q_PROPERTY(bool showStatuses READ showStatuses NOTIFY changed)
  Q_PROPERTY(QString pattern READ pattern WRITE setPattern NOTIFY changed)
  Q_PROPERTY(QString did READ did WRITE setDid NOTIFY changed)
  Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
  Q_PROPERTY(QString messageKey READ messageKey NOTIFY changed)  // "" none
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(tarn::admin::BlockRuleExpiry* expiry READ expiryPart CONSTANT)

 public:
  explicit BlockRuleFormState(QObject* parent = nullptr);
  ~BlockRuleFormState() override;

  // A rule of the tab (none: a new rule).
  void openRule(const std::optional<BlockRule>& rule);
  Q_INVOKABLE void open(QObject* tab, const QString& ruleId);
  Q_INVOKABLE void save();
  QCoro::Task<void> saveTask();

  bool isNew() const { return !rule_; }
  QString kind() const { return types::memberName(draft_.kind); }
  void setKind(const QString& kind);
  QString action() const { return types::memberName(draft_.action); }
  void setAction(const QString& action);
  bool calls() const { return draft_.calls; }
  void setCalls(bool on);
  bool sms() const { return draft_.sms; }
  void setSms(bool on);
  bool ruleEnabled() const { return draft_.enabled; }
  void setRuleEnabled(bool on);
  int sipStatus() const { return draft_.sipStatus; }
  void setSipStatus(int code);
  bool showStatuses() const { return draft_.action == types::BlockAction::block && draft_.calls; }
  QString pattern() const { return draft_.pattern; }
  void setPattern(const QString& text);
  QString did() const { return draft_.did; }
  void setDid(const QString& text);
  QString note() const { return draft_.note; }
  void setNote(const QString& text);
  QString messageKey() const;
  bool saving() const { return saving_; }
  BlockRuleExpiry* expiryPart() const { return expiry_; }
  BlockRuleExpiry& expiry() const { return *expiry_; }
  const BlockRuleDraft& draft() const { return draft_; }
  // The values changed by a part (a no-op when equal), and the clock's now.
  void setDraft(BlockRuleDraft next);
  QDateTime now();

 signals:
  void changed();
  void closed(bool saved, bool added);

 private:
  std::optional<BlockRule> rule_;
  BlockRuleDraft draft_;
  bool submitted_ = false;
  bool saving_ = false;
  QString serverErrorKey_;
  BlockRuleExpiry* expiry_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::admin
