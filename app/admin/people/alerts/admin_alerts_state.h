#pragma once
// The alerts page: the merged feed and the alert kinds, loaded together on first display, by
// pull-to-refresh or retry, and again when the effective system scopes change. Each keeps its
// last good list; an error shows only while nothing was ever loaded. A kind's switch saves at
// once: the list shows the new value and the switch is busy until the server answered; a
// failure puts back that kind only and asks for the error toast.
// Threading: event loop only.

#include "app/admin/people/alerts/admin_alerts.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace tarn::admin {

struct AlertRowView {
  QString id;
  QString severity;  // "critical", "warning", else "info"
  QString titleKey;  // "" when `title` is the text itself (a system alert)
  QString title;     // the name argument of titleKey, or the text
  QString subtitle;  // the detail (system alerts) and the time, one per line
  bool firingPill = false;
  bool operator==(const AlertRowView&) const = default;
};

struct AlertKindRow {
  QString kind;
  QString labelKey;
  bool enabled = false;
  bool busy = false;
  bool operator==(const AlertKindRow&) const = default;
};

// Local month and day (no year), ", ", the local time of day.
QString formatDayAndTime(const QDateTime& when, const QLocale& locale);
AlertRowView alertRowView(const AlertFeedEntry& entry, const QLocale& locale);

class AdminAlertsState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* feed READ feedObject CONSTANT)
  Q_PROPERTY(QObject* kinds READ kindsObject CONSTANT)
  // "loading", "error", "empty" or "list"
  Q_PROPERTY(QString feedPhase READ feedPhase NOTIFY changed)
  Q_PROPERTY(QString feedErrorKey READ feedErrorKey NOTIFY changed)
  Q_PROPERTY(QString kindsPhase READ kindsPhase NOTIFY changed)
  Q_PROPERTY(QString kindsErrorKey READ kindsErrorKey NOTIFY changed)
  Q_PROPERTY(bool reloading READ reloading NOTIFY changed)

 public:
  explicit AdminAlertsState(QObject* parent = nullptr);
  ~AdminAlertsState() override;

  QObject* feedObject() { return feed_.get(); }
  QObject* kindsObject() { return kinds_.get(); }
  platform::KeyedListModel<AlertRowView>& feedRows() { return *feed_; }
  platform::KeyedListModel<AlertKindRow>& kindRows() { return *kinds_; }
  QString feedPhase() const;
  QString feedErrorKey() const { return feedError_; }
  QString kindsPhase() const;
  QString kindsErrorKey() const { return kindsError_; }
  bool reloading() const { return reloads_ > 0; }
  const std::optional<QList<AlertKindToggle>>& toggles() const { return toggles_; }

  // The view's locale ("" for none: the locale query is left out).
  Q_INVOKABLE void start(const QString& localeTag = {});
  Q_INVOKABLE void reload();
  Q_INVOKABLE void toggleKind(const QString& kind, bool enabled);
  QCoro::Task<void> reloadTask();
  QCoro::Task<void> toggleTask(QString kind, bool enabled);

 signals:
  void changed();
  void toast(const QString& key);
  void reloaded();

 private:
  QCoro::Task<void> loadFeed();
  QCoro::Task<void> loadKinds();
  void showKinds();

  std::unique_ptr<platform::KeyedListModel<AlertRowView>> feed_;
  std::unique_ptr<platform::KeyedListModel<AlertKindRow>> kinds_;
  std::optional<QList<AlertFeedEntry>> entries_;
  QString feedError_;
  std::optional<QList<AlertKindToggle>> toggles_;
  QString kindsError_;
  QSet<QString> saving_;
  std::optional<QString> locale_;
  std::optional<QSet<QString>> scopes_;
  int reloads_ = 0;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::admin
