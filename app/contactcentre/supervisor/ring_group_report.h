#pragma once
// RingGroupReportState: the ring-group report page (pushed over the console). A period of 1, 7,
// 30 or 90 days back from now, or a picked range of whole local days (at most 366); loaded when
// the page opens and again on a change of period or a retry, never by itself. Only the newest
// load's answer is shown, so an older period never stands under a newer label. 403 means
// reports are off for the user. The export fetches the same report as CSV, XLSX or PDF, checks
// that the bytes are the format asked, and offers them through "Save as" under a cleaned name
// ("ring-groups-<day of the export>.<format>"), written atomically. A group's members show on
// the members view of the same page.
// Threading: event loop only.

#include "app/contactcentre/shared/panel_loader.h"
#include "app/contactcentre/supervisor/report_records.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QDate>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::contactcentre {

struct RingGroupRow {
  QString id;
  QString title;     // name · number
  QString subtitle;  // offered, answered, missed
  QString extra;     // answer rate and mean talk time
  bool missedTone = false;
  bool hasMembers = false;
  bool operator==(const RingGroupRow&) const = default;
};
RingGroupRow ringGroupRow(const RingGroupReportRow& r);

struct RingGroupMemberRow {
  QString key;
  QString title;
  QString subtitle;
  bool other = false;  // the "answered by others" row
  bool operator==(const RingGroupMemberRow&) const = default;
};
QList<RingGroupMemberRow> ringGroupMemberRows(const RingGroupReportRow& r);

// Whether export bytes are of the format asked: CSV is UTF-8 text without NUL, XLSX a ZIP
// archive, PDF begins with "%PDF-".
bool exportMatchesFormat(const QByteArray& bytes, const QString& format);

class RingGroupReportState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool provisionedOnly READ provisionedOnly NOTIFY changed)
  Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
  Q_PROPERTY(bool reportsOff READ reportsOff NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(int days READ days NOTIFY changed)
  Q_PROPERTY(int selectedPeriod READ selectedPeriod NOTIFY changed)
  Q_PROPERTY(bool customActive READ customActive NOTIFY changed)
  Q_PROPERTY(QDate customFirst READ customFirst NOTIFY changed)
  Q_PROPERTY(QDate customLast READ customLast NOTIFY changed)
  Q_PROPERTY(QDate pickerMin READ pickerMin NOTIFY changed)
  Q_PROPERTY(QDate pickerMax READ pickerMax NOTIFY changed)
  Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY changed)
  Q_PROPERTY(bool exporting READ exporting NOTIFY changed)
  Q_PROPERTY(bool exportFailed READ exportFailed NOTIFY changed)
  Q_PROPERTY(QString membersTitle READ membersTitle NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QObject* members READ membersObject CONSTANT)

 public:
  explicit RingGroupReportState(QObject* parent = nullptr);
  ~RingGroupReportState() override;

  bool provisionedOnly() const { return loader_.provisionedOnly(); }
  bool hasReport() const { return report_.has_value(); }
  int rowCount() const { return report_ ? int(report_->items.size()) : 0; }
  bool reportsOff() const { return reportsOff_; }
  bool loadFailed() const { return loadFailed_; }
  int days() const { return days_; }
  int selectedPeriod() const { return custom_ ? -1 : days_; }
  bool customActive() const { return custom_.has_value(); }
  QDate customFirst() const { return custom_ ? custom_->first : QDate(); }
  QDate customLast() const { return custom_ ? custom_->second : QDate(); }
  QDate pickerMin() const;
  QDate pickerMax() const;
  QString periodLabel() const;
  bool exporting() const { return exporting_; }
  bool exportFailed() const { return exportFailed_; }
  QString membersTitle() const { return membersTitle_; }
  QObject* rowsObject() { return rows_.get(); }
  QObject* membersObject() { return members_.get(); }
  int loads() const { return loader_.loads(); }

  // The bounds sent for the current period.
  ReportBounds periodBounds() const;

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // 1, 7, 30 or 90; -1 asks for a custom range (pickRange).
  Q_INVOKABLE void selectPeriod(int value);
  // The picker's answer: a range of local days (in either order).
  Q_INVOKABLE void setCustomRange(const QDate& first, const QDate& last);
  Q_INVOKABLE void exportReport(const QString& format);
  // The "Save as" answer: the chosen file, or an empty URL when dismissed.
  Q_INVOKABLE void saveExport(const QUrl& file);
  // Fills `members` for a group that has any; false otherwise.
  Q_INVOKABLE bool openMembers(const QString& ringGroupId);

 signals:
  void changed();
  // The picker opens on this range (invalid dates: none yet).
  void pickRange(const QDate& first, const QDate& last);
  void exportReady(const QUrl& suggestedFile);

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> runExport(QString format, ReportBounds bounds, QDate today);
  void show();
  QDateTime now() const;

  std::optional<RingGroupReport> report_;
  bool reportsOff_ = false;
  bool loadFailed_ = false;
  int days_ = 7;
  std::optional<std::pair<QDate, QDate>> custom_;
  bool exporting_ = false;
  bool exportFailed_ = false;
  std::optional<QByteArray> exportBytes_;
  QString membersTitle_;
  platform::Generation generation_;
  std::unique_ptr<platform::KeyedListModel<RingGroupRow>> rows_;
  std::unique_ptr<platform::KeyedListModel<RingGroupMemberRow>> members_;
  PanelLoader loader_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::contactcentre
