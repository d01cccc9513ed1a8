/*
 * Drives the ring-group report page: it loads the report for the chosen period, turns it into
 * display rows for two list models, and exports it to a file. A change of period clears the held
 * report and restarts the loader, which runs load(); load() stores the answer and show() fills the
 * rows. The export runs beside this as a detached coroutine, keeps its bytes in exportBytes_ and
 * emits exportReady, after which saveExport writes or drops them. Both coroutines check after
 * their await that the page still exists before they touch its state.
 */
#include "app/contactcentre/supervisor/ring_group_report.h"

#include "app/contactcentre/supervisor/report_api.h"
#include "app/contactcentre/supervisor/supervisor_console.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"
#include "app/voicemail/public/voicemail.h"
#include "app/voicemail/public/voicemail_playback.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringDecoder>

namespace tarn::contactcentre {

namespace {

QString isoDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

RingGroupRow ringGroupRow(const RingGroupReportRow& r) {
  RingGroupRow row;
  row.id = r.ringGroupId;
  row.title = r.name + QStringLiteral(" · ") + r.number;
  row.subtitle = supervisorConsoleText(QStringLiteral("rg_group"), {{QStringLiteral("offered"), r.offered.value()},
                                                                    {QStringLiteral("answered"), r.answered.value()},
                                                                    {QStringLiteral("missed"), r.missed.value()}});
  row.extra = supervisorConsoleText(QStringLiteral("rg_rate"),
                                    {{QStringLiteral("pct"), QString::number(roundPercent(r.answerRatePct))},
                                     {QStringLiteral("talk"), formatDurationMs(r.avgTalkMs.value())}});
  row.missedTone = r.missed.value() >= 1;
  row.hasMembers = !r.members.isEmpty();
  return row;
}

// Rows follow the report's order, with the row for calls answered by others last and only when its
// count is above 0. Two members and a count of 3 give the keys m0, m1 and rg-other-answered; the
// last cannot clash with a member key, so the keys stay unique even when two members share a name
// and number.
QList<RingGroupMemberRow> ringGroupMemberRows(const RingGroupReportRow& r) {
  QList<RingGroupMemberRow> rows;
  int i = 0;
  for (const RingGroupMemberStats& m : r.members) {
    // Members carry no id: their place in the report keys them.
    rows.append({QStringLiteral("m%1").arg(i++), m.name + QStringLiteral(" · ") + m.number,
                 supervisorConsoleText(QStringLiteral("rg_member"),
                                       {{QStringLiteral("answered"), m.answered.value()},
                                        {QStringLiteral("talk"), formatDurationMs(m.avgTalkMs.value())}}),
                 false});
  }
  if (r.otherAnswered.value() > 0)
    rows.append(
        {QStringLiteral("rg-other-answered"),
         supervisorConsoleText(QStringLiteral("rg_other"), {{QStringLiteral("count"), r.otherAnswered.value()}}),
         QString(), true});
  return rows;
}

bool exportMatchesFormat(const QByteArray& bytes, const QString& format) {
  if (format == u"pdf") return bytes.startsWith("%PDF-");
  // These are the first four bytes of a ZIP entry, so an archive without entries, which starts
  // differently, does not pass.
  if (format == u"xlsx") return bytes.startsWith(QByteArray("PK\x03\x04", 4));
  if (format == u"csv") {
    // NUL is valid UTF-8, so the decoder below would let it through.
    if (bytes.contains('\0')) return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder does its work only on this conversion to QString, so hasError has to be asked
    // afterwards. An empty body is refused as well.
    const QString text = utf8(bytes);
    return !utf8.hasError() && !text.isEmpty();
  }
  return false;
}

// Views bind to the role names, which differ from the field names in two places: id is itemId and
// key is rowKey. The loader gets three callbacks: one runs load(), one tells whether a report is
// held, and one announces a change.
RingGroupReportState::RingGroupReportState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<RingGroupRow>>(
          [](const RingGroupRow& r) { return r.id; },
          std::vector<platform::ListRole<RingGroupRow>>{platform::listRole("itemId", &RingGroupRow::id),
                                                        platform::listRole("title", &RingGroupRow::title),
                                                        platform::listRole("subtitle", &RingGroupRow::subtitle),
                                                        platform::listRole("extra", &RingGroupRow::extra),
                                                        platform::listRole("missedTone", &RingGroupRow::missedTone),
                                                        platform::listRole("hasMembers", &RingGroupRow::hasMembers)})),
      members_(std::make_unique<platform::KeyedListModel<RingGroupMemberRow>>(
          [](const RingGroupMemberRow& r) { return r.key; },
          std::vector<platform::ListRole<RingGroupMemberRow>>{
              platform::listRole("rowKey", &RingGroupMemberRow::key),
              platform::listRole("title", &RingGroupMemberRow::title),
              platform::listRole("subtitle", &RingGroupMemberRow::subtitle),
              platform::listRole("other", &RingGroupMemberRow::other)})),
      loader_(*this, QStringLiteral("[supervisor] ring groups"),
              {[this] { return load(); }, [this] { return report_.has_value(); }, [this] { emit changed(); }}) {}

// A load or export still waiting for its reply then finds its guard false and returns without
// using the destroyed object.
RingGroupReportState::~RingGroupReportState() { lifetime_.end(); }

QDateTime RingGroupReportState::now() const { return core::nowFor(*this); }

// The earliest day is 1 January three years back: on 2025-06-15 it is 2022-01-01.
QDate RingGroupReportState::pickerMin() const { return QDate(now().toLocalTime().date().year() - 3, 1, 1); }
QDate RingGroupReportState::pickerMax() const { return now().toLocalTime().date(); }

QString RingGroupReportState::periodLabel() const {
  if (custom_)
    return supervisorConsoleText(QStringLiteral("rg_period_range"), {{QStringLiteral("from"), isoDate(custom_->first)},
                                                                     {QStringLiteral("to"), isoDate(custom_->second)}});
  return supervisorConsoleText(QStringLiteral("rg_period_days"), {{QStringLiteral("days"), days_}});
}

ReportBounds RingGroupReportState::periodBounds() const {
  if (custom_) return customReportBounds(custom_->first, custom_->second);
  // The cast comes first because 30 days are 2,592,000,000 ms, more than a 32-bit int holds. Days
  // count as 24 hours each, so across a clock change the start falls at another local time of day.
  // The window is taken from now on each call, so a retry moves it forward.
  return {now().addMSecs(-qint64(days_) * 24 * 3600 * 1000), std::nullopt};
}

void RingGroupReportState::start() {
  if (!loader_.started()) loader_.start(std::nullopt);  // once; no timer
}

void RingGroupReportState::retry() { loader_.restart(); }

QCoro::Task<void> RingGroupReportState::load() {
  // The guard is kept in the coroutine's frame and tested before generation_, which is a member
  // and may be gone with the page.
  const platform::AliveGuard alive = lifetime_.guard();
  // Taking a new number makes every load still in flight outdated.
  const platform::Generation::Value generation = generation_.next();
  reportsOff_ = false;
  loadFailed_ = false;
  emit changed();
  // This copy of the shared pointer keeps the repository alive while the request is awaited.
  const std::shared_ptr<ReportsRepository> reports = container().read(reportsRepositoryProvider);
  const ReportBounds bounds = periodBounds();
  std::optional<RingGroupReport> got;
  bool forbidden = false;
  try {
    QCoro::Task<RingGroupReport> reading = reports->ringGroups(bounds.start, bounds.end);
    got = co_await std::move(reading);
  } catch (const platform::HttpException& e) {
    // The exception may carry no response, and such a failure counts as an ordinary one, not as
    // reports being off.
    forbidden = e.response && e.response->statusCode == 403;
    qInfo().noquote() << "[supervisor] ring groups not read:" << e.what();
  } catch (const std::exception& e) {
    qInfo().noquote() << "[supervisor] ring groups not read:" << e.what();
  }
  // An answer for a period that is no longer the chosen one is dropped.
  if (!alive || !generation_.isCurrent(generation)) co_return;
  // Only the newest load gets this far, so an outdated one cannot report its result to the loader
  // in place of the newer.
  loader_.finish(got.has_value());
  // A held report is left as it is: after a failed retry the earlier figures for the same period
  // stay, with the failure flag set beside them.
  if (!got) {
    reportsOff_ = forbidden;
    loadFailed_ = !forbidden;
    emit changed();
    co_return;
  }
  report_ = std::move(*got);
  show();
}

// Without a report this empties the list, which is how a change of period clears the old figures.
void RingGroupReportState::show() {
  QList<RingGroupRow> rows;
  if (report_)
    for (const RingGroupReportRow& r : report_->items) rows.append(ringGroupRow(r));
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError& e) {
    // Caught here so that changed is still emitted below.
    qInfo().noquote() << "[supervisor] ring groups not shown:" << e.what();  // a repeated id
  }
  emit changed();
}

