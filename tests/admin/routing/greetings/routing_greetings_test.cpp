// Greetings: the locale a greeting is filed under (deprecated language codes in ICU's canonical
// form), the level of a sample, the length text; the recorder sheet's take from a live source:
// 200 ms is too short, 300 ms is kept, a take stops by itself at its limit, -30 dBFS reads 0.5,
// a microphone that is missing or does not open is refused; from a private PulseAudio null
// source playing a tone: a 16 kHz mono WAV whose samples hold the tone. Against the stand-in
// server: the list, the raw audio, a new greeting and a replaced one with If-Match, refusals; an
// upload against each of the server's faults keeps the take; a greeting played into the null
// sink is heard on its monitor, and a take recorded after playback holds its tone.
#include "app/admin/routing/greetings/routing_greetings.h"
#include "app/admin/routing/greetings/routing_greetings_state.h"

#include "app/core/http/api_failure.h"
#include "tests/admin/routing/routing_faults.h"
#include "tests/admin/routing/routing_screens.h"
#include "tests/chat/room/pulse_null_sink.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <cmath>

using namespace tarn;
using namespace tarn::admin;
using tarn::test::runTask;
using tarn::test::waitUntil;

TEST(Greetings, LocaleForTheDisplayLocale) {
  const std::pair<const char*, const char*> cases[] = {
      {"en-US", "en"},           {"fr-CA", "fr"},           {"ko-KR", "en"},
      {"zh-Hant-TW", "zh-Hans"}, {"zh-Hans-CN", "zh-Hans"}, {"es-ES", "es-MX"},
      {"pt-PT", "pt-BR"},        {"pt-BR", "pt-BR"},        {"de", "de"},
      {"iw-IL", "en"},           {"ja-JP", "ja"},
  };
  for (const auto& [tag, locale] : cases)
    EXPECT_EQ(greetingLocaleFor(QLatin1String(tag)), QLatin1String(locale)) << tag;
  const std::pair<const char*, const char*> deprecated[] = {{"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"fr", "fr"}};
  for (const auto& [code, canonical] : deprecated)
    EXPECT_EQ(canonicalLanguage(QLatin1String(code)), QLatin1String(canonical)) << code;
}

TEST(Greetings, LevelsAndLengths) {
  EXPECT_DOUBLE_EQ(greetingLevelOf(-30), 0.5);
  EXPECT_DOUBLE_EQ(greetingLevelOf(-75), 0);
  EXPECT_DOUBLE_EQ(greetingLevelOf(3), 1);
  EXPECT_EQ(minutesAndSeconds(7000), "0:07");
  EXPECT_EQ(minutesAndSeconds(65999), "1:05");
}

// --- the recorder sheet

namespace {

// Sign changes of the 16 kHz samples from `from` on, over `count` samples.
int crossingsIn(const QByteArray& wav, int from, int count) {
  const auto* samples = reinterpret_cast<const qint16*>(wav.constData() + 44);
  const int total = int((wav.size() - 44) / 2);
  int crossings = 0;
  for (int i = std::max(1, from); i < std::min(total, from + count); ++i)
    crossings += (samples[i - 1] < 0) != (samples[i] < 0) ? 1 : 0;
  return crossings;
}

// A take from `sheet` (already open) once `loud` levels above 0.3 were heard.
std::optional<QByteArray> recordLoud(GreetingRecorderState& sheet, int loud) {
  int levels = 0;
  QMetaObject::Connection c =
      QObject::connect(&sheet, &GreetingRecorderState::changed, [&] { levels += sheet.level() > 0.3 ? 1 : 0; });
  sheet.start();
  const bool heard = sheet.recording() && waitUntil([&] { return levels >= loud; }, std::chrono::seconds(20));
  QObject::disconnect(c);
  for (int i = 0; i < loud; ++i) sheet.tick();
  sheet.stop();
  if (!waitUntil([&] { return !sheet.recording(); }) || !heard) return std::nullopt;
  return sheet.take();
}

// A sine at -30 dBFS peak, live so that it runs at the clock's pace.
const char* kTestTone = "audiotestsrc is-live=true wave=sine freq=440 volume=0.031623";

class RecorderSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    GreetingRecorderState::setSourceForTests(QLatin1String(kTestTone));
    sheet.setContainer(&container);
    sheet.setTickIntervalMs(3'600'000);  // the test ticks
    sheet.open({}, {}, 0);
  }
  void TearDown() override { GreetingRecorderState::setSourceForTests(QStringLiteral("pulsesrc")); }
  // Waits until the source has delivered `ms` of samples (a level every 100 ms).
  bool heard(int ms) {
    int levels = 0;
    QMetaObject::Connection c = QObject::connect(&sheet, &GreetingRecorderState::changed, [&] {
      if (sheet.level() > 0) ++levels;
    });
    const bool ok = waitUntil([&] { return levels * 100 >= ms; });
    QObject::disconnect(c);
    return ok;
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) sheet.tick();
  }
  platform::ProviderContainer container;
  GreetingRecorderState sheet;
};

}  // namespace

