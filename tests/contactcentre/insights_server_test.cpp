// The supervisor's recordings panel against the stand-in server, signed in through the
// account's client chain: the newest 30, the transcript search, play through GStreamer into a
// null sink, "Save as" with the audio's real type, links to another host fetched without the
// token and never in the clear, 500 / hang / drop on the load; the ticking panels (key figures,
// shared voicemail) through failures; and the rules behind their texts (durations, parties).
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
using tarn::test::waitFor;
using tarn::voicemail::CallRecording;

namespace {

CallRecording recordingAt(const QString& isoUtc, std::optional<qint64> durationMs = std::nullopt) {
  CallRecording r;
  r.id = QStringLiteral("r");
  r.startedAt = QDateTime::fromString(isoUtc, Qt::ISODate);
  r.durationMs = durationMs;
  return r;
}

TEST(RecordingsRules, PeriodStartsAreLocalMidnightLessWholeDays) {
  // Set before any QDateTime is built, because Qt::LocalTime is resolved against TZ; the old zone
  // comes back when the test's scope ends.
  InZone zone("Europe/Berlin");
  using tarn::types::AdminPeriod;
  const QDateTime now(QDate(2025, 3, 31), QTime(10, 0), Qt::LocalTime);
  // Today subtracts no days, so it stays on midnight even the day after the clocks changed.
  EXPECT_EQ(tarn::voicemail::recordingsRangeStart(AdminPeriod::today, now),
            QDateTime(QDate(2025, 3, 31), QTime(0, 0), Qt::LocalTime));
  // 29 fixed days back across the change to summer time on 30 March: an hour off midnight.
  EXPECT_EQ(tarn::voicemail::recordingsRangeStart(AdminPeriod::month, now),
            QDateTime(QDate(2025, 3, 1), QTime(23, 0), Qt::LocalTime));
  // Six fixed days back: midnight on 31 March in Berlin is 22:00 UTC on 30 March, less six days is
  // 22:00 UTC on 24 March, which is 23:00 in winter time.
  EXPECT_EQ(tarn::voicemail::recordingsRangeStart(AdminPeriod::week, now),
            QDateTime(QDate(2025, 3, 24), QTime(23, 0), Qt::LocalTime));
  // The filter is written in UTC with milliseconds. Berlin is one hour ahead on 1 March, so its
  // midnight falls on the last day of February.
  EXPECT_EQ(tarn::voicemail::recordingsSinceFilter(QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::LocalTime)),
            QStringLiteral("started_at:gte:2025-02-28T23:00:00.000Z"));
}