void RingGroupReportState::selectPeriod(int value) {
  if (value == -1) {
    // Nothing changes yet: the period stays as it is until setCustomRange brings an answer, so
    // dismissing the picker needs no undoing.
    emit pickRange(customFirst(), customLast());
    return;
  }
  if (value != 1 && value != 7 && value != 30 && value != 90) return;
  // days_ keeps its value while a custom range is active, so with days_ at 7 choosing 7 must still
  // go through to leave that range.
  if (!custom_ && value == days_) return;
  days_ = value;
  custom_.reset();
  // The report is dropped and the empty list shown before the restart, so the old figures do not
  // stand under the new label while loading.
  report_.reset();
  show();
  loader_.restart();
}

void RingGroupReportState::setCustomRange(const QDate& first, const QDate& last) {
  if (!first.isValid() || !last.isValid()) return;
  // Stored in ascending order, as customReportBounds takes the first day as the start: 10 March
  // and 1 March become 1 to 10 March.
  custom_ = first <= last ? std::pair{first, last} : std::pair{last, first};
  report_.reset();
  show();
  loader_.restart();
}

void RingGroupReportState::exportReport(const QString& format) {
  // One export runs at a time. The format is checked here because it goes into both the query and
  // the file name's extension.
  if (exporting_ || (format != u"csv" && format != u"xlsx" && format != u"pdf")) return;
  exporting_ = true;
  exportFailed_ = false;
  emit changed();
  // The bounds and the day are worked out now and passed by value, so a change of period during
  // the export does not affect it.
  platform::detach(runExport(format, periodBounds(), now().toLocalTime().date()),
                   QStringLiteral("[supervisor] ring-group export"));
}

