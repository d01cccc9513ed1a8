// The assistant's small shared rules: the offered modes, the time left in a pause, the state
// line, the voices' records and which previews may reach the player.
#include "app/ai/public/assistant_records.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::ai;

namespace {

// Checks the shared rules without a server: each test builds a state or JSON in memory and
// compares text keys, not translated words. The helper fixes the state's own time at 09:00 UTC, so
// a pause is measured from that moment and not from the clock of the computer running the test.
AssistantState stateWith(QStringList allowed, bool enabled = true) {
  AssistantState s;
  s.settings.effective.allowedModes = std::move(allowed);
  s.settings.effective.personalAssistant = true;
  s.settings.enabled = enabled;
  s.at = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
  return s;
}

}  // namespace

// Four modes are offered even when the policy allows only screen, so this function does not narrow
// the list to the allowed ones; the policy only decides whether auto is added at the end.
TEST(AssistantRecords, AutoIsOfferedOnlyWhenAllowed) {
  EXPECT_EQ(offeredAssistantModes(std::nullopt).size(), 4);
  EXPECT_EQ(offeredAssistantModes(stateWith({"screen"})).size(), 4);
  const QList<AssistantMode> five = offeredAssistantModes(stateWith({"screen", "auto"}));
  ASSERT_EQ(five.size(), 5);
  EXPECT_EQ(five.last(), AssistantMode::auto_);
}

TEST(AssistantRecords, ThePauseTellsMinutesBelowAnHourElseTheEnd) {
  const QDateTime now(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
  struct Case {
    int seconds;
    const char* key;
    int minutes;
  };
  // These are the edges of the rule. 30 seconds is half a minute but shows 1, never 0; 3599
  // seconds is rounded down to 59, not up to 60; exactly 3600 switches to the end time, and -1
  // marks that row as having no minutes to compare.
  const Case cases[] = {{30, "app.assistant.paused_minutes", 1},
                        {59 * 60 + 59, "app.assistant.paused_minutes", 59},
                        {3600, "app.assistant.paused_until", -1}};
  for (const Case& c : cases) {
    const TextRef t = pausedLeftText(now.addSecs(c.seconds), now);
    EXPECT_EQ(t.key, QString::fromLatin1(c.key)) << c.seconds;
    if (c.minutes > 0)
      EXPECT_EQ(t.args.value("minutes").toInt(), c.minutes) << c.seconds;
    else
      EXPECT_FALSE(t.args.value("time").toString().isEmpty());
  }
}

// Each state is a copy of `on` with one thing changed. That shows the change outranks being on,
// but not how a lock, a pause and a spent budget rank against each other.
TEST(AssistantRecords, TheStateLineFollowsLockBudgetPauseAndMode) {
  AssistantState on = stateWith({"screen"});
  on.settings.mode = QStringLiteral("party");  // unknown: screen
  EXPECT_EQ(assistantStateText(on).key, "app.assistant.state_on");
  EXPECT_EQ(assistantStateText(on).subKey, "app.assistant.mode_screen");
  AssistantState locked = on;
  locked.settings.effective.lockedByAdmin = true;
  EXPECT_EQ(assistantStateText(locked).key, "app.assistant.locked");
  AssistantState paused = on;
  // 600 seconds after the state's own time is ten minutes, below the hour, so the second line uses
  // the minutes text.
  paused.settings.pausedUntil = on.at.addSecs(600);
  EXPECT_EQ(assistantStateText(paused).key, "app.assistant.state_paused");
  EXPECT_EQ(assistantStateText(paused).subKey, "app.assistant.paused_minutes");
  AssistantState spent = on;
  // The status is optional and must be filled before its budget can be set.
  spent.status = AssistantStatus{};
  spent.status->budget = QStringLiteral("reached");
  EXPECT_EQ(assistantStateText(spent).key, "app.assistant.state_over_budget");
  EXPECT_EQ(assistantStateText(stateWith({"screen"}, false)).key, "app.assistant.state_off");
}

TEST(AssistantRecords, VoicesAndPreviewsReadTheirKeys) {
  const QJsonObject voices = QJsonDocument::fromJson(R"({"available": true, "default_voice": null, "language": "en",
      "voices": [{"id": "aria", "language": "en", "name": "Aria", "provider_id": "p"}]})")
                                 .object();
  const AssistantVoices read = AssistantVoices::fromJson(voices);
  EXPECT_EQ(read.voices.size(), 1);
  EXPECT_FALSE(read.defaultVoice.has_value());
  // Writing and reading again must give an equal record, including the default voice that was
  // null.
  EXPECT_EQ(AssistantVoices::fromJson(read.toJson()), read);
  QJsonObject noName = voices;
  // The entry has all its keys but the name, so the error can only come from that one.
  noName.insert("voices", QJsonArray{QJsonObject{{"id", "a"}, {"language", "en"}, {"provider_id", "p"}}});
  EXPECT_THROW(AssistantVoices::fromJson(noName), tarn::core::DecodeError);
  const QJsonObject preview{{"audio_base64", "UklGRg=="}, {"content_type", "audio/wav"}, {"text", "Hi"}};
  EXPECT_THROW(VoicePreview::fromJson(preview), tarn::core::DecodeError);  // no provider
  const QJsonObject body =
      VoicePreviewRequest{QStringLiteral("en"), std::nullopt, std::nullopt, QStringLiteral("aria")}.toJson();
  // Unset fields are still written, as null, so all four keys are present. QJsonObject returns its
  // keys sorted, which is why the expected list is alphabetical.
  EXPECT_EQ(body.keys(), (QStringList{"language", "provider_id", "text", "voice"}));
  EXPECT_TRUE(body.value("provider_id").isNull());
}

TEST(AssistantRecords, OnlyBoundedWavMpegAndOpusPreviewsPlay) {
  struct Case {
    const char* type;
    qsizetype size;
    const char* extension;  // "" when refused
  };
  // The type is matched without regard to case, and Ogg passes only when it names the opus codec.
  // Size counts too: zero bytes and one byte over the limit are both refused for a type that is
  // otherwise accepted.
  const Case cases[] = {{"audio/wav", 100, "wav"},
                        {"audio/x-wav", 100, "wav"},
                        {"audio/mpeg", 100, "mp3"},
                        {"audio/ogg; codecs=opus", 100, "opus"},
                        {"audio/ogg", 100, ""},  // Vorbis or anything else
                        {"AUDIO/WAV", 100, "wav"},
                        {"text/html", 100, ""},
                        {"video/mp4", 100, ""},
                        {"audio/wav", 0, ""},
                        {"audio/wav", kMaxPreviewBytes + 1, ""}};
  // A refusal is an empty optional; turning it into an empty string lets it compare equal to the
  // row's "".
  for (const Case& c : cases)
    EXPECT_EQ(previewAudioExtension(QString::fromLatin1(c.type), c.size).value_or(QString()),
              QString::fromLatin1(c.extension))
        << c.type << " " << c.size;
}
