#pragma once
// The state objects of the user's own status pages: the status panel (quick chips, the
// own-status row and the list of statuses with the clear-after choice), the status editor and the
// presence privacy form. Each reads its holder and writes
// through the calls of my_status.h and status_settings.h; none keeps a copy of the user's
// status: every success reloads myStatusProvider. Work that ends after the screen ended changes
// nothing. Threading: event loop only.

#include "app/contacts/my_status.h"
#include "app/contacts/status_settings.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include "app/platform/async/clock.h"

#include <memory>

namespace tarn::contacts {

struct QuickChipRow {
  QString key;  // "available", "busy", "dnd"
  QString statusId;
  QString labelKey;
  bool selected = false;
  bool operator==(const QuickChipRow&) const = default;
};

struct StatusRow {
  QString id;
  QString titleKey;  // the kind's text key; "" for a custom status (title is then its label)
  QString title;
  QString emoji;
  QString dot;  // "available", "away", "dnd"
  bool inForce = false;
  bool custom = false;
  bool operator==(const StatusRow&) const = default;
};

// The chips a status offers (at most one per kind, the first of each) and the status rows.
QList<QuickChipRow> quickChips(const StatusState& state);
QList<StatusRow> statusRows(const StatusState& state);

class MyStatusPanelState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* chips READ chipsObject CONSTANT)
  Q_PROPERTY(QObject* statuses READ statusesObject CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(QString inForceId READ inForceId NOTIFY changed)
  Q_PROPERTY(bool tileShown READ tileShown NOTIFY changed)
  Q_PROPERTY(QString tileTitle READ tileTitle NOTIFY changed)
  Q_PROPERTY(QString tileTitleKey READ tileTitleKey NOTIFY changed)
  Q_PROPERTY(QString tileSubtitleKey READ tileSubtitleKey NOTIFY changed)
  Q_PROPERTY(QString tileEmoji READ tileEmoji NOTIFY changed)
  Q_PROPERTY(QString inForceUntil READ inForceUntil NOTIFY changed)
  Q_PROPERTY(bool quickSaving READ quickSaving NOTIFY changed)
  Q_PROPERTY(bool quickFailed READ quickFailed NOTIFY changed)
  Q_PROPERTY(bool tileSaving READ tileSaving NOTIFY changed)
  Q_PROPERTY(bool tileFailed READ tileFailed NOTIFY changed)
  Q_PROPERTY(QStringList clearChoices READ clearChoices CONSTANT)

 public:
  explicit MyStatusPanelState(QObject* parent = nullptr);
  ~MyStatusPanelState() override;

  platform::KeyedListModel<QuickChipRow>& chips() { return *chips_; }
  platform::KeyedListModel<StatusRow>& statuses() { return *statuses_; }
  QObject* chipsObject() { return chips_.get(); }
  QObject* statusesObject() { return statuses_.get(); }
  bool loading() const { return view_.loading && !view_.value; }
  bool loaded() const { return view_.value.has_value(); }
  QString inForceId() const;
  bool tileShown() const;
  QString tileTitle() const;
  QString tileTitleKey() const;
  QString tileSubtitleKey() const;
  QString tileEmoji() const;
  QString inForceUntil() const;
  bool quickSaving() const { return quickSaving_; }
  bool quickFailed() const { return quickFailed_; }
  bool tileSaving() const { return tileSaving_; }
  bool tileFailed() const { return tileFailed_; }
  QStringList clearChoices() const;

  Q_INVOKABLE void start();
  // A quick chip: its status made current (again, when already selected).
  Q_INVOKABLE void applyQuick(const QString& key);
  // A status of the list picked: a built-in one applies at once (nothing when already in
  // force); a custom one asks for its clear-after first (clearAfterWanted).
  Q_INVOKABLE void pick(const QString& statusId);
  // The clear-after answer for a custom status: a choice name ("never", "m30", ..., "custom")
  // and, for "custom", the local end time as "yyyy-MM-dd HH:mm".
  Q_INVOKABLE void applyWithClear(const QString& statusId, const QString& choice, const QString& customEnd = {});
  Q_INVOKABLE QString defaultClearOf(const QString& statusId) const;
  Q_INVOKABLE bool isCustom(const QString& statusId) const;
  // The default end for the custom choice: now + 1 hour, "yyyy-MM-dd HH:mm".
  Q_INVOKABLE QString customEndDefault() const;
  // The editor saved or deleted: the status is read again.
  Q_INVOKABLE void reload();

  // The clock the apply steps use (tests set it).
  std::function<QDateTime()> now = [] { return platform::systemClock().now(); };

 signals:
  void changed();
  void clearAfterWanted(const QString& statusId, const QString& defaultChoice);

 private:
  const StatusDefinition* find(const QString& id) const;
  QCoro::Task<void> setMyStatus(StatusDefinition definition, std::optional<QDateTime> until, bool fromTile);

  std::unique_ptr<platform::KeyedListModel<QuickChipRow>> chips_;
  std::unique_ptr<platform::KeyedListModel<StatusRow>> statuses_;
  bool started_ = false;
  MyStatusView view_;
  bool quickSaving_ = false;
  bool quickFailed_ = false;
  bool tileSaving_ = false;
  bool tileFailed_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class StatusEditorState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
  Q_PROPERTY(bool isCurrent READ isCurrent NOTIFY changed)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
  Q_PROPERTY(QString emoji READ emoji WRITE setEmoji NOTIFY changed)
  Q_PROPERTY(QString colour READ colour WRITE setColour NOTIFY changed)
  Q_PROPERTY(QString defaultClear READ defaultClear WRITE setDefaultClear NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(bool submitted READ submitted NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QStringList emojiPicks READ emojiPicks CONSTANT)
  Q_PROPERTY(QStringList clearChoices READ clearChoices CONSTANT)

 public:
  explicit StatusEditorState(QObject* parent = nullptr);
  ~StatusEditorState() override;

  // Starts on the status with this id ("" for a new one), as the holder has it now.
  Q_INVOKABLE void open(const QString& statusId);
  void openOn(std::optional<StatusDefinition> definition, bool isCurrent);
  Q_INVOKABLE void save();
  Q_INVOKABLE void remove();

  bool isNew() const { return !definition_; }
  bool isCurrent() const { return isCurrent_; }
  QString text() const { return text_; }
  void setText(const QString& v);
  QString emoji() const { return emoji_; }
  void setEmoji(const QString& v);
  QString colour() const { return colour_; }
  void setColour(const QString& v);
  QString defaultClear() const { return clearChoiceName(defaultClear_); }
  void setDefaultClear(const QString& name);
  bool saving() const { return saving_; }
  bool submitted() const { return submitted_; }
  // The validation key once submitted, else the server's failure.
  QString errorKey() const;
  QStringList emojiPicks() const;
  QStringList clearChoices() const;

 signals:
  void changed();
  // Saved or deleted: the caller reads the status again.
  void closed(bool done);

 private:
  QCoro::Task<void> run(std::function<QCoro::Task<void>(std::shared_ptr<core::ApiClient>)> action);

  std::optional<StatusDefinition> definition_;
  bool isCurrent_ = false;
  QString text_;
  QString emoji_;
  QString colour_ = QStringLiteral("available");
  ClearChoice defaultClear_ = ClearChoice::never;
  bool saving_ = false;
  bool submitted_ = false;
  QString serverError_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class PresencePrivacyState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString loadErrorKey READ loadErrorKey NOTIFY changed)
  Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
  Q_PROPERTY(QString statusScope READ statusScope NOTIFY changed)
  Q_PROPERTY(QString activityScope READ activityScope NOTIFY changed)
  Q_PROPERTY(bool valid READ valid NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(QString messageKey READ messageKey NOTIFY changed)
  Q_PROPERTY(QStringList scopes READ scopes CONSTANT)

 public:
  explicit PresencePrivacyState(QObject* parent = nullptr);
  ~PresencePrivacyState() override;
  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // section "status" or "activity", scope by its wire value.
  Q_INVOKABLE void choose(const QString& section, const QString& scope);

  bool loading() const { return loading_; }
  QString loadErrorKey() const { return loadErrorKey_; }
  bool canRetry() const { return canRetry_; }
  QString statusScope() const { return scopeWire(choice_.statusScope); }
  QString activityScope() const { return scopeWire(choice_.activityScope); }
  bool valid() const { return choice_.valid(); }
  bool saving() const { return saving_; }
  QString messageKey() const { return messageKey_; }
  QStringList scopes() const;

 signals:
  void changed();

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> save();

  bool loading_ = true;
  QString loadErrorKey_;
  bool canRetry_ = false;
  PresencePrivacy choice_;
  PresencePrivacy lastSaved_;
  bool saving_ = false;
  QString messageKey_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::contacts