QCoro::Task<void> RingGroupReportState::runExport(QString format, ReportBounds bounds, QDate today) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ReportsRepository> reports = container().read(reportsRepositoryProvider);
  std::optional<QByteArray> bytes;
  // The lambda refers to locals of this coroutine, which stay in its frame until the await is
  // done.
  auto attempt = platform::valueOrNothing([&] { return reports->exportRingGroups(bounds.start, format, bounds.end); },
                                          "supervisor", "ring groups not exported");
  bytes = co_await std::move(attempt);
  if (!alive) co_return;
  // Cleared before either outcome, so a failed export can be started again.
  exporting_ = false;
  // Bytes that are not the format asked are never offered for saving.
  if (!bytes || !exportMatchesFormat(*bytes, format)) {
    exportFailed_ = true;
    emit changed();
    co_return;
  }
  // Stored before exportReady is emitted, since a handler may call saveExport at once.
  exportBytes_ = std::move(*bytes);
  emit changed();
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The home folder stands in when the platform names no documents folder. An export on 2024-05-31
  // as pdf suggests ring-groups-2024-05-31.pdf, passed through safeFileName.
  emit exportReady(QUrl::fromLocalFile(
      QDir(folder.isEmpty() ? QDir::homePath() : folder)
          .filePath(voicemail::safeFileName(QStringLiteral("ring-groups-") + isoDate(today) + u'.' + format))));
}

void RingGroupReportState::saveExport(const QUrl& file) {
  // The bytes are taken out whatever the answer, so they are saved at most once; after a dismissal
  // or a failed write the report has to be exported again.
  const std::optional<QByteArray> bytes = std::exchange(exportBytes_, std::nullopt);
  if (!bytes || file.isEmpty()) return;  // dismissed
  if (!file.isLocalFile() || !voicemail::saveFileAtomically(file.toLocalFile(), *bytes)) {
    exportFailed_ = true;
    emit changed();
  }
}

// Works from the report already held and sends no request. When no group matches or it has no
// members, the title and the member list stay as they were.
bool RingGroupReportState::openMembers(const QString& ringGroupId) {
  if (!report_) return false;
  for (const RingGroupReportRow& r : report_->items) {
    if (r.ringGroupId != ringGroupId || r.members.isEmpty()) continue;
    membersTitle_ = r.name + QStringLiteral(" · ") + r.number;
    try {
      members_->setItems(ringGroupMemberRows(r));
    } catch (const platform::ListModelError& e) {
      qInfo().noquote() << "[supervisor] members not shown:" << e.what();
    }
    emit changed();
    return true;
  }
  return false;
}

}  // namespace tarn::contactcentre
