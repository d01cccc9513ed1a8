/*
 * Checks the audio side of a call: the stored device and processing settings, the choice among the
 * devices present, the output routes and the microphone level. Settings travel as JSON text from
 * AudioSettings through AudioSettingsStore into the SecureStore, and the tests look into the
 * MemoryKeyStore underneath to see what was really kept. Device lists and routings are mostly
 * checked as plain functions from input to result. Only the meter test runs a media pipeline, with
 * a test tone in place of a microphone.
 */
#include "app/call/media/audio_settings.h"
#include "app/call/media/microphone_meter.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/async/fake_clock.h"

#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <functional>

#include <QtCore/QHash>
#include <QtCore/QJsonDocument>

using namespace tarn::call;
using tarn::core::MemoryKeyStore;
using tarn::core::SecureStore;
using tarn::core::VaultAttributes;
using tarn::platform::media::MediaDeviceInfo;
using tarn::test::runTask;

namespace {

// The settings as the secure store's one vault item holds them.
std::optional<QString> storedText(const MemoryKeyStore& keys) {
  // The settings are JSON text inside another JSON text: the vault item is an object, and its
  // velk.audio_settings value is a string that has to be parsed once more. Anything but a string
  // there counts as nothing stored.
  const auto item = keys.item(VaultAttributes::primary(), QStringLiteral("velk.vault.v1"));
  if (!item) return std::nullopt;
  const QJsonValue v = QJsonDocument::fromJson(item->toUtf8()).object().value(QStringLiteral("velk.audio_settings"));
  return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

}  // namespace

TEST(AudioSettings, UnreadableTextGivesDefaults) {
  const std::optional<QString> inputs[] = {std::nullopt, QString(), QStringLiteral("[1,2]"), QStringLiteral("{nope"),
                                           QStringLiteral("\"text\"")};
  // No text, empty text, broken JSON and valid JSON that is not an object all end in the defaults;
  // none of them throws.
  for (const auto& in : inputs)
    EXPECT_EQ(AudioSettings::fromJson(in), AudioSettings{}) << in.value_or("none").toStdString();
}

// A value of the wrong type costs only its own key. The label 7 becomes empty while the id beside
// it is kept. In processing, false is taken over, "no" is not a boolean and leaves the default
// true, and the absent third switch is true as well.
TEST(AudioSettings, LenientKeysAndProcessing) {
  const AudioSettings s = AudioSettings::fromJson(QStringLiteral(
      R"({"inputId":"mic-2","inputLabel":7,"processing":{"echoCancellation":false,"noiseSuppression":"no"}})"));
  EXPECT_EQ(s.inputId, QStringLiteral("mic-2"));
  EXPECT_EQ(s.inputLabel, QString());
  EXPECT_EQ(s.processing, (AudioProcessing{false, true, true}));
  // A processing value that is not an object leaves all three switches at their defaults.
  EXPECT_EQ(AudioSettings::fromJson(QStringLiteral(R"({"processing":[false]})")).processing, AudioProcessing{});
}

TEST(AudioSettings, WritesAllSevenKeysAndReadsThemBack) {
  AudioSettings s;
  s = s.copyWith({.inputId = QStringLiteral("a"),
                  .inputLabel = {},
                  .outputId = {},
                  .outputLabel = QStringLiteral("Desk speaker"),
                  .cameraId = QStringLiteral("/dev/video0"),
                  .cameraLabel = {}});
  s.processing.autoGainControl = false;
  const QJsonObject o = s.toJson();
  // Six keys for the id and label of the input, output and camera, and one for processing. They
  // are written even for devices that were never chosen.
  EXPECT_EQ(o.keys().size(), 7);
  EXPECT_EQ(o.value(QStringLiteral("processing")).toObject().keys().size(), 3);
  tarn::platform::FakeClock clock;
  auto keys = std::make_shared<MemoryKeyStore>();
  SecureStore store(keys, clock);
  AudioSettingsStore st(store);
  runTask(st.save(s));
  // Looks into the key store itself, because a load through the same SecureStore could be answered
  // from its memory.
  ASSERT_TRUE(storedText(*keys));
  EXPECT_EQ(AudioSettings::fromJson(storedText(*keys)), s);
  EXPECT_EQ(runTask(st.load()), s);
  // A later run reads them from the key store.
  SecureStore again(keys, clock);
  // A new SecureStore over the same keys has nothing in memory yet, so it stands for the next run
  // of the app.
  EXPECT_EQ(runTask(AudioSettingsStore(again).load()), s);
}

TEST(AudioSettings, AFailedStoreReadKeepsDefaultsAndLeavesTheStoredValues) {
  AudioSettings mine;
  mine.inputId = QStringLiteral("usb-mic");
  mine.inputLabel = QStringLiteral("USB Mic");
  tarn::platform::FakeClock clock;
  auto keys = std::make_shared<MemoryKeyStore>();
  {
    // This store is gone at the end of the block, so the stores below have to read the key store
    // themselves.
    SecureStore first(keys, clock);
    runTask(AudioSettingsStore(first).save(mine));
  }
  // The item and the number of writes are noted after the first save and before the faults are
  // set, as the state that must not change.
  const auto item = keys->item(VaultAttributes::primary(), QStringLiteral("velk.vault.v1"));
  const int writes = keys->writes();
  // Reading fails under both sets of attributes, so neither of them can supply the settings.
  keys->setReadFault(VaultAttributes::primary(), MemoryKeyStore::Fault::fail);
  keys->setReadFault(VaultAttributes::fallback(), MemoryKeyStore::Fault::fail);

  SecureStore locked(keys, clock);
  AudioSettingsStore st(locked);
  // The failed read shows as defaults and not as an exception, so the caller gets usable settings.
  EXPECT_EQ(runTask(st.load()), AudioSettings{});
  // A choice made now lives for this run only; what is stored stays as it was.
  AudioSettings other;
  other.outputId = QStringLiteral("hdmi");
  // The save must not reach the key store: after a failed read the store does not know what else
  // the item holds, and writing would replace mine with other.
  runTask(st.save(other));
  EXPECT_EQ(runTask(st.load()), other);
  // The count would also show a rewrite with the same content, which comparing the item alone
  // would miss.
  EXPECT_EQ(keys->writes(), writes);
  EXPECT_EQ(keys->item(VaultAttributes::primary(), QStringLiteral("velk.vault.v1")), item);

  // Only the primary read works again, and that is enough, since the item lies under those
  // attributes. The new store finds mine, and the choice made while reading failed is gone.
  keys->setReadFault(VaultAttributes::primary(), MemoryKeyStore::Fault::none);
  SecureStore unlocked(keys, clock);
  EXPECT_EQ(runTask(AudioSettingsStore(unlocked).load()), mine);
}

TEST(AudioDevices, ListingDropsRepeatsAndKeepsOrder) {
  // A repeat is the same id within the same kind, so m1 appears once as an input, with its first
  // label, and once more as an output. That output has no label and shows its id instead. The
  // entry without an id and the one of an unknown kind are dropped.
  const QList<MediaDeviceInfo> devices{
      {QStringLiteral("m1"), QStringLiteral("audioinput"), QStringLiteral("Headset")},
      {QStringLiteral("m1"), QStringLiteral("audioinput"), QStringLiteral("Headset again")},
      {QStringLiteral("m1"), QStringLiteral("audiooutput"), QString()},
      {QString(), QStringLiteral("audioinput"), QStringLiteral("no id")},
      {QStringLiteral("v1"), QStringLiteral("videoinput"), QStringLiteral("Cam")},
      {QStringLiteral("x"), QStringLiteral("other"), QStringLiteral("X")},
  };
  const MediaDeviceLists lists = sortMediaDevices(devices);
  EXPECT_EQ(lists.inputs, (QList<MediaDevice>{{QStringLiteral("m1"), QStringLiteral("Headset")}}));
  EXPECT_EQ(lists.outputs, (QList<MediaDevice>{{QStringLiteral("m1"), QStringLiteral("m1")}}));
  EXPECT_EQ(lists.cameras.size(), 1);
}

// The stored id is tried first, and the label only when no device has that id. An empty result
// stands for the system default.
TEST(AudioDevices, DeviceChoiceTable) {
  const QList<MediaDevice> now{{QStringLiteral("new-id"), QStringLiteral("USB Mic")},
                               {QStringLiteral("b"), QStringLiteral("Built-in")}};
  struct Case {
    const char* id;
    const char* label;
    const char* expect;
  } cases[] = {
      {"old-id", "USB Mic", "new-id"},  // the device came back under another id
      {"b", "whatever", "b"},
      {"", "USB Mic", ""},  // no stored id: the system default
      {"gone", "", ""},
      {"gone", "Unknown", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pickDevice(QString::fromUtf8(c.id), QString::fromUtf8(c.label), now), QString::fromUtf8(c.expect))
        << c.id;
}

// The level rises in a straight line from -60 dBFS (0) to 0 dBFS (1), as (dBFS + 60) / 60, and is
// held within these ends: -90 stays at 0 and 6 stays at 1. For -30 this is 30 / 60 = 0.5.
TEST(AudioDevices, MeterLevelFromDbfs) {
  EXPECT_EQ(levelFromDbfs(-60), 0.0);
  EXPECT_EQ(levelFromDbfs(-90), 0.0);
  EXPECT_EQ(levelFromDbfs(0), 1.0);
  EXPECT_EQ(levelFromDbfs(6), 1.0);
  EXPECT_DOUBLE_EQ(levelFromDbfs(-30), 0.5);
}

TEST(AudioRoutes, TheDesktopControllerHasNoRoutes) {
  BasicAudioRouteController c;
  EXPECT_TRUE(c.state().routes.isEmpty());
  try {
    c.selectRoute(AudioRoute::speaker);
    // In GoogleTest FAIL records the failure and returns from the test. It throws nothing by
    // default, so the handler below sees only what the controller threw.
    FAIL();
  } catch (const AudioRouteError& e) {
    EXPECT_STREQ(e.what(), "route speaker is not available");
  }
  try {
    c.selectOutput(QStringLiteral("hdmi-1"));
    FAIL();
  } catch (const AudioRouteError& e) {
    // The message names the output as it was asked for, also when the name is that of no known
    // route.
    EXPECT_STREQ(e.what(), "output hdmi-1 is not available");
  }
  // Comparing the text covers all fields of the state at once, and shows that the failed
  // selections above left nothing behind.
  EXPECT_EQ(c.state().toString(),
            QStringLiteral("AudioRoutingState([], active=null, devices=[], activeId=null, btMissing=false)"));
  EXPECT_EQ((AudioOutputDevice{QStringLiteral("d1"), AudioRoute::wired, QStringLiteral("Jack")}).toString(),
            QStringLiteral("AudioOutputDevice(d1, wired, Jack)"));
}

// The steps build on each other: each starts from the routing the one before left, and heardAfter
// is the total number of signals so far.
TEST(AudioRoutes, TheRoutingIsPublishedOnlyWhenItChanges) {
  BasicAudioRouteController c;
  QList<AudioRoutingState> heard;
  QObject::connect(&c, &BasicAudioRouteController::stateChanged,
                   [&heard](const AudioRoutingState& s) { heard.append(s); });
  // The routing must contain both routes, since selecting one that is not offered fails.
  AudioRoutingState two;
  two.routes = {AudioRoute::speaker, AudioRoute::wired};
  two.active = AudioRoute::wired;
  struct Step {
    const char* name;
    std::function<void()> act;
    qsizetype heardAfter;
  };
  // The first step publishes once. The next three lead to the routing already in place, so the
  // total stays 1. Choosing the speaker changes the active route and makes it 2; choosing it again
  // through its name comes to the same route and adds nothing.
  const QList<Step> steps = {
      {"new routing", [&] { c.setAudioRouting(two); }, 1},
      {"the same routing again", [&] { c.setAudioRouting(two); }, 1},
      {"a refresh with nothing new", [&] { c.refresh(); }, 1},
      {"selecting the active route", [&] { c.selectRoute(AudioRoute::wired); }, 1},
      {"selecting another route", [&] { c.selectRoute(AudioRoute::speaker); }, 2},
      {"selecting it again by name", [&] { c.selectOutput(QStringLiteral("speaker")); }, 2},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(heard.size(), s.heardAfter) << s.name;
  }
  EXPECT_EQ(heard.last().active, AudioRoute::speaker);
  // The state that can be asked for and the last one announced must agree, or listeners would show
  // an old route.
  EXPECT_EQ(c.state(), heard.last());
}

TEST(AudioRoutes, AnOutputIsNamedByItsRouteAndAnyOtherNameFails) {
  EXPECT_EQ(audioOutputRouteNamed(QStringLiteral("earpiece")), AudioRoute::earpiece);
  EXPECT_EQ(audioOutputRouteNamed(QStringLiteral("speaker")), AudioRoute::speaker);
  EXPECT_EQ(audioOutputRouteNamed(QStringLiteral("bluetooth")), AudioRoute::bluetooth);
  EXPECT_EQ(audioOutputRouteNamed(QStringLiteral("wired")), AudioRoute::wired);
  // Names must match exactly, including upper and lower case: "Speaker" fails although "speaker"
  // is a route. For the empty name the message simply has two spaces in a row.
  for (const char* name : {"headset", "Speaker", ""}) {
    try {
      audioOutputRouteNamed(QString::fromLatin1(name));
      FAIL() << name;
    } catch (const AudioRouteError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("output ") + name + " is not available");
    }
  }
}

TEST(AudioRoutes, ADeviceSourceIsOfferedByKindWithoutRepeatsAndTheChoiceWhileItIsThere) {
  const AudioOutputDevice jack{QStringLiteral("jack"), AudioRoute::wired, QStringLiteral("Jack")};
  const AudioOutputDevice loud{QStringLiteral("loud"), AudioRoute::speaker, QStringLiteral("Speaker")};
  const AudioOutputDevice ear{QStringLiteral("ear"), AudioRoute::earpiece, QStringLiteral("Phone")};
  // Has the id of jack but another kind. If it were not dropped as a repeat, bluetooth would turn
  // up among the expected routes.
  const AudioOutputDevice jackAgain{QStringLiteral("jack"), AudioRoute::bluetooth, QStringLiteral("Again")};
  const AudioOutputDevice buds{QStringLiteral("buds"), AudioRoute::bluetooth, QStringLiteral("Buds")};
  AudioRoutingState basic;
  // What the routing falls back to when there are no devices to offer; with devices, the routes
  // are taken from their kinds.
  basic.routes = {AudioRoute::speaker};
  // Arrives as wired, speaker, earpiece, while the results list earpiece first and wired last: the
  // order comes from the kind and not from the arrival.
  const AudioDeviceSnapshot arrived{{jack, loud, ear, jackAgain}, QStringLiteral("jack")};
  const struct {
    const char* name;
    std::optional<AudioDeviceSnapshot> snapshot;
    // Goes before the active device of the snapshot as long as it is in the snapshot: with loud
    // chosen, the speaker is active although the snapshot names jack.
    std::optional<QString> chosen;
    // Is handed through to the result unchanged, whatever the devices are.
    bool btMissing;
    QString expected;
  } cases[] = {
      {"no source", std::nullopt, std::nullopt, true,
       "AudioRoutingState([speaker], active=null, devices=[], activeId=null, btMissing=true)"},
      {"empty snapshot", AudioDeviceSnapshot{{}, QStringLiteral("jack")}, QStringLiteral("jack"), false,
       "AudioRoutingState([speaker], active=null, devices=[], activeId=null, btMissing=false)"},
      {"the active one", arrived, std::nullopt, false,
       "AudioRoutingState([earpiece, speaker, wired], active=wired, devices=[AudioOutputDevice(ear, earpiece, Phone), "
       "AudioOutputDevice(loud, speaker, Speaker), AudioOutputDevice(jack, wired, Jack)], activeId=jack, "
       "btMissing=false)"},
      {"the chosen one", arrived, QStringLiteral("loud"), false,
       "AudioRoutingState([earpiece, speaker, wired], active=speaker, devices=[AudioOutputDevice(ear, earpiece, "
       "Phone), AudioOutputDevice(loud, speaker, Speaker), AudioOutputDevice(jack, wired, Jack)], activeId=loud, "
       "btMissing=false)"},
      {"a chosen one that left", AudioDeviceSnapshot{{buds, ear}, std::nullopt}, QStringLiteral("loud"), true,
       "AudioRoutingState([earpiece, bluetooth], active=null, devices=[AudioOutputDevice(ear, earpiece, Phone), "
       "AudioOutputDevice(buds, bluetooth, Buds)], activeId=null, btMissing=true)"},
  };
  // An empty snapshot counts as no source, even when it names an active device. When the chosen
  // device has left and the snapshot names no active one, nothing is active; no other device is
  // picked in its place.
  for (const auto& c : cases)
    EXPECT_EQ(routingFromDevices(basic, c.snapshot, c.chosen, c.btMissing).toString(), c.expected) << c.name;
}

TEST(MicrophoneMeter, ReportsTheTestTonesLevelUntilStopped) {
  tarn::platform::media::EngineOptions o;
  // The test source makes the meter independent of a real microphone and gives a tone whose level
  // is known.
  o.sources = tarn::platform::media::EngineOptions::Sources::test;
  MicrophoneLevelMeter meter(o);
  QList<double> levels;
  QObject::connect(&meter, &MicrophoneLevelMeter::level, [&](double v) { levels << v; });
  ASSERT_TRUE(meter.start(AudioSettings{}));
  // Levels come in while events are processed, so the test waits for three of them, up to 10 s,
  // and then looks at the latest.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return levels.size() >= 3; }, std::chrono::seconds(10)));
  // A sine of amplitude 0.3 is about -13.5 dBFS: (60 - 13.5) / 60.
  EXPECT_NEAR(levels.last(), 0.775, 0.03);
  meter.stop();
  EXPECT_FALSE(meter.isRunning());
  // Taken after the stop, so levels that arrived before it do not count against the meter.
  const auto count = levels.size();
  // Stopped, the pipeline makes no more levels: only those already posted could still come.
  tarn::test::drainEvents();
  // The waiting events have been handled by now, so a level that was still on its way would show
  // here as a higher count.
  EXPECT_EQ(levels.size(), count);
}
