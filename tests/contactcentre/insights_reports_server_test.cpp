// The supervisor's ring-group report and key figures against the stand-in server: periods, the
// custom range and its 366-day floor, only the newest answer shown, 403 as reports off, the
// export as real CSV, XLSX and PDF saved whole (the PDF rendered by poppler), bytes of another
// format refused, the report records (a missing key fails the whole reply), and the tiles.
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/call/phone/call_services.h"
#include "app/contactcentre/supervisor/kpi_panel.h"
#include "app/contactcentre/supervisor/recordings_panel.h"
#include "app/contactcentre/supervisor/report_api.h"
#include "app/contactcentre/supervisor/ring_group_report.h"
#include "app/contactcentre/supervisor/shared_voicemail_panel.h"
#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/contactcentre/supervisor/team_panel.h"
#include "app/contactcentre/supervisor/wallboard.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/session_store.h"
#include "app/core/realtime/event_frames.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/core/state/permission_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/http/requests_in_flight.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/voicemail/public/recordings.h"
#include "tests/ai/assistant/test_auth.h"
#include "tests/chat/room/pulse_null_sink.h"
#include "tests/contactcentre/insights_server_fixture.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLocale>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace tarn::contactcentre;
using namespace tarn::core;
using tarn::contactcentre::test::InZone;
using tarn::contactcentre::test::RecordingsServer;
using tarn::contactcentre::test::scopes;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;
using tarn::test::waitFor;

namespace {

// Checks the pure rules, without a server: local days turned into UTC texts, the exclusive end of
// a range, its longest length and the rounding of percentages.
TEST(ReportRules, BoundsAreUtcTextsAndACustomRangeCoversAtMost366Days) {
  // Set before any local time is built. Berlin is one hour ahead of UTC in early March, so local
  // midnight on 1 March is 23:00 UTC on 28 February; in another zone the expected texts would
  // differ.
  InZone zone("Europe/Berlin");
  EXPECT_EQ(reportTimeText(QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::LocalTime)), "2025-02-28T23:00:00.000Z");
  // Both picked days belong to the range, so the end is the midnight after the last one: 4 March
  // 00:00 in Berlin, written as 23:00 UTC on 3 March.
  const ReportBounds march = customReportBounds(QDate(2025, 3, 1), QDate(2025, 3, 3));
  EXPECT_EQ(reportTimeText(march.start), "2025-02-28T23:00:00.000Z");
  EXPECT_EQ(reportTimeText(*march.end), "2025-03-03T23:00:00.000Z");
  // 400 days picked: the start is cut to 366 calendar days before the exclusive end.
  const ReportBounds long_ = customReportBounds(QDate(2024, 1, 1), QDate(2025, 2, 3));
  // The last day picked is 3 February 2025, so the exclusive end is 4 February 2025. Going back
  // 366 days gives 4 February 2024 and not the 5th, because 29 February 2024 lies in between.
  EXPECT_EQ(long_.start, QDateTime(QDate(2024, 2, 4), QTime(0, 0), Qt::LocalTime));
  EXPECT_EQ(long_.start.date().daysTo(long_.end->date()), 366);
  // Halves go up: 84.5 gives 85 and 66.5 gives 67. Rounding halves to the even number would give
  // 84 and 66, which is why both are in the table.
  const struct {
    double pct;
    qint64 shown;
  } rounding[] = {{84.5, 85}, {84.4, 84}, {99.5, 100}, {66.5, 67}, {0, 0}};
  for (const auto& r : rounding) EXPECT_EQ(roundPercent(r.pct), r.shown) << r.pct;
}

