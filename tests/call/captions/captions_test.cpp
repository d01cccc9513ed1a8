// Live captions: how lines merge into the transcript, the language and label tables, the phase
// the panel shows, the note text, how caption events and options replies are read, the style of
// the shown lines, and the retry ladder of a captions run whose server cannot be reached (fake
// clock).
#include "app/call/public/captions.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonDocument>

#include <algorithm>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::call;
using namespace tarn::call::captions;
using platform::Millis;

namespace {

CaptionLine line(CaptionSpeaker who, qint64 seq, const char* text, bool isFinal) {
  return CaptionLine{who, seq, QString::fromUtf8(text), isFinal, std::nullopt};
}
constexpr auto you = CaptionSpeaker::you;
constexpr auto them = CaptionSpeaker::them;

QJsonObject parse(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

TEST(CaptionLines, MergeBySpeakerAndSequenceInSequenceOrder) {
  QList<CaptionLine> lines = mergeCaptionLine({}, line(you, 0, "  hel ", false));
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0].text, "hel");
  lines = mergeCaptionLine(lines, line(you, 0, "hello", true));
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].isFinal);
  // A late partial never overwrites the final line; the other speaker's seq 0 is another line.
  EXPECT_EQ(mergeCaptionLine(lines, line(you, 0, "hel", false)), lines);
  lines = mergeCaptionLine(lines, line(them, 0, "hi", true));
  EXPECT_EQ(lines.size(), 2);
  // An empty text removes its line, and adds nothing when there is none.
  EXPECT_EQ(mergeCaptionLine(lines, line(them, 0, "   ", true)).size(), 1);
  EXPECT_EQ(mergeCaptionLine(lines, line(them, 7, "", true)), lines);

  // However old, a line sent again is its own line: a late partial still changes nothing, a
  // final text replaces it in place, and a line missed before goes in at its seq.
  QList<CaptionLine> many = lines;
  for (int i = 2; i <= 100; i += 2) many = mergeCaptionLine(many, line(them, i, "x", true));
  EXPECT_EQ(mergeCaptionLine(many, line(you, 0, "hel", false)), many);
  const QList<CaptionLine> revised = mergeCaptionLine(many, line(you, 0, "Hello, there", true));
  ASSERT_EQ(revised.size(), many.size());
  EXPECT_EQ(revised[0].text, "Hello, there");
  const QList<CaptionLine> late =
      mergeCaptionLine(mergeCaptionLine(many, line(you, 3, "late", true)), line(them, 101, "newest", true));
  QList<qint64> seqs;
  for (const CaptionLine& l : late) seqs.append(l.seq);
  EXPECT_TRUE(std::is_sorted(seqs.begin(), seqs.end()));
  ASSERT_EQ(late.size(), many.size() + 2);
  EXPECT_EQ(late[3].text, "late");  // after you 0, them 0 and them 2
  EXPECT_EQ(late.last().text, "newest");

  // The 401st line drops the oldest.
  QList<CaptionLine> full;
  for (int i = 0; i < 401; ++i) full = mergeCaptionLine(full, line(them, i, "x", true));
  ASSERT_EQ(full.size(), 400);
  EXPECT_EQ(full.first().seq, 1);

  const QList<CaptionLine> mixed{line(you, 0, "a", true), line(them, 1, "b", false)};
  const QList<CaptionLine> finalised = finaliseCaptionLines(mixed);
  EXPECT_TRUE(finalised[0].isFinal && finalised[1].isFinal);
  EXPECT_EQ(finalised[1].text, "b");
}