TEST(RecordingsRules, DurationsRoundAndExportNamesUseUtc) {
  // Milliseconds are rounded to the nearest second before they are split: 59,500 becomes 60 s and
  // so 1:00, while 499 falls to 0:00. Minutes do not roll over into hours: 3,700,000 ms is 3,700
  // s, shown as 61:40.
  const struct {
    qint64 ms;
    const char* text;
  } durations[] = {{59'500, "1:00"}, {245'000, "4:05"}, {0, "0:00"}, {3'700'000, "61:40"}, {499, "0:00"}};
  for (const auto& d : durations) EXPECT_EQ(formatMinutesSeconds(d.ms), QLatin1String(d.text)) << d.ms;

  InZone zone("Asia/Tokyo");
  // 23:30 in Tokyo is 14:30 UTC the same day; 08:05 Tokyo on 1 March is 23:05 UTC on 28 February.
  EXPECT_EQ(recordingExportName(recordingAt("2025-03-07T14:30:00Z"), "wav"), "recording-20250307-1430.wav");
  // The date has to come from UTC as well as the hour. A local date would give 20250301 here,
  // which the first case cannot show because both zones share its day.
  EXPECT_EQ(recordingExportName(recordingAt("2025-02-28T23:05:00Z"), "mp3"), "recording-20250228-2305.mp3");

  const QLocale english(QLocale::English, QLocale::UnitedKingdom);
  // Unlike the export name, the line on screen uses local time, so 14:30 UTC reads 23:30 in Tokyo.
  // Without a duration the separator goes too, as the next case shows.
  EXPECT_EQ(recordingDetailLine(recordingAt("2025-03-07T14:30:00Z", 59'500), english), "7 Mar, 23:30 · 1:00");
  EXPECT_EQ(recordingDetailLine(recordingAt("2025-03-07T14:30:00Z"), english), "7 Mar, 23:30");
}

TEST(RecordingsRules, PartiesAreLabelledByTrimmedNameElseNumber) {
  CallRecording r;
  tarn::voicemail::RecordingParty blank;
  // A name of blanks only counts as no name once trimmed, so this party falls back to its number,
  // 200. Ann keeps her trimmed name and her number 201 is not shown; the order of the parties is
  // kept.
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
  // The complete hit must decode first, otherwise the throws below could have another cause than
  // the removed key.
  EXPECT_NO_THROW(tarn::voicemail::TranscriptHit::fromJson(hit));
  for (const char* key : {"at", "snippet", "source", "transcript_id"}) {
    // A fresh copy for each key, so exactly one is missing at a time.
    QJsonObject broken = hit;
    broken.remove(QLatin1String(key));
    EXPECT_THROW(tarn::voicemail::TranscriptHit::fromJson(broken), DecodeError) << key;
  }
  // recording_id may be absent, as the good hit above shows, but when it is there a number in
  // place of a string is refused.
  QJsonObject wrongKind = hit;
  wrongKind.insert("recording_id", 12);
  EXPECT_THROW(tarn::voicemail::TranscriptHit::fromJson(wrongKind), DecodeError);
}

TEST_F(RecordingsServer, TheNewestThirtyAreListedNewestFirstWithTheirLines) {
  startLoaded();
  const QJsonArray lists = requestsTo("GET", "/api/v1/recordings");
  ASSERT_EQ(lists.size(), 1);
  // The whole query is compared, so an added, missing or reordered parameter fails here too.
  EXPECT_EQ(lists[0]["query"].toString(), "sort=-started_at&limit=30");
  // A row key is a prefix and the item's id: recording rec-3 becomes rec-rec-3. Search hits get
  // the prefix hit- instead, so the two kinds of row cannot share a key.
  EXPECT_EQ(rowKeys(), (QStringList{"rec-rec-3", "rec-rec-1", "rec-rec-2"}));
  EXPECT_EQ(rowValue(1, "title").toString(), QStringLiteral("Ada Lovelace · +4930123456"));
  EXPECT_EQ(rowValue(2, "title").toString(), QStringLiteral("202 · Grace"));
  // Only the end is compared, which keeps the test independent of the zone and locale it runs in.
  EXPECT_TRUE(rowValue(1, "subtitle").toString().endsWith(QStringLiteral(" · 4:05")));
  EXPECT_TRUE(rowValue(2, "subtitle").toString().endsWith(QStringLiteral(" · 1:00")));
  EXPECT_FALSE(rowValue(0, "subtitle").toString().contains(QStringLiteral(" · ")));  // still running
  EXPECT_FALSE(rowValue(0, "playable").toBool());
  EXPECT_TRUE(rowValue(2, "legalHold").toBool());
  // A recording that is not stored takes no command.
  panel.exportRecording(QStringLiteral("rec-3"));
  // Checked without waiting: a command that is taken sets busyId before it returns, so an empty id
  // here means it was turned away.
  EXPECT_TRUE(panel.busyId().isEmpty());
}

TEST_F(RecordingsServer, ASearchNeedsTwoCharactersAndItsHitsReplaceTheList) {
  startLoaded();
  // The blanks around the word are trimmed before it is sent, hence q=contract below.
  panel.search(QStringLiteral(" contract "));
  ASSERT_TRUE(waitFor("the hits", [&] { return panel.showingHits(); }));
  const QJsonArray searches = requestsTo("GET", "/api/v1/transcripts");
  ASSERT_EQ(searches.size(), 1);
  EXPECT_EQ(searches[0]["query"].toString(), "q=contract&limit=30");
  EXPECT_EQ(rowKeys(), (QStringList{"hit-tr-1", "hit-tr-2"}));
  EXPECT_EQ(rowValue(0, "recordingId").toString(), "rec-1");
  EXPECT_EQ(rowValue(1, "recordingId").toString(), "");  // a voicemail hit has nothing to play

  panel.search(QStringLiteral(" a "));  // one character: back to the recordings, no request
  // No wait here: the recordings already loaded are put back within the call, so all three rows
  // must be there at once.
  EXPECT_FALSE(panel.showingHits());
  EXPECT_EQ(rowKeys().size(), 3);
  EXPECT_EQ(requestsTo("GET", "/api/v1/transcripts").size(), 1);

  panel.search(QStringLiteral("nothing like it"));
  // An empty result is still a result: showingHits stays true with no rows, which differs from
  // falling back to the recordings.
  ASSERT_TRUE(waitFor("no hits", [&] { return panel.showingHits() && panel.rowCount() == 0; }));

  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/transcripts"}, {"mode", "fail"}, {"status", 500}});
  panel.search(QStringLiteral("contract"));
  ASSERT_TRUE(waitFor("the failure", [&] { return panel.messageIsError(); }));
  EXPECT_EQ(panel.message(), QStringLiteral("app.supervisor_area.rec_failed"));
  EXPECT_TRUE(panel.showingHits());  // the earlier result stays
}

TEST_F(RecordingsServer, ARecordingPlaysIntoTheNullSinkAndAFailureSaysWhy) {
  // Made before anything plays and kept to the end of the test, because the playback needs an
  // output to run into.
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  startLoaded();
  panel.play(QStringLiteral("rec-1"));
  // play marks the recording busy before any answer arrives; that mark is what turns the second
  // play away two lines below.
  EXPECT_EQ(panel.busyId(), QStringLiteral("rec-1"));
  EXPECT_TRUE(panel.busyPlaying());
  panel.play(QStringLiteral("rec-2"));  // one at a time
  ASSERT_TRUE(waitFor("playing", [&] { return panel.busyId().isEmpty(); }));
  // busyId empties after a failure as well, so the empty message is what tells that the playback
  // succeeded.
  EXPECT_TRUE(panel.message().isEmpty()) << panel.message().toStdString();
  // Playing takes two steps, a POST that asks for the link and a GET that fetches the audio from
  // it, and each happens once.
  EXPECT_EQ(requestsTo("POST", "/api/v1/recordings/rec-1/download-url").size(), 1);
  EXPECT_EQ(requestsTo("GET", "/api/v1/recordings/rec-1/audio").size(), 1);
  // The prefix covers any POST for rec-2: the second play was dropped, not queued until the first
  // had finished.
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
  // The bytes set by the first case stay on the server for the second, which fails a step earlier,
  // at the link, and so never gets to them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    panel.play(QStringLiteral("rec-2"));
    // messageIsError can still be set from the case before. play sets busyId at once, so waiting
    // for it to empty ties the check to this attempt.
    ASSERT_TRUE(waitFor(c.name, [&] { return panel.busyId().isEmpty() && panel.messageIsError(); }));
    EXPECT_EQ(panel.message(), c.text);
  }
}

TEST_F(RecordingsServer, AnExportIsSavedWholeUnderItsRealTypeOrNotAtAll) {
  startLoaded();
  // Connected before the export starts, so the signal cannot be missed. Its first argument is the
  // suggested file URL.
  QSignalSpy ready(&panel, &RecordingsPanelState::exportReady);
  panel.exportRecording(QStringLiteral("rec-1"));
  EXPECT_FALSE(panel.busyPlaying());  // the export button shows no spinner
  ASSERT_TRUE(waitFor("the file chooser", [&] { return ready.size() == 1; }));
  const QUrl suggested = ready.at(0).at(0).toUrl();
  EXPECT_TRUE(suggested.fileName().startsWith(QStringLiteral("recording-")));
  EXPECT_TRUE(suggested.fileName().endsWith(QStringLiteral(".wav")));
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("out.wav"));
  // The file is written within the call, so it can be opened straight away without a wait.
  panel.saveExport(QUrl::fromLocalFile(target));
  QFile saved(target);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // RIFF is how a WAV file begins, so the content agrees with the suggested ending.
  EXPECT_TRUE(saved.readAll().startsWith("RIFF"));
  // No temporary neighbour may be left beside the finished file.
  EXPECT_FALSE(QFile::exists(target + QStringLiteral(".tmp")));

  // Bytes that are no audio: said, and nothing offered to save.
  server.setState(QJsonObject{{"recordings.audio.rec-2", QString::fromLatin1(QByteArray("<html>").toBase64())}});
  panel.exportRecording(QStringLiteral("rec-2"));
  ASSERT_TRUE(waitFor("the failure", [&] { return panel.messageIsError(); }));
  EXPECT_EQ(panel.message(), QStringLiteral("app.export.failed"));
  EXPECT_EQ(ready.size(), 1);
  // The first export was used up by its save and the second never became ready, so there is
  // nothing pending and no file may appear.
  panel.saveExport(QUrl::fromLocalFile(dir.filePath(QStringLiteral("nothing.wav"))));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nothing.wav"))));
}

TEST_F(RecordingsServer, ALinkToAnotherHostGoesWithoutTheTokenAndNeverInTheClear) {
  startLoaded();
  // ID3 is the tag an MP3 file can open with, so these few bytes pass as audio and the export can
  // become ready.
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
    // Emptied for each case, so the count below covers this link alone.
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
    // HTTP header names ignore case but the keys of a QJsonObject do not, so both spellings are
    // looked up.
    EXPECT_FALSE(headers.contains("authorization") || headers.contains("Authorization"));
    EXPECT_EQ(ready.size(), before + 1);
    // Answers the pending file chooser with an empty URL, so this export is not left waiting when
    // the next case starts its own.
    panel.saveExport(QUrl());
  }
}