TEST(ReportRules, ReportRowsAreReadStrictlyAndCountsAreCut) {
  // A complete reply row, used as the base for the broken copies below. Its values are chosen for
  // the edges: 12.7 answered is cut to 12 and not rounded to 13, the rate comes as an integer, and
  // the member list is present but empty.
  const QJsonObject row{{"answer_rate_pct", 85}, {"answered", 12.7}, {"avg_answer_ms", 1},  {"avg_talk_ms", 4'530'000},
                        {"missed", 1},           {"offered", 14},    {"talk_ms", 2},        {"members", QJsonArray()},
                        {"name", "Sales"},       {"number", "600"},  {"other_answered", 0}, {"ring_group_id", "rg/1"}};
  const RingGroupReportRow r = RingGroupReportRow::fromJson(row);
  EXPECT_EQ(r.answerRatePct, 85.0);
  EXPECT_EQ(r.answered.value(), 12);
  // One missed call is enough to set missedTone, and an empty member list means the row offers no
  // members.
  const RingGroupRow shown = ringGroupRow(r);
  EXPECT_TRUE(shown.missedTone);
  EXPECT_FALSE(shown.hasMembers);
  EXPECT_EQ(shown.extra, "app.supervisor.rg_rate");  // without a catalogue the key shows
  // Each pass removes one key from a fresh copy, so the exception can only come from that key. An
  // empty "members" is accepted above, but a missing one is not.
  for (const char* key : {"answered", "members", "ring_group_id", "answer_rate_pct"}) {
    QJsonObject broken = row;
    broken.remove(QLatin1String(key));
    EXPECT_THROW(RingGroupReportRow::fromJson(broken), DecodeError) << key;
  }
  // A number sent as text is refused and not converted, even though "14" could be read as one.
  QJsonObject wrong = row;
  wrong.insert("offered", "14");
  EXPECT_THROW(RingGroupReportRow::fromJson(wrong), DecodeError);
}

TEST(ReportRules, TheQueueDayReportIsStrictAndItsFiguresAreReadFromAnyNumber) {
  QJsonObject totals;
  for (const char* k :
       {"abandon_rate_pct", "abandoned", "answer_rate_pct", "answered", "avg_talk_ms", "avg_wait_abandoned_ms",
        "avg_wait_answered_ms", "exited", "max_wait_ms", "offered", "overflow", "talk_ms"})
    totals.insert(QLatin1String(k), 3.0);
  totals.insert("abandon_rate_pct", 12);  // an integer rate reads as a real one
  // Copied after the rate was set, so the row starts with all the figures of the totals. Only what
  // a row has in addition is inserted afterwards, and its answered count is replaced to show the
  // cut from 12.75 to 12.
  QJsonObject row = totals;
  row.insert("answered", 12.75);
  row.insert("deleted", false);
  row.insert("name", "Support");
  row.insert("number", "600");
  row.insert("queue_id", "q-support");
  const QJsonObject report{{"from", "2026-12-31T00:00:00Z"},
                           {"until", "2026-12-31T10:00:00Z"},
                           {"items", QJsonArray{row}},
                           {"totals", totals}};
  const QueueReport read = QueueReport::fromJson(report);
  EXPECT_EQ(read.items[0].answered.value(), 12);
  EXPECT_EQ(read.totals.abandoned.value(), 3);
  EXPECT_DOUBLE_EQ(read.totals.abandonRatePct, 12.0);
  // The keys stand for three kinds of field: an id, a flag and a figure. The totals keep their own
  // talk_ms, so in that pass it is the row that makes the reading fail.
  for (const char* key : {"queue_id", "deleted", "talk_ms"}) {
    QJsonObject brokenRow = row;
    brokenRow.remove(QLatin1String(key));
    QJsonObject broken = report;
    broken["items"] = QJsonArray{brokenRow};
    EXPECT_THROW(QueueReport::fromJson(broken), DecodeError) << key;
  }
  // Here the rows are intact and only the period lacks its end, so the outer object is held to the
  // same strictness.
  QJsonObject noUntil = report;
  noUntil.remove("until");
  EXPECT_THROW(QueueReport::fromJson(noUntil), DecodeError);
}

TEST(ReportRules, ExportBytesMustBeTheFormatAsked) {
  // The length 3 is given because a plain literal would end at the NUL byte and leave just "a".
  // 0xff and 0xfe never occur in UTF-8 text. The last case has the bytes of a real PDF but an
  // unknown format name, which must be refused too.
  const struct {
    QByteArray bytes;
    const char* format;
    bool ok;
  } cases[] = {{"a,b\r\n1,2\r\n", "csv", true},  {QByteArray("a\0b", 3), "csv", false},
               {"\xff\xfe", "csv", false},       {"", "csv", false},
               {"PK\x03\x04rest", "xlsx", true}, {"a,b", "xlsx", false},
               {"%PDF-1.4\n", "pdf", true},      {"<html>", "pdf", false},
               {"%PDF-1.4", "doc", false}};
  for (const auto& c : cases)
    EXPECT_EQ(exportMatchesFormat(c.bytes, c.format), c.ok) << c.format << " " << c.bytes.toStdString();
}