TEST(CaptionLines, LanguagesLabelsPhasesAndTheNote) {
  const std::pair<const char*, const char*> tags[] = {{"en-GB", "en-GB"}, {"pt_BR", "pt-BR"}, {"pt", "pt-BR"},
                                                      {"nl-NL", "en-US"}, {"de_AT", "de-DE"}, {"", "en-US"}};
  for (const auto& [in, out] : tags) EXPECT_EQ(captionLanguageFor(QString::fromLatin1(in)), out) << in;
  EXPECT_EQ(captionLanguageShortLabel("en-GB"), QString::fromUtf8("EN\u00b7UK"));
  EXPECT_EQ(captionLanguageShortLabel("pt-BR"), "PT");
  EXPECT_EQ(captionLanguageName("fr-FR"), QString::fromUtf8("Fran\u00e7ais"));
  EXPECT_EQ(captionLanguageName("xx-YY"), "xx-YY");
  EXPECT_EQ(supportedCaptionLanguages().size(), 11);

  const auto phase = [](auto change) {
    CaptionsState s;
    change(s);
    return captionPhaseOf(s);
  };
  EXPECT_EQ(phase([](CaptionsState&) {}), CaptionPhase::off);
  EXPECT_EQ(phase([](CaptionsState& s) { s.restarting = true; }), CaptionPhase::starting);
  EXPECT_EQ(phase([](CaptionsState& s) { s.problem = CaptionProblem::ended; }), CaptionPhase::unavailable);
  EXPECT_EQ(phase([](CaptionsState& s) { s.on = s.starting = true; }), CaptionPhase::starting);
  EXPECT_EQ(phase([](CaptionsState& s) { s.on = s.reconnecting = s.starting = true; }), CaptionPhase::reconnecting);
  EXPECT_EQ(phase([](CaptionsState& s) {
              s.on = s.reconnecting = true;
              s.source = CaptionSource::device;
            }),
            CaptionPhase::listening);
  EXPECT_EQ(phase([](CaptionsState& s) { s.on = s.paused = true; }), CaptionPhase::paused);

  EXPECT_EQ(appendToCallNote(std::nullopt, " B "), "B");
  EXPECT_EQ(appendToCallNote(QString("  A \n"), "B"), "A\n\nB");
  const QString cut = appendToCallNote(std::nullopt, QString(1999, u'x') + QStringLiteral("  y"));
  EXPECT_EQ(cut.size(), 1999);
  EXPECT_EQ(captionTranscriptText({line(you, 0, "hi", true), line(them, 1, "yo", false)}, "Them", "You"),
            "You: hi\nThem: yo");
}

TEST(CaptionLines, EventsOptionsAndPreferencesAreReadStrictly) {
  // Channel 0 carries the party that placed the call.
  const QJsonObject first = parse(R"({"seq":3,"channel":0,"text":"Hallo","is_final":true,"language":"de-DE"})");
  EXPECT_EQ(captionLineOfEvent(first, true)->speaker, CaptionSpeaker::you);
  EXPECT_EQ(captionLineOfEvent(first, false)->speaker, CaptionSpeaker::them);
  EXPECT_EQ(captionLineOfEvent(parse(R"({"seq":3,"channel":1,"text":"x"})"), false)->speaker, CaptionSpeaker::you);
  EXPECT_EQ(captionLineOfEvent(first, true)->language, "de-DE");
  for (const char* bad : {R"({"seq":"3","channel":0,"text":"x"})", R"({"seq":3,"text":"x"})",
                          R"({"seq":3,"channel":0,"text":5})", R"({"seq":1.5,"channel":0,"text":"x"})"})
    EXPECT_FALSE(captionLineOfEvent(parse(bad), true)) << bad;

  const CaptionsOptions o = CaptionsOptions::fromJson(parse(
      R"({"on_device":false,"on_device_ai":false,"save_transcript":true,"server":true,"server_ai":false,"language":null,"my_language":"en-GB","private_mode":null})"));
  EXPECT_TRUE(o.server && o.saveTranscript && !o.privateMode);
  EXPECT_EQ(o.myLanguage, "en-GB");
  EXPECT_TRUE(captionsAvailable(o));
  EXPECT_FALSE(captionsAvailable(CaptionsOptions{}));  // the defaults: no server, no recogniser here
  EXPECT_THROW(CaptionsOptions::fromJson(parse(R"({"on_device":true,"server":true})")), core::DecodeError);

  EXPECT_EQ(decodeCaptionPrefs(QString(R"({"language":"fr-FR","text_size":7})")), (CaptionPrefs{"fr-FR", 2}));
  EXPECT_EQ(decodeCaptionPrefs(QString(R"({"language":"","text_size":1.5})")), CaptionPrefs{});
  EXPECT_EQ(decodeCaptionPrefs(QString("not json")), CaptionPrefs{});
  EXPECT_EQ(decodeCaptionPrefs(encodeCaptionPrefs({"ja-JP", 1})), (CaptionPrefs{"ja-JP", 1}));
  EXPECT_FALSE(encodeCaptionPrefs({std::nullopt, 0}).contains("language"));
}