TEST_F(RecordingsServer, A500AHangAndADropOnTheLoadAreSaidAndRetried) {
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "drop" : "500");
    // A new panel for each pass starts without data, and the fixture's own panel stays unstarted
    // for the hanging load at the end.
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
    // Ends the outage of the drop pass. In the 500 pass the server was up all along, and the
    // fault's count of 1 lets the retry through.
    server.setAvailable(true);
    fresh.retry();
    // retry clears the failure at once, before its answer is in.
    EXPECT_FALSE(fresh.failed());
    ASSERT_TRUE(waitFor("the retry", [&] { return fresh.hasData() && !fresh.failed(); }));
  }
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/recordings"}, {"mode", "hang"}, {"count", 1}});
  panel.start();
  ASSERT_TRUE(waitFor("the hanging load", [&] { return !requestsTo("GET", "/api/v1/recordings").isEmpty(); }));
  EXPECT_FALSE(panel.hasData());
  EXPECT_FALSE(panel.failed());  // still the loading placeholder
  panel.retry();                 // a retry while the load hangs starts no second one
  // loads counts a load when it starts: it is already 1 although the answer is still held back,
  // and a second load would make it 2.
  EXPECT_EQ(panel.loads(), 1);
}

TEST_F(RecordingsServer, WithoutTheScopeTheLoadFails) {
  // Replaces the grants from the fixture before the panel starts, so the user is still signed in
  // but no longer holds recordings:read.
  server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", scopes({"queues:monitor"})}}}});
  panel.start();
  ASSERT_TRUE(waitFor("the refusal", [&] { return panel.failed(); }));
}