// Gives each test a report page on a container with a fake clock. SetUp only connects the page;
// each test calls start() itself, so it can change the zone or the server's state first.
class ReportsServer : public RecordingsServer {
 protected:
  void SetUp() override {
    RecordingsServer::SetUp();
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", scopes({"reports:read"})}}}});
    page.setContainer(&reports);
  }
  // With no such request the query is empty, so a test fails on the comparison and not on reading
  // the last element of an empty array.
  QUrlQuery lastQuery(const QString& path) {
    const QJsonArray all = requestsTo("GET", path);
    return all.isEmpty() ? QUrlQuery() : QUrlQuery(all.last()["query"].toString());
  }
  // Full decoding turns escapes such as %3A back into characters, so times can be compared as
  // plain text.
  static QString value(const QUrlQuery& q, const char* key) {
    return q.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
  }
  // Stands before the container, which keeps its address, so it is destroyed after it. Its day, 7
  // March 2025, reappears in the export file names and in the key figures' "today".
  tarn::platform::FakeClock clock{QDateTime(QDate(2025, 3, 7), QTime(10, 0), Qt::LocalTime)};
  ProviderContainer reports{{accountServicesProvider.overrideWithValue(&services),
                             tarn::auth::authControllerProvider.overrideWithValue(&auth),
                             clockProvider.overrideWithValue(&clock)}};
  RingGroupReportState page;
};

TEST_F(ReportsServer, APresetSendsOnlyFromAndACustomRangeSendsWholeLocalDays) {
  InZone zone("Europe/Berlin");
  page.start();
  ASSERT_TRUE(waitFor("the report", [&] { return page.hasReport(); }));
  EXPECT_EQ(page.selectedPeriod(), 7);
  QUrlQuery q = lastQuery("/api/v1/reports/ring-groups");
  // 168 hours are seven days of 24 hours, counted back from the current time and not from
  // midnight. The exact comparison works only because the clock stands still.
  EXPECT_EQ(value(q, "from"), reportTimeText(clock.now().addSecs(-168 * 3600)));
  EXPECT_FALSE(q.hasQueryItem("until"));
  EXPECT_FALSE(q.hasQueryItem("site_id"));
  EXPECT_EQ(page.rowCount(), 2);

  const int before = page.loads();
  page.selectPeriod(7);  // the preset in force: nothing
  EXPECT_EQ(page.loads(), before);

  QSignalSpy asked(&page, &RingGroupReportState::pickRange);
  // -1 stands for the custom range. Choosing it only asks for the dates through pickRange; the
  // report changes when setCustomRange() brings them.
  page.selectPeriod(-1);
  ASSERT_EQ(asked.size(), 1);
  page.setCustomRange(QDate(2025, 3, 1), QDate(2025, 3, 3));
  EXPECT_FALSE(page.hasReport());  // a new period clears the old report
  ASSERT_TRUE(waitFor("the custom report", [&] { return page.hasReport(); }));
  q = lastQuery("/api/v1/reports/ring-groups");
  EXPECT_EQ(value(q, "from"), "2025-02-28T23:00:00.000Z");
  EXPECT_EQ(value(q, "until"), "2025-03-03T23:00:00.000Z");
  EXPECT_EQ(page.periodLabel(), "app.supervisor.rg_period_range");
  EXPECT_EQ(page.selectedPeriod(), -1);
  page.selectPeriod(-1);  // again: the picker opens on the range in force
  ASSERT_EQ(asked.size(), 2);
  // The picker gets back the days as they were picked. The end is 3 March here, not the exclusive
  // 4 March that was used for the request.
  EXPECT_EQ(asked.at(1).at(0).toDate(), QDate(2025, 3, 1));
  EXPECT_EQ(asked.at(1).at(1).toDate(), QDate(2025, 3, 3));

  // The slash is part of this group's id, so the id must not be split or cut at it.
  EXPECT_TRUE(page.openMembers("rg/sales"));
  // The cast is not checked at run time; it relies on membersObject() returning an item model.
  auto* members = static_cast<QAbstractItemModel*>(page.membersObject());
  EXPECT_EQ(members->rowCount(), 3);             // two members and the others' row
  EXPECT_FALSE(page.openMembers("rg-support"));  // no members: no page
}