TEST_F(RecorderSheet, TicksDecideWhatIsTooShort) {
  struct Case {
    int ticks;
    bool kept;
  };
  for (const Case c : {Case{2, false}, Case{3, true}}) {
    sheet.start();
    ASSERT_TRUE(sheet.recording()) << sheet.messageKey().toStdString();
    ASSERT_TRUE(heard(500));
    EXPECT_NEAR(sheet.level(), 0.5, 0.03);
    ticks(c.ticks);
    sheet.stop();
    ASSERT_TRUE(waitUntil([&] { return !sheet.recording(); }));
    EXPECT_EQ(sheet.hasTake(), c.kept) << c.ticks;
    EXPECT_EQ(sheet.messageKey(), c.kept ? "" : "app.admin.ivr_too_short");
    EXPECT_EQ(sheet.level(), 0);
  }
}

TEST_F(RecorderSheet, ATakeStopsByItselfAtItsLimit) {
  sheet.start();
  ASSERT_TRUE(sheet.recording());
  ASSERT_TRUE(heard(400));
  ticks(599);
  EXPECT_TRUE(sheet.recording());
  EXPECT_EQ(sheet.elapsedText(), "0:59");
  ticks(1);
  ASSERT_TRUE(waitUntil([&] { return !sheet.recording(); }));
  EXPECT_TRUE(sheet.hasTake());
  EXPECT_EQ(sheet.elapsedText(), "1:00");
}

TEST_F(RecorderSheet, AMicrophoneThatIsMissingOrDoesNotOpenIsRefused) {
  for (const char* source : {"tarnnosuchsource", "pulsesrc server=unix:/nonexistent/tarn device=none"}) {
    GreetingRecorderState::setSourceForTests(QLatin1String(source));
    sheet.start();
    ASSERT_TRUE(waitUntil([&] { return !sheet.recording() && !sheet.messageKey().isEmpty(); })) << source;
    EXPECT_EQ(sheet.messageKey(), "app.admin.ivr_mic_denied") << source;
    EXPECT_FALSE(sheet.hasTake());
  }
}

TEST(GreetingRecording, ANullSourceToneBecomesSixteenKilohertzMonoWav) {
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  ASSERT_TRUE(pulse.playTone());
  GreetingRecorderState::setSourceForTests(QStringLiteral("pulsesrc device=null.monitor"));
  platform::ProviderContainer container;
  GreetingRecorderState sheet;
  sheet.setContainer(&container);
  sheet.open({}, {}, 0);
  // From the first level on the source delivers (a level every 100 ms); a second and more of it.
  const std::optional<QByteArray> take = recordLoud(sheet, 24);
  GreetingRecorderState::setSourceForTests(QStringLiteral("pulsesrc"));
  ASSERT_TRUE(take) << sheet.messageKey().toStdString();
  const QByteArray wav = *take;
  ASSERT_GT(wav.size(), 44 + 16000);
  EXPECT_TRUE(wav.startsWith("RIFF"));
  EXPECT_EQ(wav.mid(8, 4), "WAVE");
  EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1);  // mono
  EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 16000u);
  EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16);
  // The last second holds the 440 Hz tone: about 880 sign changes.
  EXPECT_NEAR(crossingsIn(wav, int((wav.size() - 44) / 2) - 16000, 16000), 880, 40);
}

