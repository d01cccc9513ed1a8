#pragma once
// The messaging tab's state: which of its four sections the caller's grants show, and each
// section's load (loading, error, data with tone and rows). Each section loads once when it is
// first shown; refresh() raises the generation, which gives every section a new key and loads
// them all again. Sections load in parallel; a failed one shows its error alone.
// Threading: event loop only.

#include "app/admin/messaging/admin_messaging.h"
#include "app/core/state/permission_state.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QSet>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

namespace tarn::admin {

enum class MessagingSection { numbers, usage, caps, esim };

// The sections the grants show, in the tab's order.
QList<MessagingSection> messagingSectionsFor(const types::PermissionState& state, const QSet<QString>& systemScopes);

// A section as its card shows it. `key` changes with each refresh, so a refreshed section is a
// card of its own; `rows` are the text pieces its builder made (admin_messaging.h).
struct MessagingSectionRow {
  QString id;
  QString key;
  QString titleKey;
  QString icon;
  QString phase;  // "loading", "error", "data"
  QString tone;
  QVariantList rows;
  QString errorKey;
  bool operator==(const MessagingSectionRow&) const = default;
  // What the card reads: {id, key, titleKey, icon, phase, tone, rows, errorKey}.
  QVariantMap card() const;
};

class AdminMessagingScreenState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(int generation READ generation NOTIFY changed)
  // The shown sections in the tab's order (the role `section`: MessagingSectionRow::card()).
  Q_PROPERTY(QObject* sections READ sectionsObject CONSTANT)

 public:
  explicit AdminMessagingScreenState(QObject* parent = nullptr);
  ~AdminMessagingScreenState() override;

  int generation() const { return generation_; }
  QObject* sectionsObject() { return &rows_; }
  const platform::KeyedListModel<MessagingSectionRow>& sections() const { return rows_; }

  // The view's language tag (money and dates); the first call starts the tab.
  Q_INVOKABLE void start(const QString& localeTag);
  Q_INVOKABLE void refresh();

 signals:
  void changed();
  // Every section of the refresh has finished loading.
  void refreshed();

 private:
  struct Section {
    MessagingSection which = MessagingSection::numbers;
    int generation = 0;
    QString phase = QStringLiteral("loading");
    SectionView view;
    QString errorKey;
    static Section fresh(MessagingSection which, int generation) {
      Section s;
      s.which = which;
      s.generation = generation;
      return s;
    }
  };
  void show();
  void publish();
  void load(Section& s);
  QCoro::Task<void> loadTask(MessagingSection which, int generation);
  Section* find(MessagingSection which);

  types::PermissionState permissions_;
  QSet<QString> systemScopes_;
  QList<Section> sections_;
  platform::KeyedListModel<MessagingSectionRow> rows_;
  int generation_ = 0;
  int pending_ = 0;
  QString locale_;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::admin