// The ticking insight panels (key figures, shared voicemail): a first load refused by a 500 says
// so and its retry brings the data; after that, 500s and dropped answers on every tick keep what
// is shown, silently, and the next good answer is shown again.
TEST_F(RecordingsServer, TickingPanelsKeepWhatTheyShowThroughA500AndADrop) {
  server.setState(
      QJsonObject{{"me.profile.u-demo",
                   QJsonObject{{"permissions", scopes({"reports:read", "recordings:read", "voicemail:read"})}}}});
  // The same services and sign-in as the fixture's container, with a refresh every 20 ms so that
  // several ticks pass within a short wait.
  ProviderContainer ticking{{accountServicesProvider.overrideWithValue(&services),
                             tarn::auth::authControllerProvider.overrideWithValue(&auth),
                             panelRefreshInterval.overrideWithValue(std::optional(std::chrono::milliseconds(20)))}};
  // One load of these panels reads more than one path, so each path gets its own fault with its
  // own count.
  const auto fault = [&](const QStringList& paths, const char* mode, int count) {
    for (const QString& path : paths)
      server.addFault(
          QJsonObject{{"method", "GET"}, {"path", path}, {"mode", mode}, {"status", 500}, {"count", count}});
  };
  // Generic because the two panels share method names but not a type used here. A failed ASSERT
  // leaves only this lambda, so the other panel is still tried.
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
      // Read before the faults are added, as the wait is relative: from 2 loads it runs until 6.
      // That also shows that the ticking goes on after a failure.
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
  // An empty interval switches the ticking off, so the reloads seen below come from the claims and
  // not from a timer.
  ProviderContainer vm{{accountServicesProvider.overrideWithValue(&services),
                        tarn::auth::authControllerProvider.overrideWithValue(&auth),
                        panelRefreshInterval.overrideWithValue(std::optional<std::chrono::milliseconds>())}};
  SharedVoicemailPanelState shared;
  shared.setContainer(&vm);
  shared.start();
  ASSERT_TRUE(waitFor("the mailboxes", [&] { return shared.hasData(); }));
  // The pointer is used again after the reload, so the panel has to update this model in place and
  // not swap it for another.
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
  // Both are needed: busyId empties when the claim ends, and the message says how it ended.
  ASSERT_TRUE(waitFor("the claim", [&] { return shared.busyId().isEmpty() && !shared.message().isEmpty(); }));
  EXPECT_EQ(shared.message(), "app.supervisor_area.vm_claimed");
  EXPECT_EQ(requestsTo("POST", "/api/v1/voicemail/messages/vm-s1/claim").size(), 1);
  EXPECT_TRUE(requestsTo("POST", "/api/v1/voicemail/messages/vm-t1/claim").isEmpty());
  // The claim's message can come before the boxes have been read again, so the changed row gets a
  // wait of its own.
  ASSERT_TRUE(waitFor("handled after the reload", [&] {
    for (int i = 0; i < model->rowCount(); ++i)
      if (model->index(i, 0).data(Qt::UserRole + 1).toString() == "mbx-sales/m/vm-s1")
        return model->index(i, 0).data(model->roleNames().key("handled")).toBool();
    // A row that is not there counts as not yet, so the wait goes on while the list is being
    // refilled.
    return false;
  }));
  // Somebody else was faster: 409 says so and reads the boxes again.
  server.addFault(QJsonObject{
      {"method", "POST"}, {"path", "/api/v1/voicemail/messages/:id/claim"}, {"mode", "fail"}, {"status", 409}});
  // Taken before the claim, so a reload that starts quickly still counts as new.
  const int loads = shared.loads();
  shared.act("vm-t1");
  ASSERT_TRUE(waitFor("the refusal", [&] { return shared.messageIsError() && shared.busyId().isEmpty(); }));
  EXPECT_EQ(shared.message(), "app.supervisor_area.vm_failed");
  ASSERT_TRUE(waitFor("the reload", [&] { return shared.loads() > loads; }));
  // The refused claim is reported beside the list and does not empty it.
  EXPECT_TRUE(shared.hasData());
}

}  // namespace