TEST_F(ReportsServer, OnlyTheNewestPeriodsAnswerIsShown) {
  page.start();
  ASSERT_TRUE(waitFor("the report", [&] { return page.hasReport(); }));
  // The 30-day answer hangs; the 90-day one comes; the 30-day one must never replace it.
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/reports/ring-groups"}, {"mode", "hang"}, {"count", 1}});
  page.selectPeriod(30);
  // The start made the first request, so the second is the one for 30 days. Waiting until the
  // server has it makes sure that request uses up the single hang; otherwise the one for 90 days
  // could be caught by it.
  ASSERT_TRUE(
      waitFor("the hanging request", [&] { return requestsTo("GET", "/api/v1/reports/ring-groups").size() == 2; }));
  page.selectPeriod(90);
  // Choosing another period has cleared the old report, so hasReport() can become true again only
  // through a new answer.
  ASSERT_TRUE(waitFor("the newest report", [&] { return page.hasReport(); }));
  EXPECT_EQ(page.days(), 90);
}

TEST_F(ReportsServer, A403IsReportsOffAndOtherFailuresKeepTheReportShown) {
  page.start();
  ASSERT_TRUE(waitFor("the report", [&] { return page.hasReport(); }));
  // An answer with status 500 and a server that cannot be reached are different failures for the
  // client, but the page must treat them alike.
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "drop" : "500");
    if (drop)
      server.setAvailable(false);
    else
      server.addFault(QJsonObject{
          {"method", "GET"}, {"path", "/api/v1/reports/ring-groups"}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
    // A retry asks for the same period again, so the report on screen still fits it and may stay,
    // unlike after a change of period.
    page.retry();
    ASSERT_TRUE(waitFor("the failure", [&] { return page.loadFailed(); }));
    EXPECT_TRUE(page.hasReport());  // kept, with no error line
    server.setAvailable(true);
  }
  // Without reports:read the server refuses the next request, with no new sign-in needed.
  server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", scopes({"queues:monitor"})}}}});
  page.retry();
  ASSERT_TRUE(waitFor("reports off", [&] { return page.reportsOff(); }));
  // The loop above left the page in the load-failed state. Reports being off must replace that
  // state and not be added to it.
  EXPECT_FALSE(page.loadFailed());
}