TEST(CaptionLines, ShownNewestFirstInSpeakerGroupsFadingWithDistance) {
  QList<CaptionLine> lines;
  for (int i = 0; i < 8; ++i) lines << line(i < 6 ? them : you, i, "t", i != 6);
  const QList<CaptionRow> rows = captionRows(lines, "You", "Them", captionBaseSize(1));
  ASSERT_EQ(rows.size(), 8);
  EXPECT_EQ(rows[0].key, "caption-you-7");
  EXPECT_EQ(rows[0].speakerLabel, "You");
  EXPECT_EQ(rows[0].weight, 500);
  EXPECT_DOUBLE_EQ(rows[0].size, 22 * 1.18);
  EXPECT_TRUE(rows[0].live);
  EXPECT_TRUE(rows[1].italic && rows[1].secondary);  // seq 6 is partial
  EXPECT_EQ(rows[1].speakerLabel, "");
  EXPECT_DOUBLE_EQ(rows[1].opacity, 0.92);
  EXPECT_EQ(rows[2].speakerLabel, "Them");
  EXPECT_EQ(rows[2].groupKey, "caption-group-1");
  EXPECT_DOUBLE_EQ(rows[6].opacity, 0.5 * 0.8);  // the seventh from the newest
  EXPECT_DOUBLE_EQ(captionBaseSize(0), 17);
  EXPECT_DOUBLE_EQ(captionBaseSize(2), 28);
}

// A run whose server cannot be reached retries after 0.5, 1, 2, 4, 8 and 15 s, then stops with
// "failed"; resuming from a pause while a retry waits tries at once.
TEST(LiveCaptionsRecovery, RetriesWithGrowingWaitsThenStops) {
  platform::FakeClock clock;
  CaptionsDeps deps;
  deps.timers = &clock;
  deps.api = [] { return std::shared_ptr<core::ApiClient>(); };
  LiveCaptions captions(QStringLiteral("sip-1"), CallDirection::outgoing, deps);
  CaptionsOptions options;
  options.server = true;
  test::runTask(captions.begin(QStringLiteral("en-US"), options, false));
  EXPECT_TRUE(captions.state().on);
  EXPECT_TRUE(captions.state().reconnecting);
  EXPECT_EQ(captions.state().source, CaptionSource::server);
  EXPECT_EQ(captions.retryIndex(), 1);
  const int waits[] = {500, 1000, 2000, 4000, 8000};
  for (int i = 0; i < 5; ++i) {
    clock.advance(Millis(waits[i] - 1));
    test::spin();
    EXPECT_EQ(captions.retryIndex(), i + 1) << i;
    clock.advance(Millis(1));
    test::spin();
    EXPECT_EQ(captions.retryIndex(), i + 2) << i;
  }
  EXPECT_TRUE(captions.state().on);
  clock.advance(Millis(15000));
  test::spin();
  EXPECT_FALSE(captions.state().on);
  EXPECT_EQ(captions.state().problem, CaptionProblem::failed);
  EXPECT_FALSE(captions.retryPending());
  captions.clearProblem();
  EXPECT_EQ(captions.state().problem, std::nullopt);

  // Held, then resumed while a retry waits: the retry runs at once from the first wait.
  captions.setPaused(true, false);
  test::runTask(captions.begin(QStringLiteral("en-US"), options, false));
  EXPECT_TRUE(captions.state().paused);
  clock.advance(Millis(500));
  test::spin();
  EXPECT_EQ(captions.retryIndex(), 2);
  captions.setPaused(false, false);
  test::spin();
  EXPECT_EQ(captions.retryIndex(), 1);
  // Without server captions nothing starts: "language" while a recogniser is claimed, else
  // "unavailable".
  test::runTask(captions.stop());
  CaptionsOptions none;
  none.onDevice = false;
  test::runTask(captions.begin(QStringLiteral("en-US"), none, false));
  EXPECT_EQ(captions.state().problem, CaptionProblem::unavailable);
  captions.dispose();
  captions.onStreamItem(core::StreamDisconnected{});
  EXPECT_FALSE(captions.state().reconnecting);
}

}  // namespace
