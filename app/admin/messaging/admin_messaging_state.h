#pragma once
// The messaging tab's state: which of its four sections the caller's grants show, and each
// section's load (loading, error, data with tone and rows). Each section loads once when it is
// first shown; refresh() raises the generation, which gives every section a new key and loads
// them all again. Sections load in parallel; a failed one shows its error alone.
// Threading: event loop only.

#include "app/admin/messaging/admin_messaging.h"
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QSet>
#include <QtCore/QVariantList>

#include <memory>
#include <optional>

namespace tarn::admin {

enum class MessagingSection { numbers, usage, caps, esim };

// The sections the grants show, in the tab's order.
QList<MessagingSection> messagingSectionsFor(const types::PermissionState& state, const QSet<QString>& systemScopes);

class AdminMessagingScreenState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(int generation READ generation NOTIFY changed)
  // [{id, key, titleKey, icon, phase ("loading", "error", "data"), tone, rows, errorKey}]
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

 public:
  explicit AdminMessagingScreenState(QObject* parent = nullptr);
  ~AdminMessagingScreenState() override;

  int generation() const { return generation_; }
  QVariantList sections() const;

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
  void load(Section& s);
  QCoro::Task<void> loadTask(MessagingSection which, int generation);
  Section* find(MessagingSection which);

  types::PermissionState permissions_;
  QSet<QString> systemScopes_;
  QList<Section> sections_;
  int generation_ = 0;
  int pending_ = 0;
  QString locale_;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::admin