TEST_F(ReportsServer, EachExportIsRealBytesSavedWholeUnderTheDayOfTheExport) {
  page.start();
  ASSERT_TRUE(waitFor("the report", [&] { return page.hasReport(); }));
  QSignalSpy ready(&page, &RingGroupReportState::exportReady);
  QTemporaryDir dir;
  for (const char* format : {"csv", "xlsx", "pdf"}) {
    SCOPED_TRACE(format);
    // The spy collects over all three formats, so each pass compares with its own starting count.
    // Exactly one more signal also shows that the second call to exportReport() started nothing.
    const qsizetype before = ready.size();
    page.exportReport(format);
    EXPECT_TRUE(page.exporting());
    page.exportReport(format);  // ignored while one runs
    ASSERT_TRUE(waitFor("the file chooser", [&] { return ready.size() == before + 1; }));
    EXPECT_EQ(ready.last().at(0).toUrl().fileName(), QStringLiteral("ring-groups-2025-03-07.") + format);
    EXPECT_EQ(value(lastQuery("/api/v1/reports/ring-groups/export"), "format"), format);
    const QString target = dir.filePath(QStringLiteral("out.") + format);
    // The file is opened right after this call with no wait, so saveExport() has to finish writing
    // before it returns.
    page.saveExport(QUrl::fromLocalFile(target));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (QByteArray(format) == "csv") {
      // Trimming first removes the last line end, which would otherwise give a fourth, empty line.
      // The lines are trimmed again below because a carriage return may remain on them.
      const QList<QByteArray> lines = bytes.trimmed().split('\n');
      ASSERT_EQ(lines.size(), 3);  // header and two groups
      EXPECT_EQ(lines[0].trimmed(), "ring_group,number,offered,answered,missed,answer_rate_pct");
      EXPECT_EQ(lines[1].trimmed().split(',').size(), 6);
      EXPECT_TRUE(lines[1].startsWith("Sales,700,26,22,4,84.5"));
    } else if (QByteArray(format) == "xlsx") {
      // An XLSX file is a ZIP archive and starts with the ZIP signature. The sheet's text is
      // searched for in the raw bytes, so this also needs the entries to be stored without
      // compression.
      EXPECT_TRUE(bytes.startsWith("PK\x03\x04"));
      EXPECT_TRUE(bytes.contains("xl/worksheets/sheet1.xml"));
      EXPECT_TRUE(bytes.contains("<t>Sales</t>"));
    } else {
      EXPECT_TRUE(bytes.startsWith("%PDF-1.4"));
      EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
      // The cross-reference table points at the objects.
      const qsizetype xref = bytes.mid(bytes.lastIndexOf("startxref") + 10).trimmed().split('\n').first().toLongLong();
      // "startxref" has nine characters and the tenth one skipped is the line end. The number
      // after it is the table's offset from the first byte of the file, so anything written in
      // front would make it wrong.
      EXPECT_TRUE(bytes.mid(xref).startsWith("xref"));
      // A real reader opens it: page 1 rendered to PNG (A4 at 36 dpi), with the report's text on it.
      QProcess render;
      // The arguments go to the program as a list, with no shell in between, so the temporary path
      // needs no quoting. With -singlefile the output is named exactly page1.png, without a page
      // number.
      render.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-f"),
                    QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                    target, dir.filePath(QStringLiteral("page1"))});
      // This is also false when the program could not be started, so a machine without it fails
      // here with a clear message.
      ASSERT_TRUE(render.waitForFinished(60000)) << "pdftoppm (poppler-utils) did not run";
      EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
      const QImage page1(dir.filePath(QStringLiteral("page1.png")));
      ASSERT_FALSE(page1.isNull());
      // A4 is about 595 by 842 points at 72 to the inch. 36 dpi halves that to 297.5 by 421, and
      // the width is rounded up to 298.
      EXPECT_EQ(page1.size(), QSize(298, 421));
      int inked = 0;
      // Looks at the top quarter of the page, 105 of 421 rows, and counts the pixels darker than
      // middle grey. A blank page would count none, so more than 50 means that something was
      // really drawn.
      for (int y = 0; y < page1.height() / 4; ++y)
        for (int x = 0; x < page1.width(); ++x) inked += qGray(page1.pixel(x, y)) < 128;
      EXPECT_GT(inked, 50);
    }
  }
  EXPECT_FALSE(page.exportFailed());

  // Bytes that are not the format asked: the failure line, nothing offered.
  server.setState(QJsonObject{{"reports.export.pdf", QString::fromLatin1(QByteArray("<html>oops</html>").toBase64())}});
  const qsizetype before = ready.size();
  page.exportReport("pdf");
  // Waiting for exporting() to end as well means the attempt is over, so the unchanged signal
  // count below is final.
  ASSERT_TRUE(waitFor("the failure", [&] { return page.exportFailed() && !page.exporting(); }));
  EXPECT_EQ(ready.size(), before);
  // The loop already exported and saved a good PDF. If its bytes were still held after the failed
  // export, they would be written here under the new name.
  page.saveExport(QUrl::fromLocalFile(dir.filePath("never.pdf")));
  EXPECT_FALSE(QFile::exists(dir.filePath("never.pdf")));
}

TEST_F(ReportsServer, KeyFiguresKeepTheQueueReportWhenTheServiceLevelFails) {
  InZone zone("Europe/Berlin");
  KpiRepository& kpis = *reports.read(kpiRepositoryProvider);
  // The repository takes the start of the day from its caller; choosing today's midnight is the
  // job of the panel, tested below.
  const QDateTime midnight(QDate(2025, 3, 1), QTime(0, 0), Qt::LocalTime);
  KpiSnapshot both = runTask(kpis.load(midnight));
  EXPECT_TRUE(both.sla.has_value());
  EXPECT_EQ(value(lastQuery("/api/v1/reports/queues"), "from"), "2025-02-28T23:00:00.000Z");
  EXPECT_EQ(lastQuery("/api/v1/reports/queues").queryItems().size(), 1);  // from alone
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/reports/sla"}, {"mode", "fail"}, {"status", 500}});
  KpiSnapshot queuesOnly = runTask(kpis.load(midnight));
  EXPECT_FALSE(queuesOnly.sla.has_value());
  // Both queues come through here. Leaving out the deleted one is done by the panel, which shows
  // one row for the same data.
  EXPECT_EQ(queuesOnly.queues.items.size(), 2);
}

