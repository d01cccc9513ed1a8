#pragma once
// The system status tab: one card per area the caller may see (trunks, disk, certificates,
// backups, storage), each loading on its own when created, reduced to a tone and a few rows;
// three of them open a detail list. A refresh raises the generation, which makes every card
// anew; a reply for a card that was replaced or removed is dropped.
//   statusSectionsFor   the cards for the caller's grants and system scopes, in page order,
//                       with their list keys
//   summarise*          a section's tone and rows; the *DetailRows the detail pages' rows
//   formatBytes         1023 B, 1.0 KB, 100 KB, up to TB
// Threading: event loop only.

#include "app/admin/people/system/admin_system_status.h"
#include "app/core/state/permission_state.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

namespace tarn::admin {

struct StatusSectionView {
  QString id;       // "admin-status-trunks", ...
  QString area;     // "trunks", "disk", "certs", "backup", "storage"
  QString listKey;  // changes with the generation (and for certificates, the system-scope test)
  QString titleKey;
  bool companyCerts = false;
  bool systemCerts = false;
  bool operator==(const StatusSectionView&) const = default;
};
QList<StatusSectionView> statusSectionsFor(const types::PermissionState& permissions, const QSet<QString>& systemScopes,
                                           int generation);

// One row of a card or a detail list. kind: "line" (normal text), "small", "pill" (text with a
// status pill), "bar" (a volume's path, fill and free line), "run" (a backup run's line and pill).
struct StatusRow {
  QString key;
  QString kind;
  QString textKey;
  QVariantMap args;
  QString title;  // outside text shown as is (a trunk's, volume's or certificate's name)
  QString pillKey;
  QString pillTone;  // TarnStatusTone: neutral, available, busy, missed
  double fill = 0;
  bool low = false;
  QString subtitle;  // a detail row's first line (outside text)
  bool operator==(const StatusRow&) const = default;
};

struct StatusSectionSummary {
  QString tone;  // TarnTone: neutral, success, warning, danger
  QList<StatusRow> rows;
  bool operator==(const StatusSectionSummary&) const = default;
};

QString formatBytes(qint64 n);
// Whole days from now to `when`, truncated toward zero.
qint64 daysUntil(const QDateTime& now, const QDateTime& when);
StatusRow trunkStatePill(const QString& key, const QString& state, const QString& name);
StatusRow backupRunLine(const BackupRunItem& run, const QString& key);

StatusSectionSummary summariseTrunks(const TrunksOverview& data);
StatusSectionSummary summariseDisk(const QList<DiskItem>& data);
StatusSectionSummary summariseCertificates(const QList<CertificateItem>& data, const QDateTime& now);
StatusSectionSummary summariseBackups(const QList<BackupRunItem>& data);
StatusSectionSummary summariseStorage(const StorageHealth& data);

QList<StatusRow> trunksDetailRows(const TrunksOverview& data);
QList<StatusRow> certificatesDetailRows(const QList<CertificateItem>& data, const QDateTime& now);
QList<StatusRow> backupRunsDetailRows(const QList<BackupRunItem>& data);

// The page: the cards' list and the refresh generation.
class AdminSystemStatusState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* sections READ sectionsObject CONSTANT)
  Q_PROPERTY(int generation READ generation NOTIFY changed)

 public:
  explicit AdminSystemStatusState(QObject* parent = nullptr);
  ~AdminSystemStatusState() override;
  QObject* sectionsObject() { return sections_.get(); }
  platform::KeyedListModel<StatusSectionView>& sections() { return *sections_; }
  int generation() const { return generation_; }
  Q_INVOKABLE void start();
  Q_INVOKABLE void refresh();

 signals:
  void changed();

 private:
  void rebuild();
  std::unique_ptr<platform::KeyedListModel<StatusSectionView>> sections_;
  types::PermissionState permissions_;
  QSet<QString> systemScopes_;
  int generation_ = 0;
  bool started_ = false;
};

// One card: loads once for its area when started; keeps the data for its detail page.
class AdminStatusSectionState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString area READ area WRITE setArea NOTIFY changed)
  Q_PROPERTY(bool companyCerts MEMBER companyCerts_ NOTIFY changed)
  Q_PROPERTY(bool systemCerts MEMBER systemCerts_ NOTIFY changed)
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "data"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QString tone READ tone NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QObject* detailRows READ detailRowsObject CONSTANT)
  Q_PROPERTY(bool hasDetails READ hasDetails NOTIFY changed)

 public:
  explicit AdminStatusSectionState(QObject* parent = nullptr);
  ~AdminStatusSectionState() override;
  QString area() const { return area_; }
  void setArea(const QString& area) { area_ = area; }
  QString phase() const { return phase_; }
  QString errorKey() const { return errorKey_; }
  QString tone() const { return summary_.tone; }
  QObject* rowsObject();
  QObject* detailRowsObject();
  platform::KeyedListModel<StatusRow>& rows() { return *rows_; }
  platform::KeyedListModel<StatusRow>& detailRows() { return *detailRows_; }
  bool hasDetails() const;
  void setScopes(bool company, bool system) {
    companyCerts_ = company;
    systemCerts_ = system;
  }

  Q_INVOKABLE void start();
  QCoro::Task<void> load();

 signals:
  void changed();

 private:
  QString area_;
  bool companyCerts_ = false;
  bool systemCerts_ = false;
  QString phase_ = QStringLiteral("loading");
  QString errorKey_;
  StatusSectionSummary summary_;
  std::unique_ptr<platform::KeyedListModel<StatusRow>> rows_;
  std::unique_ptr<platform::KeyedListModel<StatusRow>> detailRows_;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::admin