// --- against the stand-in server

namespace {

class GreetingsServer : public tarn::test::SignedInServerTest {
 protected:
  void grant(std::initializer_list<const char*> keys) {
    QJsonArray permissions;
    for (const char* k : keys) permissions.append(QJsonObject{{"key", k}, {"reach", "company"}});
    server.setState({{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
  }
  std::shared_ptr<core::ApiClient> api() { return container.read(core::apiClientProvider); }
  static core::ApiError failureOf(std::function<void()> call) {
    try {
      call();
    } catch (const core::ApiError& e) {
      return e;
    }
    ADD_FAILURE() << "no failure";
    return {};
  }
  static QByteArray wav(int ms) {
    QByteArray pcm(ms * 32, '\0');
    QByteArray out("RIFF");
    auto u32 = [&](quint32 v) {
      char b[4];
      qToLittleEndian(v, b);
      out.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
      char b[2];
      qToLittleEndian(v, b);
      out.append(b, 2);
    };
    u32(36 + pcm.size());
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(16000);
    u32(32000);
    u16(2);
    u16(16);
    out.append("data");
    u32(pcm.size());
    return out + pcm;
  }
};

}  // namespace

TEST_F(GreetingsServer, ListsPlaysCreatesAndReplaces) {
  grant({"call_flows:read", "call_flows:write"});
  const QList<GreetingRow> rows = runTask(fetchGreetings(api()));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[1].durationMs, 65000);
  const QByteArray audio = runTask(greetingAudio(api(), rows[0].id));
  EXPECT_TRUE(audio.startsWith("RIFF"));  // raw bytes, not JSON

  server.clearRequests();
  const GreetingRow made =
      runTask(createGreeting(api(), QStringLiteral("After hours"), QStringLiteral("de"), wav(800)));
  EXPECT_EQ(made.name, "After hours");
  EXPECT_EQ(made.durationMs, 800);
  const QJsonObject post = server.requests().last().toObject();
  EXPECT_EQ(post["query"].toString(), "name=After%20hours&locale=de");
  EXPECT_EQ(post["headers"]["content-type"].toString(), "audio/wav");

  runTask(replaceGreetingAudio(api(), made, wav(1200)));
  EXPECT_EQ(server.requests().last()["headers"]["if-match"].toString(), "\"v1\"");
  EXPECT_EQ(failureOf([&] { runTask(replaceGreetingAudio(api(), made, wav(900))); }).status, 412);  // stale
  GreetingRow fresh = made;
  fresh.version = 2;
  EXPECT_EQ(failureOf([&] { runTask(replaceGreetingAudio(api(), fresh, "not a wav")); }).status, 422);
}

TEST_F(GreetingsServer, WithoutTheRightNothingIsWritten) {
  grant({"call_flows:read"});
  EXPECT_EQ(
      failureOf([&] { runTask(createGreeting(api(), QStringLiteral("x"), QStringLiteral("en"), wav(500))); }).status,
      403);
}

TEST_F(GreetingsServer, ARefusedUploadKeepsTheTakeAndStoresNothing) {
  grant({"call_flows:read", "call_flows:write"});
  GreetingRecorderState::setSourceForTests(QLatin1String(kTestTone));
  GreetingRecorderState sheet;
  sheet.setContainer(&container);
  sheet.setTickIntervalMs(3'600'000);  // the test ticks
  sheet.open({}, {}, 0);
  const std::optional<QByteArray> take = recordLoud(sheet, 5);
  GreetingRecorderState::setSourceForTests(QStringLiteral("pulsesrc"));
  ASSERT_TRUE(take) << sheet.messageKey().toStdString();
  sheet.setName(QStringLiteral("Night notice"));
  bool closed = false;
  QStringList toasts;
  QObject::connect(&sheet, &GreetingRecorderState::closed, [&] { closed = true; });
  QObject::connect(&sheet, &RoutingPageState::toast,
                   [&](const QString& key, const QVariantMap&) { toasts.append(key); });
  for (const tarn::test::RoutingFault& f : tarn::test::routingFaults()) {
    tarn::test::withFault(server, f, "POST", "/api/v1/prompts", [&] {
      sheet.save();
      ASSERT_TRUE(sheet.saving()) << f.name;
      sheet.save();  // a second press while saving sends nothing
      ASSERT_TRUE(waitUntil([&] { return !sheet.saving(); }, tarn::test::kRoutingFaultWait)) << f.name;
    });
    EXPECT_FALSE(closed) << f.name;
    EXPECT_TRUE(toasts.isEmpty()) << f.name;  // the failure shows in the sheet, nothing reads as saved
    EXPECT_FALSE(sheet.messageKey().isEmpty()) << f.name;
    ASSERT_TRUE(sheet.hasTake()) << f.name;
    EXPECT_EQ(*sheet.take(), *take) << f.name;
    EXPECT_EQ(sheet.name(), "Night notice") << f.name;
  }
  EXPECT_EQ(runTask(fetchGreetings(api())).size(), 2);  // a second press would have stored one
}

TEST_F(GreetingsServer, PlaybackIsHeardOnTheSinkAndATakeAfterItHoldsItsTone) {
  grant({"call_flows:read", "call_flows:write"});
  tarn::test::PulseNullSink pulse;
  ASSERT_TRUE(pulse.ready());
  tarn::test::RoutingScreens screens(services, server);
  GreetingsState list;
  list.setContainer(&screens.container());
  list.start();
  ASSERT_TRUE(waitUntil([&] { return list.phase() == u"list"; }));
  GreetingRecorderState::setSourceForTests(QStringLiteral("pulsesrc device=null.monitor"));
  GreetingRecorderState sheet;
  sheet.setContainer(&container);
  sheet.setTickIntervalMs(3'600'000);

  // A greeting played and stopped, then a take of the tone: the take is whole.
  list.togglePlayback(QStringLiteral("pr-welcome"));
  ASSERT_TRUE(waitUntil([&] { return list.playingId() == u"pr-welcome"; }));
  list.togglePlayback(QStringLiteral("pr-welcome"));
  EXPECT_TRUE(list.playingId().isEmpty());
  ASSERT_TRUE(pulse.playTone());
  sheet.open({}, {}, 0);
  const std::optional<QByteArray> afterPlayback = recordLoud(sheet, 12);
  pulse.stopTone();
  ASSERT_TRUE(afterPlayback) << sheet.messageKey().toStdString();
  const int samples = int((afterPlayback->size() - 44) / 2);
  ASSERT_GT(samples, 16000);
  EXPECT_NEAR(crossingsIn(*afterPlayback, samples - 16000, 16000), 880, 40);

  // What playback sends to the sink: the greeting's 523 Hz tone, heard on the monitor.
  sheet.open({}, {}, 0);
  int levels = 0;
  QObject::connect(&sheet, &GreetingRecorderState::changed, [&] { levels += sheet.level() > 0.3 ? 1 : 0; });
  sheet.start();
  ASSERT_TRUE(sheet.recording()) << sheet.messageKey().toStdString();
  list.togglePlayback(QStringLiteral("pr-welcome"));
  ASSERT_TRUE(waitUntil([&] { return levels >= 8; }, std::chrono::seconds(20)));
  for (int i = 0; i < 20; ++i) sheet.tick();
  sheet.stop();
  ASSERT_TRUE(waitUntil([&] { return !sheet.recording(); }));
  list.stopPlayback();
  GreetingRecorderState::setSourceForTests(QStringLiteral("pulsesrc"));
  ASSERT_TRUE(sheet.hasTake()) << sheet.messageKey().toStdString();
  const QByteArray heard = *sheet.take();
  const auto* pcm = reinterpret_cast<const qint16*>(heard.constData() + 44);
  int onset = 0;
  while (onset < (heard.size() - 44) / 2 && std::abs(pcm[onset]) < 2000) ++onset;
  EXPECT_NEAR(crossingsIn(heard, onset + 800, 8000), 523, 30);  // half a second of it
}