TEST_F(ReportsServer, KeyFiguresAreTilesOfTodayAndTheMissedBadge) {
  InZone zone("Europe/Berlin");
  // The interval is an empty optional, so each panel loads once and no more. With a timer, the
  // next load would get past the single planted fault and the "-" of the failing case would
  // disappear again.
  ProviderContainer once{{accountServicesProvider.overrideWithValue(&services),
                          tarn::auth::authControllerProvider.overrideWithValue(&auth),
                          clockProvider.overrideWithValue(&clock),
                          panelRefreshInterval.overrideWithValue(std::optional<std::chrono::milliseconds>())}};
  const struct {
    const char* name;
    std::function<void()> arrange;
    const char* sla;
  } cases[] = {
      {"graded", [] {}, "83 %"},
      {"nothing to grade",
       [&] {
         // With no calls at all sla_pct is 0, but nothing was graded, so the tile must show "-"
         // and not a bad "0 %".
         server.setState(QJsonObject{{"reports.sla.totals", QJsonObject{{"abandoned", 0},
                                                                        {"answered", 0},
                                                                        {"answered_in_sla", 0},
                                                                        {"avg_wait_answered_ms", 0},
                                                                        {"handled_or_left", 0},
                                                                        {"max_wait_ms", 0},
                                                                        {"offered", 0},
                                                                        {"overflow_exit", 0},
                                                                        {"sla_pct", 0},
                                                                        {"sla_secs", 20}}}});
       },
       "-"},
      {"service level failing",
       [&] {
         server.addFault(
             QJsonObject{{"method", "GET"}, {"path", "/api/v1/reports/sla"}, {"mode", "fail"}, {"status", 500}});
       },
       "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs before the panel exists, so the change meets the panel's first and only load.
    c.arrange();
    KpiPanelState kpi;
    kpi.setContainer(&once);
    kpi.start();
    ASSERT_TRUE(waitFor("the figures", [&] { return kpi.hasData(); }));
    const QVariantMap f = kpi.figures();
    EXPECT_EQ(f["offered"].toString(), "45");
    EXPECT_EQ(f["abandoned"].toString(), "3");
    EXPECT_EQ(f["abandonedTone"].toString(), "missed");
    EXPECT_EQ(f["answerRate"].toString(), "93 %");
    EXPECT_EQ(f["wait"].toString(), "1:00");
    EXPECT_EQ(f["talk"].toString(), "4:05");
    // Only this figure differs between the cases. The others are checked in each of them, so a
    // failing service level must not take the queue figures with it.
    EXPECT_EQ(f["sla"].toString(), QLatin1String(c.sla));
    EXPECT_EQ(static_cast<QAbstractItemModel*>(kpi.queuesObject())->rowCount(), 1);  // the deleted queue is left out
    // Read from the container and not from the panel: loading the figures also publishes the
    // abandoned count, 3, as the badge.
    EXPECT_EQ(once.read(workBadgesProvider).value(tarn::types::SupervisorCount::missed), 3);
    // The clock shows 10:00 on 7 March, so today began at 00:00 in Berlin, which is 23:00 UTC on 6
    // March.
    EXPECT_EQ(value(lastQuery("/api/v1/reports/queues"), "from"), "2025-03-06T23:00:00.000Z");  // local midnight
  }
  // The queue report failing before any figures: the load-failed state; no timer without an interval.
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/reports/queues"}, {"mode", "fail"}, {"status", 500}});
  // A new panel is needed because one that already has figures would keep them, and this is about
  // failing with nothing to show. The single load counted at the end shows that it does not retry
  // by itself.
  KpiPanelState failing;
  failing.setContainer(&once);
  failing.start();
  ASSERT_TRUE(waitFor("the failure", [&] { return failing.failed(); }));
  EXPECT_EQ(failing.loads(), 1);
}

}  // namespace
