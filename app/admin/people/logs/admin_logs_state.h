#pragma once
// The audit log page and the SIP event detail page.
//   AuditLogState     the query (period, search after a 400 ms pause, failures only), the
//                     first page on every query change and load more by cursor; a reply of an
//                     older load is dropped (request counter); a failed next page keeps the
//                     list and asks for a toast; the detail of one row for its sheet
//   SipEventDetailState  one event's request and responses, loaded once when opened
// A closed page (the state destroyed) drops whatever comes back.
// Threading: event loop only.

#include "app/admin/people/console/console_pages.h"
#include "app/admin/people/logs/admin_logs.h"
#include "app/platform/async/clock.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::admin {

struct AuditRowView {
  QString id;
  QString title;     // auditActionLabel
  QString when;      // formatDayAndTime
  QString actorKey;  // insight key of the actor
  QString channel;
  bool failed = false;  // outcome not "success"
  QString outcomeKey;
  bool operator==(const AuditRowView&) const = default;
};
AuditRowView auditRowView(const AuditRow& row, const QLocale& locale);
// The sheet's lines: [{labelKey | label, value}], labelKey an insight key, label a details key.
QVariantList auditDetailLines(const AuditRow& row, const QLocale& locale);
// The sheet of one entry (`found` false, the rest empty, for an id not listed).
struct AuditDetail {
  Q_GADGET
  Q_PROPERTY(bool found MEMBER found)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QVariantList lines MEMBER lines)

 public:
  bool found = false;
  QString title;       // auditActionLabel
  QVariantList lines;  // auditDetailLines: the info sheet's line format
  bool operator==(const AuditDetail&) const = default;
};
// The cause's text parts for QML: {key, args} of an insight text, or {text}.
QVariantMap sipCauseParts(const QString& code);

class AuditLogState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "empty", "list"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
  Q_PROPERTY(QString period READ period NOTIFY changed)
  Q_PROPERTY(bool failuresOnly READ failuresOnly NOTIFY changed)

 public:
  explicit AuditLogState(QObject* parent = nullptr);
  ~AuditLogState() override;

  QObject* rowsObject() { return pages_.rowsObject(); }
  platform::KeyedListModel<AuditRowView>& rows() { return pages_.rows(); }
  QString phase() const { return pages_.phase(); }
  QString errorKey() const { return pages_.errorKey(); }
  bool hasMore() const { return pages_.hasMore(); }
  bool loadingMore() const { return pages_.loadingMore(); }
  QString period() const { return types::memberName(query_.period); }
  bool failuresOnly() const { return query_.failuresOnly; }
  const AuditQuery& query() const { return query_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void reload();
  Q_INVOKABLE void loadMore();
  Q_INVOKABLE void choosePeriod(const QString& name);
  Q_INVOKABLE void toggleFailures();
  // The field's text; the query takes it 400 ms after the last change.
  Q_INVOKABLE void typeSearch(const QString& text);
  Q_INVOKABLE tarn::admin::AuditDetail detail(const QString& id) const;

  QCoro::Task<void> reloadTask();
  QCoro::Task<void> loadMoreTask();
  void applyQuery(const AuditQuery& query);

 signals:
  void changed();
  void toast(const QString& key);
  void reloaded();

 private:
  std::function<QCoro::Task<AuditLogResult>(std::optional<QString>)> fetcher();

  ConsolePages<AuditRow, AuditRowView> pages_;
  AuditQuery query_;
  bool started_ = false;
  QString pendingSearch_;
  platform::Timer debounce_;
};

// One message of a SIP event's trace, by its place (the request, then the responses).
struct SipMessageRow {
  int place = 0;
  bool outgoing = false;
  QString startLine;
  bool danger = false;  // a final failure (400 and up)
  QString headerLines;  // "Name: value", one a line
  QString body;
  bool operator==(const SipMessageRow&) const = default;
};
SipMessageRow sipMessageRow(int place, const SipMessageView& m);

class SipEventDetailState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool danger READ danger NOTIFY changed)
  Q_PROPERTY(QString velkCause READ velkCause NOTIFY changed)
  Q_PROPERTY(QVariantMap cause READ cause NOTIFY changed)
  Q_PROPERTY(QString peerLine READ peerLine NOTIFY changed)
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "loaded"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  // Roles outgoing, startLine, danger, headerLines, body.
  Q_PROPERTY(QAbstractListModel* messages READ messagesModel CONSTANT)

 public:
  explicit SipEventDetailState(QObject* parent = nullptr);
  ~SipEventDetailState() override;

  void open(const SipEventRow& row);
  QCoro::Task<void> loadTask();

  QString title() const { return sipEventTitle(event_); }
  bool danger() const { return event_.status >= 400; }
  QString velkCause() const { return event_.velkCause; }
  QVariantMap cause() const { return sipCauseParts(event_.velkCause); }
  QString peerLine() const;
  QString phase() const;
  QString errorKey() const { return errorKey_; }
  const QList<SipMessageRow>& messages() const { return messages_.items(); }
  QAbstractListModel* messagesModel() { return &messages_; }
  const std::optional<SipEventDetail>& loaded() const { return detail_; }

 signals:
  void changed();

 private:
  SipEventRow event_;
  std::optional<SipEventDetail> detail_;
  QString errorKey_;
  int generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  platform::KeyedListModel<SipMessageRow, int> messages_;
};

}  // namespace tarn::admin
