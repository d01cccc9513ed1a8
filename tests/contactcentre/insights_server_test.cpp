// The supervisor's insight panels against the stand-in server, signed in through the account's
// client chain: the ring-group report (periods, the custom range and its 366-day floor, only the
// newest answer shown, 403 as reports off, the export as real CSV, XLSX and PDF saved whole (the PDF rendered by
// poppler), bytes of another format refused), the report records (a missing key fails the whole reply), the recordings
// panel (the newest 30, the transcript search, play through GStreamer into a null sink, "Save as" with the audio's real
// type, links to another host fetched without the token and never in the clear, 500 / hang / drop on the load), and the
// rules behind their texts (period starts, durations, export names).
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
using tarn::platform::ProviderContainer;
using tarn::test::runTask;
using tarn::test::waitFor;
using tarn::voicemail::CallRecording;

namespace {

// TZ for one test, put back afterwards.
class InZone {
 public:
  explicit InZone(const char* zone) {
    if (const char* was = std::getenv("TZ")) before_ = was;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~InZone() {
    if (before_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", before_.c_str(), 1);
    tzset();
  }

 private:
  std::string before_;
};

CallRecording recordingAt(const QString& isoUtc, std::optional<qint64> durationMs = std::nullopt) {
  CallRecording r;
  r.id = QStringLiteral("r");
  r.startedAt = QDateTime::fromString(isoUtc, Qt::ISODate);
  r.durationMs = durationMs;
  return r;
}

TEST(RecordingsRules, PeriodStartsAreLocalMidnightLessWholeDays) {
  InZone zone("Europe/Berlin");
  using tarn::types::AdminPeriod;
  const QDateTime now(QDate(2025, 3, 31), QTime(10, 0), Qt::LocalTime);
  EXPECT_EQ(tarn::voicemail::recordingsRangeStart(AdminPeriod::today, now),
            QDateTime(QDate(2025, 3, 31), QTime(0, 0), Qt::LocalTime));
  // 29 fixed days back across the change to summer time on 30 March: an hour off midnight.
  EXPECT_EQ(tarn::voicemail::recordingsRangeStart(AdminPeriod::month, now),
            QDateTime(QDate(2025, 3, 1), QTime(23, 0), Qt::LocalTime));
  EXPECT_EQ(tarn::voicemail::recordingsRangeStart(AdminPeriod::week, now),
            QDateTime(QDate(2025, 3, 24), QTime(23, 0), Qt::LocalTime));
  EXPECT_EQ(tarn::voicemail::recordingsSinceFilter(QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::LocalTime)),
            QStringLiteral("started_at:gte:2025-02-28T23:00:00.000Z"));
}

TEST(RecordingsRules, DurationsRoundAndExportNamesUseUtc) {
  const struct {
    qint64 ms;
    const char* text;
  } durations[] = {{59'500, "1:00"}, {245'000, "4:05"}, {0, "0:00"}, {3'700'000, "61:40"}, {499, "0:00"}};
  for (const auto& d : durations) EXPECT_EQ(formatMinutesSeconds(d.ms), QLatin1String(d.text)) << d.ms;

  InZone zone("Asia/Tokyo");
  // 23:30 in Tokyo is 14:30 UTC the same day; 08:05 Tokyo on 1 March is 23:05 UTC on 28 February.
  EXPECT_EQ(recordingExportName(recordingAt("2025-03-07T14:30:00Z"), "wav"), "recording-20250307-1430.wav");
  EXPECT_EQ(recordingExportName(recordingAt("2025-02-28T23:05:00Z"), "mp3"), "recording-20250228-2305.mp3");

  const QLocale english(QLocale::English, QLocale::UnitedKingdom);
  EXPECT_EQ(recordingDetailLine(recordingAt("2025-03-07T14:30:00Z", 59'500), english), "7 Mar, 23:30 · 1:00");
  EXPECT_EQ(recordingDetailLine(recordingAt("2025-03-07T14:30:00Z"), english), "7 Mar, 23:30");
}

TEST(RecordingsRules, PartiesAreLabelledByTrimmedNameElseNumber) {
  CallRecording r;
  tarn::voicemail::RecordingParty blank;
  blank.name = QStringLiteral("  ");
  blank.number = QStringLiteral("200");
  tarn::voicemail::RecordingParty ann;
  ann.name = QStringLiteral(" Ann ");
  ann.number = QStringLiteral("201");
  r.parties = {blank, ann};
  EXPECT_EQ(recordingPartyLine(r), QStringLiteral("200 · Ann"));
}

TEST(RecordingsRules, ARecordingOrHitMissingAKeyIsRefusedWhole) {
  const QJsonObject hit{{"at", "2026-01-05T10:00:00Z"}, {"snippet", "x"}, {"source", "call"}, {"transcript_id", "t"}};
  EXPECT_NO_THROW(tarn::voicemail::TranscriptHit::fromJson(hit));
  for (const char* key : {"at", "snippet", "source", "transcript_id"}) {
    QJsonObject broken = hit;
    broken.remove(QLatin1String(key));
    EXPECT_THROW(tarn::voicemail::TranscriptHit::fromJson(broken), DecodeError) << key;
  }
  QJsonObject wrongKind = hit;
  wrongKind.insert("recording_id", 12);
  EXPECT_THROW(tarn::voicemail::TranscriptHit::fromJson(wrongKind), DecodeError);
}

QJsonArray scopes(std::initializer_list<const char*> keys) {
  QJsonArray out;
  for (const char* k : keys) out.append(QJsonObject{{"key", k}, {"reach", "company"}});
  return out;
}

class RecordingsServer : public ::testing::Test {
 protected:
  // The panels' reads still under way (a server held on purpose) end while the panels are whole.
  void TearDown() override { tarn::platform::endRequestsInFlight(); }
  void SetUp() override {
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", scopes({"recordings:read"})}}}});
    services.setServerBaseUrl(server.baseUrl());
    services.setActiveAccountId(QStringLiteral("a1"));
    services.setAccountList(AccountList{
        {SavedAccount{QStringLiteral("a1"), server.baseUrl(), {}, {}}}, QStringLiteral("a1"), QStringLiteral("a1")});
    auto reply = runTask(services.authApi().login(QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    runTask(tarn::auth::SessionStore::save(services.accountStore(), reply.tokens));
    server.clearRequests();
    panel.setContainer(&container);
  }
  QJsonArray requestsTo(const QString& method, const QString& prefix) {
    QJsonArray out;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject o = v.toObject();
      if (o.value("method").toString() == method && o.value("path").toString().startsWith(prefix)) out.append(o);
    }
    return out;
  }
  QStringList rowKeys() {
    QStringList keys;
    auto* model = static_cast<QAbstractItemModel*>(panel.rowsObject());
    for (int i = 0; i < model->rowCount(); ++i) keys.append(model->index(i, 0).data(Qt::UserRole + 1).toString());
    return keys;
  }
  QVariant rowValue(int row, const char* role) {
    auto* model = static_cast<QAbstractItemModel*>(panel.rowsObject());
    return model->index(row, 0).data(model->roleNames().key(role));
  }
  void startLoaded() {
    panel.start();
    ASSERT_TRUE(waitFor("the recordings", [&] { return panel.hasData(); }));
  }

  tarn::test::DevServerProcess server;
  std::shared_ptr<MemoryKeyStore> keys_ = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys_};
  AccountServices services{store};
  tarn::auth::AuthController auth{services};
  ProviderContainer container{{accountServicesProvider.overrideWithValue(&services),
                               tarn::auth::authControllerProvider.overrideWithValue(&auth)}};
  RecordingsPanelState panel;
};

TEST_F(RecordingsServer, TheNewestThirtyAreListedNewestFirstWithTheirLines) {
  startLoaded();
  const QJsonArray lists = requestsTo("GET", "/api/v1/recordings");
  ASSERT_EQ(lists.size(), 1);
  EXPECT_EQ(lists[0]["query"].toString(), "sort=-started_at&limit=30");
  EXPECT_EQ(rowKeys(), (QStringList{"rec-rec-3", "rec-rec-1", "rec-rec-2"}));
  EXPECT_EQ(rowValue(1, "title").toString(), QStringLiteral("Ada Lovelace · +4930123456"));
  EXPECT_EQ(rowValue(2, "title").toString(), QStringLiteral("202 · Grace"));
  EXPECT_TRUE(rowValue(1, "subtitle").toString().endsWith(QStringLiteral(" · 4:05")));
  EXPECT_TRUE(rowValue(2, "subtitle").toString().endsWith(QStringLiteral(" · 1:00")));
  EXPECT_FALSE(rowValue(0, "subtitle").toString().contains(QStringLiteral(" · ")));  // still running
  EXPECT_FALSE(rowValue(0, "playable").toBool());
  EXPECT_TRUE(rowValue(2, "legalHold").toBool());
  // A recording that is not stored takes no command.
  panel.exportRecording(QStringLiteral("rec-3"));
  EXPECT_TRUE(panel.busyId().isEmpty());
}

TEST_F(RecordingsServer, ASearchNeedsTwoCharactersAndItsHitsReplaceTheList) {
  startLoaded();
  panel.search(QStringLiteral(" contract "));
  ASSERT_TRUE(waitFor("the hits", [&] { return panel.showingHits(); }));
  const QJsonArray searches = requestsTo("GET", "/api/v1/transcripts");
  ASSERT_EQ(searches.size(), 1);
  EXPECT_EQ(searches[0]["query"].toString(), "q=contract&limit=30");
  EXPECT_EQ(rowKeys(), (QStringList{"hit-tr-1", "hit-tr-2"}));
  EXPECT_EQ(rowValue(0, "recordingId").toString(), "rec-1");
  EXPECT_EQ(rowValue(1, "recordingId").toString(), "");  // a voicemail hit has nothing to play

  panel.search(QStringLiteral(" a "));  // one character: back to the recordings, no request
  EXPECT_FALSE(panel.showingHits());
  EXPECT_EQ(rowKeys().size(), 3);
  EXPECT_EQ(requestsTo("GET", "/api/v1/transcripts").size(), 1);

  panel.search(QStringLiteral("nothing like it"));
  ASSERT_TRUE(waitFor("no hits", [&] { return panel.showingHits() && panel.rowCount() == 0; }));

  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/transcripts"}, {"mode", "fail"}, {"status", 500}});
  panel.search(QStringLiteral("contract"));
  ASSERT_TRUE(waitFor("the failure", [&] { return panel.messageIsError(); }));
  EXPECT_EQ(panel.message(), QStringLiteral("app.supervisor_area.rec_failed"));
  EXPECT_TRUE(panel.showingHits());  // the earlier result stays
}

TEST_F(RecordingsServer, ARecordingPlaysIntoTheNullSinkAndAFailureSaysWhy) {
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  startLoaded();
  panel.play(QStringLiteral("rec-1"));
  EXPECT_EQ(panel.busyId(), QStringLiteral("rec-1"));
  EXPECT_TRUE(panel.busyPlaying());
  panel.play(QStringLiteral("rec-2"));  // one at a time
  ASSERT_TRUE(waitFor("playing", [&] { return panel.busyId().isEmpty(); }));
  EXPECT_TRUE(panel.message().isEmpty()) << panel.message().toStdString();
  EXPECT_EQ(requestsTo("POST", "/api/v1/recordings/rec-1/download-url").size(), 1);
  EXPECT_EQ(requestsTo("GET", "/api/v1/recordings/rec-1/audio").size(), 1);
  EXPECT_TRUE(requestsTo("POST", "/api/v1/recordings/rec-2").isEmpty());

  const struct {
    const char* name;
    std::function<void()> arrange;
    QString text;
  } cases[] = {
      {"bytes that are no audio",
       [&] {
         server.setState(QJsonObject{{"recordings.audio.rec-2", QString::fromLatin1(QByteArray("hello").toBase64())}});
       },
       QStringLiteral("app.playback.err_not_audio")},
      {"a link that fails",
       [&] {
         server.addFault(QJsonObject{
             {"method", "POST"}, {"path", "/api/v1/recordings/:id/download-url"}, {"mode", "fail"}, {"status", 500}});
       },
       QStringLiteral("app.supervisor_area.rec_failed")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    panel.play(QStringLiteral("rec-2"));
    ASSERT_TRUE(waitFor(c.name, [&] { return panel.busyId().isEmpty() && panel.messageIsError(); }));
    EXPECT_EQ(panel.message(), c.text);
  }
}

TEST_F(RecordingsServer, AnExportIsSavedWholeUnderItsRealTypeOrNotAtAll) {
  startLoaded();
  QSignalSpy ready(&panel, &RecordingsPanelState::exportReady);
  panel.exportRecording(QStringLiteral("rec-1"));
  EXPECT_FALSE(panel.busyPlaying());  // the export button shows no spinner
  ASSERT_TRUE(waitFor("the file chooser", [&] { return ready.size() == 1; }));
  const QUrl suggested = ready.at(0).at(0).toUrl();
  EXPECT_TRUE(suggested.fileName().startsWith(QStringLiteral("recording-")));
  EXPECT_TRUE(suggested.fileName().endsWith(QStringLiteral(".wav")));
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("out.wav"));
  panel.saveExport(QUrl::fromLocalFile(target));
  QFile saved(target);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().startsWith("RIFF"));
  EXPECT_FALSE(QFile::exists(target + QStringLiteral(".tmp")));

  // Bytes that are no audio: said, and nothing offered to save.
  server.setState(QJsonObject{{"recordings.audio.rec-2", QString::fromLatin1(QByteArray("<html>").toBase64())}});
  panel.exportRecording(QStringLiteral("rec-2"));
  ASSERT_TRUE(waitFor("the failure", [&] { return panel.messageIsError(); }));
  EXPECT_EQ(panel.message(), QStringLiteral("app.export.failed"));
  EXPECT_EQ(ready.size(), 1);
  panel.saveExport(QUrl::fromLocalFile(dir.filePath(QStringLiteral("nothing.wav"))));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nothing.wav"))));
}

TEST_F(RecordingsServer, ALinkToAnotherHostGoesWithoutTheTokenAndNeverInTheClear) {
  startLoaded();
  server.setRoute({{"method", "GET"}, {"path", "/files/rec-1.wav"}, {"status", 200}, {"body_text", "ID3-elsewhere"}});
  QSignalSpy ready(&panel, &RecordingsPanelState::exportReady);
  const struct {
    const char* name;
    QString url;
    bool fetched;
  } cases[] = {
      // localhost is another origin than the server's 127.0.0.1, on loopback
      {"another host on loopback", QStringLiteral("http://localhost:%1/files/rec-1.wav").arg(server.port()), true},
      {"another host in the clear", QStringLiteral("http://recordings.example.invalid/rec-1.wav"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.setState(QJsonObject{{"recordings.url.rec-1", c.url}});
    server.clearRequests();
    const qsizetype before = ready.size();
    panel.exportRecording(QStringLiteral("rec-1"));
    ASSERT_TRUE(waitFor(c.name, [&] { return panel.busyId().isEmpty(); }));
    const QJsonArray gets = requestsTo("GET", "/files/rec-1.wav");
    if (!c.fetched) {
      EXPECT_TRUE(gets.isEmpty());
      EXPECT_EQ(panel.message(), QStringLiteral("app.export.failed"));
      continue;
    }
    ASSERT_EQ(gets.size(), 1);
    const QJsonObject headers = gets[0]["headers"].toObject();
    EXPECT_FALSE(headers.contains("authorization") || headers.contains("Authorization"));
    EXPECT_EQ(ready.size(), before + 1);
    panel.saveExport(QUrl());
  }
}

TEST_F(RecordingsServer, A500AHangAndADropOnTheLoadAreSaidAndRetried) {
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "drop" : "500");
    RecordingsPanelState fresh;
    fresh.setContainer(&container);
    if (drop)
      server.setAvailable(false);
    else
      server.addFault(QJsonObject{
          {"method", "GET"}, {"path", "/api/v1/recordings"}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
    fresh.start();
    ASSERT_TRUE(waitFor("the failure", [&] { return fresh.failed(); }));
    EXPECT_FALSE(fresh.hasData());
    server.setAvailable(true);
    fresh.retry();
    EXPECT_FALSE(fresh.failed());
    ASSERT_TRUE(waitFor("the retry", [&] { return fresh.hasData() && !fresh.failed(); }));
  }
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/recordings"}, {"mode", "hang"}, {"count", 1}});
  panel.start();
  ASSERT_TRUE(waitFor("the hanging load", [&] { return !requestsTo("GET", "/api/v1/recordings").isEmpty(); }));
  EXPECT_FALSE(panel.hasData());
  EXPECT_FALSE(panel.failed());  // still the loading placeholder
  panel.retry();                 // a retry while the load hangs starts no second one
  EXPECT_EQ(panel.loads(), 1);
}

TEST_F(RecordingsServer, WithoutTheScopeTheLoadFails) {
  server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", scopes({"queues:monitor"})}}}});
  panel.start();
  ASSERT_TRUE(waitFor("the refusal", [&] { return panel.failed(); }));
}

TEST(ReportRules, BoundsAreUtcTextsAndACustomRangeCoversAtMost366Days) {
  InZone zone("Europe/Berlin");
  EXPECT_EQ(reportTimeText(QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::LocalTime)), "2025-02-28T23:00:00.000Z");
  const ReportBounds march = customReportBounds(QDate(2025, 3, 1), QDate(2025, 3, 3));
  EXPECT_EQ(reportTimeText(march.start), "2025-02-28T23:00:00.000Z");
  EXPECT_EQ(reportTimeText(*march.end), "2025-03-03T23:00:00.000Z");
  // 400 days picked: the start is cut to 366 calendar days before the exclusive end.
  const ReportBounds long_ = customReportBounds(QDate(2024, 1, 1), QDate(2025, 2, 3));
  EXPECT_EQ(long_.start, QDateTime(QDate(2024, 2, 4), QTime(0, 0), Qt::LocalTime));
  EXPECT_EQ(long_.start.date().daysTo(long_.end->date()), 366);
  const struct {
    double pct;
    qint64 shown;
  } rounding[] = {{84.5, 85}, {84.4, 84}, {99.5, 100}, {66.5, 67}, {0, 0}};
  for (const auto& r : rounding) EXPECT_EQ(roundPercent(r.pct), r.shown) << r.pct;
}

TEST(ReportRules, ReportRowsAreReadStrictlyAndCountsAreCut) {
  const QJsonObject row{{"answer_rate_pct", 85}, {"answered", 12.7}, {"avg_answer_ms", 1},  {"avg_talk_ms", 4'530'000},
                        {"missed", 1},           {"offered", 14},    {"talk_ms", 2},        {"members", QJsonArray()},
                        {"name", "Sales"},       {"number", "600"},  {"other_answered", 0}, {"ring_group_id", "rg/1"}};
  const RingGroupReportRow r = RingGroupReportRow::fromJson(row);
  EXPECT_EQ(r.answerRatePct, 85.0);
  EXPECT_EQ(r.answered.value(), 12);
  const RingGroupRow shown = ringGroupRow(r);
  EXPECT_TRUE(shown.missedTone);
  EXPECT_FALSE(shown.hasMembers);
  EXPECT_EQ(shown.extra, "app.supervisor.rg_rate");  // without a catalogue the key shows
  for (const char* key : {"answered", "members", "ring_group_id", "answer_rate_pct"}) {
    QJsonObject broken = row;
    broken.remove(QLatin1String(key));
    EXPECT_THROW(RingGroupReportRow::fromJson(broken), DecodeError) << key;
  }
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
  for (const char* key : {"queue_id", "deleted", "talk_ms"}) {
    QJsonObject brokenRow = row;
    brokenRow.remove(QLatin1String(key));
    QJsonObject broken = report;
    broken["items"] = QJsonArray{brokenRow};
    EXPECT_THROW(QueueReport::fromJson(broken), DecodeError) << key;
  }
  QJsonObject noUntil = report;
  noUntil.remove("until");
  EXPECT_THROW(QueueReport::fromJson(noUntil), DecodeError);
}

TEST(ReportRules, ExportBytesMustBeTheFormatAsked) {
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

class ReportsServer : public RecordingsServer {
 protected:
  void SetUp() override {
    RecordingsServer::SetUp();
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", scopes({"reports:read"})}}}});
    page.setContainer(&reports);
  }
  QUrlQuery lastQuery(const QString& path) {
    const QJsonArray all = requestsTo("GET", path);
    return all.isEmpty() ? QUrlQuery() : QUrlQuery(all.last()["query"].toString());
  }
  static QString value(const QUrlQuery& q, const char* key) {
    return q.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
  }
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
  EXPECT_EQ(value(q, "from"), reportTimeText(clock.now().addSecs(-168 * 3600)));
  EXPECT_FALSE(q.hasQueryItem("until"));
  EXPECT_FALSE(q.hasQueryItem("site_id"));
  EXPECT_EQ(page.rowCount(), 2);

  const int before = page.loads();
  page.selectPeriod(7);  // the preset in force: nothing
  EXPECT_EQ(page.loads(), before);

  QSignalSpy asked(&page, &RingGroupReportState::pickRange);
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
  EXPECT_EQ(asked.at(1).at(0).toDate(), QDate(2025, 3, 1));
  EXPECT_EQ(asked.at(1).at(1).toDate(), QDate(2025, 3, 3));

  EXPECT_TRUE(page.openMembers("rg/sales"));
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
  ASSERT_TRUE(
      waitFor("the hanging request", [&] { return requestsTo("GET", "/api/v1/reports/ring-groups").size() == 2; }));
  page.selectPeriod(90);
  ASSERT_TRUE(waitFor("the newest report", [&] { return page.hasReport(); }));
  EXPECT_EQ(page.days(), 90);
}

TEST_F(ReportsServer, A403IsReportsOffAndOtherFailuresKeepTheReportShown) {
  page.start();
  ASSERT_TRUE(waitFor("the report", [&] { return page.hasReport(); }));
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "drop" : "500");
    if (drop)
      server.setAvailable(false);
    else
      server.addFault(QJsonObject{
          {"method", "GET"}, {"path", "/api/v1/reports/ring-groups"}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
    page.retry();
    ASSERT_TRUE(waitFor("the failure", [&] { return page.loadFailed(); }));
    EXPECT_TRUE(page.hasReport());  // kept, with no error line
    server.setAvailable(true);
  }
  server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", scopes({"queues:monitor"})}}}});
  page.retry();
  ASSERT_TRUE(waitFor("reports off", [&] { return page.reportsOff(); }));
  EXPECT_FALSE(page.loadFailed());
}

TEST_F(ReportsServer, EachExportIsRealBytesSavedWholeUnderTheDayOfTheExport) {
  page.start();
  ASSERT_TRUE(waitFor("the report", [&] { return page.hasReport(); }));
  QSignalSpy ready(&page, &RingGroupReportState::exportReady);
  QTemporaryDir dir;
  for (const char* format : {"csv", "xlsx", "pdf"}) {
    SCOPED_TRACE(format);
    const qsizetype before = ready.size();
    page.exportReport(format);
    EXPECT_TRUE(page.exporting());
    page.exportReport(format);  // ignored while one runs
    ASSERT_TRUE(waitFor("the file chooser", [&] { return ready.size() == before + 1; }));
    EXPECT_EQ(ready.last().at(0).toUrl().fileName(), QStringLiteral("ring-groups-2025-03-07.") + format);
    EXPECT_EQ(value(lastQuery("/api/v1/reports/ring-groups/export"), "format"), format);
    const QString target = dir.filePath(QStringLiteral("out.") + format);
    page.saveExport(QUrl::fromLocalFile(target));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (QByteArray(format) == "csv") {
      const QList<QByteArray> lines = bytes.trimmed().split('\n');
      ASSERT_EQ(lines.size(), 3);  // header and two groups
      EXPECT_EQ(lines[0].trimmed(), "ring_group,number,offered,answered,missed,answer_rate_pct");
      EXPECT_EQ(lines[1].trimmed().split(',').size(), 6);
      EXPECT_TRUE(lines[1].startsWith("Sales,700,26,22,4,84.5"));
    } else if (QByteArray(format) == "xlsx") {
      EXPECT_TRUE(bytes.startsWith("PK\x03\x04"));
      EXPECT_TRUE(bytes.contains("xl/worksheets/sheet1.xml"));
      EXPECT_TRUE(bytes.contains("<t>Sales</t>"));
    } else {
      EXPECT_TRUE(bytes.startsWith("%PDF-1.4"));
      EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
      // The cross-reference table points at the objects.
      const qsizetype xref = bytes.mid(bytes.lastIndexOf("startxref") + 10).trimmed().split('\n').first().toLongLong();
      EXPECT_TRUE(bytes.mid(xref).startsWith("xref"));
      // A real reader opens it: page 1 rendered to PNG (A4 at 36 dpi), with the report's text on it.
      QProcess render;
      render.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-f"),
                    QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                    target, dir.filePath(QStringLiteral("page1"))});
      ASSERT_TRUE(render.waitForFinished(60000)) << "pdftoppm (poppler-utils) did not run";
      EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
      const QImage page1(dir.filePath(QStringLiteral("page1.png")));
      ASSERT_FALSE(page1.isNull());
      EXPECT_EQ(page1.size(), QSize(298, 421));
      int inked = 0;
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
  ASSERT_TRUE(waitFor("the failure", [&] { return page.exportFailed() && !page.exporting(); }));
  EXPECT_EQ(ready.size(), before);
  page.saveExport(QUrl::fromLocalFile(dir.filePath("never.pdf")));
  EXPECT_FALSE(QFile::exists(dir.filePath("never.pdf")));
}

TEST_F(ReportsServer, KeyFiguresKeepTheQueueReportWhenTheServiceLevelFails) {
  InZone zone("Europe/Berlin");
  KpiRepository& kpis = *reports.read(kpiRepositoryProvider);
  const QDateTime midnight(QDate(2025, 3, 1), QTime(0, 0), Qt::LocalTime);
  KpiSnapshot both = runTask(kpis.load(midnight));
  EXPECT_TRUE(both.sla.has_value());
  EXPECT_EQ(value(lastQuery("/api/v1/reports/queues"), "from"), "2025-02-28T23:00:00.000Z");
  EXPECT_EQ(lastQuery("/api/v1/reports/queues").queryItems().size(), 1);  // from alone
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/reports/sla"}, {"mode", "fail"}, {"status", 500}});
  KpiSnapshot queuesOnly = runTask(kpis.load(midnight));
  EXPECT_FALSE(queuesOnly.sla.has_value());
  EXPECT_EQ(queuesOnly.queues.items.size(), 2);
}

TEST_F(ReportsServer, KeyFiguresAreTilesOfTodayAndTheMissedBadge) {
  InZone zone("Europe/Berlin");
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
    EXPECT_EQ(f["sla"].toString(), QLatin1String(c.sla));
    EXPECT_EQ(static_cast<QAbstractItemModel*>(kpi.queuesObject())->rowCount(), 1);  // the deleted queue is left out
    EXPECT_EQ(once.read(workBadgesProvider).value(tarn::types::SupervisorCount::missed), 3);
    EXPECT_EQ(value(lastQuery("/api/v1/reports/queues"), "from"), "2025-03-06T23:00:00.000Z");  // local midnight
  }
  // The queue report failing before any figures: the load-failed state; no timer without an interval.
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/reports/queues"}, {"mode", "fail"}, {"status", 500}});
  KpiPanelState failing;
  failing.setContainer(&once);
  failing.start();
  ASSERT_TRUE(waitFor("the failure", [&] { return failing.failed(); }));
  EXPECT_EQ(failing.loads(), 1);
}

SlaQueueRow slaRow(double pct, qint64 handled) {
  SlaQueueRow r;
  r.slaPct = pct;
  r.handledOrLeft = WholeNumber{double(handled)};
  r.answered = WholeNumber{9};
  r.abandoned = WholeNumber{1};
  r.slaSecs = WholeNumber{20};
  r.queueId = QStringLiteral("q");
  return r;
}

TEST(WallboardRules, ServiceLevelsAreGradedAndCardsCountWaitsAndAgents) {
  using tarn::types::SlaTone;
  const struct {
    double pct;
    qint64 handled;
    SlaTone grade;
  } grades[] = {{80, 5, SlaTone::good},
                {79.9, 5, SlaTone::warn},
                {59.99, 5, SlaTone::bad},
                {95, 0, SlaTone::none},
                {std::nan(""), 5, SlaTone::bad}};
  for (const auto& g : grades) {
    const SlaQueueRow row = slaRow(g.pct, g.handled);
    EXPECT_EQ(slaGrade(&row), g.grade) << g.pct;
  }
  EXPECT_EQ(slaGrade(nullptr), SlaTone::none);

  const qint64 now = 10'000'000;
  LiveQueue q;
  q.id = QStringLiteral("q");
  q.name = QStringLiteral("Sales");
  q.number = QStringLiteral("500");
  for (qint64 ago : {75'000, 3'700'000}) {
    QueueWaitingCall w;
    w.joinedMs = WholeNumber{double(now - ago)};
    q.waiting.append(w);
  }
  for (bool in : {true, false, true}) {
    QueueAgent a;
    a.loggedIn = in;
    q.agents.append(a);
  }
  const SlaQueueRow warn = slaRow(79.9, 10);
  WallboardCard c = wallboardCard(q, &warn, now);
  EXPECT_EQ(c.waiting, 2);
  EXPECT_EQ(c.longest, "1:01:40");
  EXPECT_EQ(c.loggedIn, 2);
  EXPECT_EQ(c.agents, 3);
  EXPECT_EQ(c.sla, "80 %");
  EXPECT_EQ(c.slaTone, "busy");
  EXPECT_FALSE(c.countsLine.isEmpty());
  q.waiting.clear();
  const SlaQueueRow idle = slaRow(0, 0);
  c = wallboardCard(q, &idle, now);
  EXPECT_EQ(c.longest, "0:00");
  EXPECT_EQ(c.sla, "-");
  EXPECT_TRUE(c.noneLine);
  EXPECT_TRUE(c.countsLine.isEmpty());
  c = wallboardCard(q, nullptr, now);  // no row: "-" and no line under the grid
  EXPECT_EQ(c.sla, "-");
  EXPECT_FALSE(c.noneLine);
}

class WallboardServer : public RecordingsServer {
 protected:
  void SetUp() override {
    RecordingsServer::SetUp();
    server.setState(
        QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", scopes({"queues:monitor", "reports:read"})}}}});
    tarn::test::HandAuth::instance().set(tarn::auth::AuthSignedIn{QStringLiteral("demo@example.com"), false, false});
  }
  int panelRequests() { return int(requestsTo("GET", "/api/v1/supervisor/panel").size()); }
  ProviderContainer board{{accountServicesProvider.overrideWithValue(&services),
                           tarn::auth::authControllerProvider.overrideWithValue(&auth),
                           panelRefreshInterval.overrideWithValue(std::optional(std::chrono::milliseconds(40))),
                           slaRefreshInterval.overrideWithValue(std::optional(std::chrono::milliseconds(40)))}};
};

TEST_F(WallboardServer, EventsReloadOnceAfterABurstAndPollingRunsOnlyWhileTheStreamIsDown) {
  auto wall = std::make_unique<WallboardPanelState>();
  wall->setContainer(&board);
  wall->start();
  EXPECT_TRUE(wall->keepsAwake());
  EXPECT_EQ(board.read(tarn::call::wakeLockHoldsProvider)->count(), 1);
  ASSERT_TRUE(waitFor("the stream", [&] { return wall->liveConnected() && wall->hasData(); }));
  // Connected: service-level ticks go on, live polls do not (past the reload the connection
  // itself brings, 300 ms after it).
  const int sla = wall->slaLoads();
  ASSERT_TRUE(waitFor("ten service-level ticks", [&] { return wall->slaLoads() >= sla + 10; }));
  const int before = wall->liveLoads();
  ASSERT_TRUE(waitFor("three more ticks", [&] { return wall->slaLoads() >= sla + 13; }));
  EXPECT_EQ(wall->liveLoads(), before);
  // Five queue events in a burst: one reload after the last.
  server.control("POST", "events/publish", QJsonObject{{"type", "queue.member_joined"}, {"count", 5}});
  ASSERT_TRUE(waitFor("the reload", [&] { return wall->liveLoads() == before + 1; }));
  const int afterBurst = wall->slaLoads();
  ASSERT_TRUE(waitFor("ten more ticks", [&] { return wall->slaLoads() >= afterBurst + 10; }));
  EXPECT_EQ(wall->liveLoads(), before + 1);
  // Another topic's event changes nothing.
  server.control("POST", "events/publish", QJsonObject{{"type", "chat.message_created"}});
  // The stream drops: polling again, until it is back.
  server.control("POST", "events/fault", QJsonObject{{"mode", "drop"}});
  ASSERT_TRUE(waitFor("polling", [&] { return wall->liveLoads() >= before + 4; }));
  // A live load that fails after data keeps the cards.
  server.addFault(QJsonObject{
      {"method", "GET"}, {"path", "/api/v1/supervisor/panel"}, {"mode", "fail"}, {"status", 500}, {"count", 2}});
  const int failing = wall->liveLoads();
  ASSERT_TRUE(waitFor("the failed polls", [&] { return wall->liveLoads() >= failing + 3; }));
  EXPECT_TRUE(wall->hasData());
  EXPECT_FALSE(wall->failed());
  // Leaving the board releases its hold.
  wall.reset();
  EXPECT_EQ(board.read(tarn::call::wakeLockHoldsProvider)->count(), 0);
}

TEST_F(WallboardServer, AServiceLevelFailingAtTheStartSaysSoUntilItIsBack) {
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/reports/sla"}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
  WallboardPanelState wall;
  // The notice lasts until the next tick (40 ms here), which a look now and then can miss.
  bool noticed = false;
  QObject::connect(&wall, &WallboardPanelState::changed, [&] { noticed = noticed || wall.slaOff(); });
  wall.setContainer(&board);
  wall.start();
  ASSERT_TRUE(waitFor("the notice", [&] { return noticed; }));
  ASSERT_TRUE(waitFor("the next service levels", [&] { return !wall.slaOff(); }));
  // Rows held: a later failure changes nothing on screen.
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/reports/sla"}, {"mode", "fail"}, {"status", 500}, {"count", 2}});
  const int sla = wall.slaLoads();
  ASSERT_TRUE(waitFor("failing ticks", [&] { return wall.slaLoads() >= sla + 3; }));
  EXPECT_FALSE(wall.slaOff());
}

// The ticking insight panels (key figures, shared voicemail): a first load refused by a 500 says
// so and its retry brings the data; after that, 500s and dropped answers on every tick keep what
// is shown, silently, and the next good answer is shown again.
TEST_F(RecordingsServer, TickingPanelsKeepWhatTheyShowThroughA500AndADrop) {
  server.setState(
      QJsonObject{{"me.profile.u-demo",
                   QJsonObject{{"permissions", scopes({"reports:read", "recordings:read", "voicemail:read"})}}}});
  ProviderContainer ticking{{accountServicesProvider.overrideWithValue(&services),
                             tarn::auth::authControllerProvider.overrideWithValue(&auth),
                             panelRefreshInterval.overrideWithValue(std::optional(std::chrono::milliseconds(20)))}};
  const auto fault = [&](const QStringList& paths, const char* mode, int count) {
    for (const QString& path : paths)
      server.addFault(
          QJsonObject{{"method", "GET"}, {"path", path}, {"mode", mode}, {"status", 500}, {"count", count}});
  };
  const auto survives = [&](auto& panel, const QStringList& paths) {
    fault(paths, "fail", 1);
    panel.setContainer(&ticking);
    panel.start();
    ASSERT_TRUE(waitFor("the first failure", [&] { return panel.failed(); }));
    EXPECT_FALSE(panel.hasData());
    panel.retry();
    ASSERT_TRUE(waitFor("the retried load", [&] { return panel.hasData() && !panel.failed(); }));
    for (const char* mode : {"fail", "drop"}) {
      SCOPED_TRACE(mode);
      const int before = panel.loads();
      fault(paths, mode, 4);
      ASSERT_TRUE(waitFor("failed ticks and a good one", [&] { return panel.loads() >= before + 4; }));
      EXPECT_TRUE(panel.hasData());
      EXPECT_FALSE(panel.failed());
    }
  };
  {
    SCOPED_TRACE("key figures");
    KpiPanelState kpi;
    survives(kpi, {"/api/v1/reports/queues", "/api/v1/reports/sla"});
  }
  {
    SCOPED_TRACE("shared voicemail");
    SharedVoicemailPanelState shared;
    survives(shared, {"/api/v1/voicemail/shared-mailboxes", "/api/v1/voicemail/mailboxes"});
  }
}

TEST_F(RecordingsServer, SharedMailboxesAreListedByNumberAndAClaimTakenElsewhereReloads) {
  ProviderContainer vm{{accountServicesProvider.overrideWithValue(&services),
                        tarn::auth::authControllerProvider.overrideWithValue(&auth),
                        panelRefreshInterval.overrideWithValue(std::optional<std::chrono::milliseconds>())}};
  SharedVoicemailPanelState shared;
  shared.setContainer(&vm);
  shared.start();
  ASSERT_TRUE(waitFor("the mailboxes", [&] { return shared.hasData(); }));
  auto* model = static_cast<QAbstractItemModel*>(shared.rowsObject());
  const auto keys = [&] {
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i) out.append(model->index(i, 0).data(Qt::UserRole + 1).toString());
    return out;
  };
  // The personal box is left out; the shared ones by extension number.
  EXPECT_EQ(keys(), (QStringList{"mbx-sales/box", "mbx-sales/m/vm-s1", "mbx-support/box", "mbx-support/m/vm-t1",
                                 "mbx-support/m/vm-t2"}));
  shared.act("vm-s1");
  EXPECT_EQ(shared.busyId(), "vm-s1");
  shared.act("vm-t1");  // one at a time
  ASSERT_TRUE(waitFor("the claim", [&] { return shared.busyId().isEmpty() && !shared.message().isEmpty(); }));
  EXPECT_EQ(shared.message(), "app.supervisor_area.vm_claimed");
  EXPECT_EQ(requestsTo("POST", "/api/v1/voicemail/messages/vm-s1/claim").size(), 1);
  EXPECT_TRUE(requestsTo("POST", "/api/v1/voicemail/messages/vm-t1/claim").isEmpty());
  ASSERT_TRUE(waitFor("handled after the reload", [&] {
    for (int i = 0; i < model->rowCount(); ++i)
      if (model->index(i, 0).data(Qt::UserRole + 1).toString() == "mbx-sales/m/vm-s1")
        return model->index(i, 0).data(model->roleNames().key("handled")).toBool();
    return false;
  }));
  // Somebody else was faster: 409 says so and reads the boxes again.
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/voicemail/messages/:id/claim"}, {"mode", "fail"}, {"status", 409}});
  const int loads = shared.loads();
  shared.act("vm-t1");
  ASSERT_TRUE(waitFor("the refusal", [&] { return shared.messageIsError() && shared.busyId().isEmpty(); }));
  EXPECT_EQ(shared.message(), "app.supervisor_area.vm_failed");
  ASSERT_TRUE(waitFor("the reload", [&] { return shared.loads() > loads; }));
  EXPECT_TRUE(shared.hasData());
}

// The team panel with a container of its own, its grants loaded before it starts.
class TeamServer : public RecordingsServer {
 protected:
  struct Panel {
    Panel(AccountServices& services, tarn::auth::AuthController& auth)
        : container{{accountServicesProvider.overrideWithValue(&services),
                     tarn::auth::authControllerProvider.overrideWithValue(&auth)}} {}
    ProviderContainer container;
    TeamPanelState state;
    tarn::platform::Subscription grants;
  };
  std::unique_ptr<Panel> teamWith(std::initializer_list<const char*> keys) {
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", scopes(keys)}}}});
    auto p = std::make_unique<Panel>(services, auth);
    p->state.setContainer(&p->container);
    runTask(auth.signInWithPassword(server.baseUrl(), QStringLiteral("demo@example.com"), QStringLiteral("demo")));
    p->grants = p->container.listen(tarn::types::permissionsProvider, [](const tarn::types::PermissionState&) {});
    const char* first = *keys.begin();
    EXPECT_TRUE(waitFor("the grants", [&] { return p->container.read(tarn::types::permissionsProvider).has(first); }));
    server.clearRequests();
    p->state.start();
    EXPECT_TRUE(waitFor("the team", [&] { return p->state.hasData() || p->state.failed(); }));
    return p;
  }
  QJsonObject lastBody(const QString& method, const QString& path) {
    const QJsonArray all = requestsTo(method, path);
    return all.isEmpty() ? QJsonObject()
                         : QJsonDocument::fromJson(all.last()["body_text"].toString().toUtf8()).object();
  }
};

TEST_F(TeamServer, EachSectionNeedsItsScopesAndIsReadOnlyThen) {
  struct Case {
    std::initializer_list<const char*> keys;
    bool people;
    bool hours;
  };
  const Case cases[] = {
      {{"users:write"}, true, false}, {{"calls:control"}, false, true}, {{"team:status"}, true, true}};
  for (const Case& c : cases) {
    std::unique_ptr<Panel> team = teamWith(c.keys);
    const QString which = QString::fromLatin1(*c.keys.begin());
    ASSERT_TRUE(team->state.hasData()) << which.toStdString();
    EXPECT_EQ(team->state.showsPeople(), c.people) << which.toStdString();
    EXPECT_EQ(team->state.showsHours(), c.hours) << which.toStdString();
    EXPECT_EQ(requestsTo("GET", "/api/v1/users").size(), c.people ? 1 : 0) << which.toStdString();
    EXPECT_EQ(requestsTo("GET", "/api/v1/schedule-status").size(), c.hours ? 1 : 0) << which.toStdString();
  }
}

TEST_F(TeamServer, PeopleByEmailAndForcedHoursForAnHourThenBackToThePlan) {
  std::unique_ptr<Panel> team = teamWith({"team:status"});
  TeamPanelState& st = team->state;
  ASSERT_TRUE(st.hasData());
  const QUrlQuery q(requestsTo("GET", "/api/v1/users").last()["query"].toString());
  EXPECT_EQ(q.queryItemValue("limit"), "100");
  EXPECT_EQ(q.queryItemValue("sort"), "email");
  EXPECT_EQ(QUrlQuery(requestsTo("GET", "/api/v1/schedule-status").last()["query"].toString()).queryItemValue("limit"),
            "100");
  QStringList names;
  for (const TeamPersonRow& p : st.peopleRows().items()) names.append(p.name);
  EXPECT_EQ(names, (QStringList{"Anna Berg", "Ben Cole", "cara@example.com", "Demo User"}));  // no name: the e-mail
  ASSERT_EQ(st.hourRows().size(), 2);
  EXPECT_FALSE(st.hourRows().at(0).forced);

  // Two presses, two requests: the buttons never wait.
  const int loads = st.loads();
  st.force("sch-hq", "closed");
  st.force("sch-hq", "closed");
  ASSERT_TRUE(waitFor("the forced state", [&] {
    return st.loads() >= loads + 1 && st.hourRows().size() == 2 && st.hourRows().at(0).forced;
  }));
  EXPECT_EQ(requestsTo("PUT", "/api/v1/schedules/sch-hq/override").size(), 2);
  EXPECT_EQ(lastBody("PUT", "/api/v1/schedules/sch-hq/override"),
            (QJsonObject{{"minutes", 60}, {"state", "closed"}, {"until", QJsonValue()}}));
  EXPECT_EQ(st.notice(), "app.supervisor_area.team_hours_done");
  EXPECT_FALSE(st.noticeIsError());
  EXPECT_EQ(st.hourRows().at(0).state, "closed");

  st.clearForce("sch-hq");
  ASSERT_TRUE(waitFor("the plan again", [&] { return !st.hourRows().at(0).forced; }));
  EXPECT_EQ(requestsTo("DELETE", "/api/v1/schedules/sch-hq/override").size(), 1);
  EXPECT_EQ(st.notice(), "app.supervisor_area.team_hours_cleared");

  // A refused command is one error line; the hours stay as they were.
  server.addFault(
      QJsonObject{{"method", "PUT"}, {"path", "/api/v1/schedules/:id/override"}, {"mode", "fail"}, {"status", 500}});
  runTask(st.forceTask("sch-night", QStringLiteral("open")));
  EXPECT_TRUE(st.noticeIsError());
  EXPECT_EQ(st.notice(), "app.supervisor_area.team_failed");
  EXPECT_EQ(st.hourRows().size(), 2);
}

TEST_F(TeamServer, AStatusIsChosenFromTheOffersAndSentAlone) {
  std::unique_ptr<Panel> team = teamWith({"team:status"});
  TeamPanelState& st = team->state;
  QSignalSpy offers(&st, &TeamPanelState::statusChoice);
  runTask(st.chooseStatusTask("u-anna"));
  ASSERT_EQ(offers.size(), 1);
  EXPECT_EQ(offers[0][1].toString(), "app.supervisor_area.team_status_title");
  const QVariantList items = offers[0][2].toList();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0].toMap()["value"].toString(), "available");
  EXPECT_TRUE(items[0].toMap()["current"].toBool());
  EXPECT_FALSE(items[1].toMap()["current"].toBool());

  st.setStatus("u-anna", "no-such-status");  // never offered: nothing is sent
  st.setStatus("u-ben", "away");             // offered for somebody else
  runTask(st.setStatusTask("u-anna", "away"));
  EXPECT_EQ(requestsTo("PATCH", "/api/v1/users/").size(), 1);
  EXPECT_EQ(lastBody("PATCH", "/api/v1/users/u-anna/status"),
            (QJsonObject{{"kind", QJsonValue()}, {"status_id", "away"}, {"temporary", QJsonValue()}}));
  EXPECT_EQ(st.notice(), "app.supervisor_area.team_status_done");
  EXPECT_FALSE(st.noticeIsError());

  // A status that cannot be read opens no sheet.
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/users/:id/status"}, {"mode", "fail"}, {"status", 503}});
  runTask(st.chooseStatusTask("u-anna"));
  EXPECT_EQ(offers.size(), 1);
  EXPECT_TRUE(st.noticeIsError());
}

TEST_F(TeamServer, AFailedFirstLoadIsRetriedAndALaterFailureKeepsTheLists) {
  server.addFault(
      QJsonObject{{"method", "GET"}, {"path", "/api/v1/schedule-status"}, {"mode", "fail"}, {"status", 500}});
  std::unique_ptr<Panel> team = teamWith({"team:status"});
  TeamPanelState& st = team->state;
  ASSERT_TRUE(st.failed());
  EXPECT_FALSE(st.hasData());
  st.retry();
  ASSERT_TRUE(waitFor("the team", [&] { return st.hasData(); }));
  EXPECT_FALSE(st.failed());
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/users"}, {"mode", "fail"}, {"status", 500}});
  const int loads = st.loads();
  st.retry();
  ASSERT_TRUE(waitFor("the failed reload", [&] { return st.loads() > loads; }));
  EXPECT_TRUE(st.hasData());
  EXPECT_FALSE(st.failed());
  EXPECT_EQ(st.peopleRows().size(), 4);
}

TEST(QueueEvents, EveryQueueEventAndReconnectionRaisesTheVersion) {
  tarn::test::HandAuth::instance().set(tarn::auth::AuthSignedOut{});  // no socket: the markers by hand
  ProviderContainer c;
  auto sub = c.listen(queueEventsProvider, [](const QueueEventsState&) {});
  QueueEventsNotifier& n = c.readNotifier(queueEventsProvider);
  n.connectedMarker();
  n.queueEvent();
  n.queueEvent();
  EXPECT_EQ(n.state(), (QueueEventsState{true, 3}));
  n.disconnectedMarker();
  EXPECT_EQ(n.state(), (QueueEventsState{false, 3}));
  n.connectedMarker();
  EXPECT_EQ(n.state(), (QueueEventsState{true, 4}));
}

// What the queue stream counts: any "queue." event, whatever follows; not "queues", not
// another topic, not a frame that is no event or no JSON.
TEST(QueueEvents, OnlyEventsWhoseTypeBeginsWithQueueDotCount) {
  const struct {
    const char* frame;
    bool counts;
  } cases[] = {
      {R"({"op":"event","event":{"type":"queue.agent_state_changed","data":{"state":"paused"}}})", true},
      {R"({"op":"event","event":{"type":"queue.","data":{}}})", true},
      {R"({"op":"event","event":{"type":"queues.changed","data":{}}})", false},
      {R"({"op":"event","event":{"type":"chat.message_created","data":{}}})", false},
      {R"({"op":"event","event":{"type":"Queue.member_joined"}})", false},
      {R"({"op":"subscribed","topics":["queue"]})", false},
      {R"({"op":"event","event":"queue.x"})", false},
      {R"({"op":"event","event":)", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tarn::core::parseTopicEvent(QString::fromUtf8(c.frame), QStringLiteral("queue.")).has_value(), c.counts)
        << c.frame;
}

}  // namespace
