// The call screen's state object over a phone state fed by hand: the quality chip and the
// media notices follow the graded statistics of the call, the call notice shows a failed
// feature and clears itself, the controls follow the call's state, and the keyboard and the
// transfer sheet reach the call-feature actions.
#include "app/callscreen/call_screen_state.h"
#include "app/call/audio/call_tones.h"
#include "app/call/features/call_video_actions.h"
#include "app/call/phone/phone_controller.h"
#include "app/callscreen/camera_prompts.h"
#include "app/callscreen/video/preview_corners.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/device_prefs.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/numbers/number_format.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/channels/channels.h"
#include "app/sip/quality/call_quality.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::call;
using namespace tarn::call::ui;
using namespace std::chrono_literals;
using tarn::platform::ProviderContainer;

namespace {

// The server's call features as a test sees them: what was asked, and a failure on demand.
class RecordingFeatures final : public CallFeatureActions {
 public:
  QSet<CallFeature> offered{CallFeature::blindTransfer, CallFeature::park};
  std::optional<CallFeatureFailure> failWith;
  QStringList asked;
  QSet<CallFeature> features() const override { return offered; }
  QCoro::Task<void> blindTransfer(QString callId, QString target) override {
    asked << QStringLiteral("blind %1 %2").arg(callId, target);
    if (failWith) throw *failWith;
    co_return;
  }
  QCoro::Task<void> attendedTransfer(QString callId, QString other) override {
    asked << QStringLiteral("attended %1 %2").arg(callId, other);
    co_return;
  }
  QCoro::Task<QString> park(QString callId, int orbit) override {
    asked << QStringLiteral("park %1 %2").arg(callId).arg(orbit);
    co_return parkCode(ParkDialPlan(), orbit);
  }
  QCoro::Task<void> unparkOrbit(int) override { co_return; }
  QCoro::Task<void> addParticipants(QList<QPair<QString, QString>> pairs) override {
    QStringList named;
    for (const auto& [name, number] : pairs) named << name + u'=' + number;
    asked << QStringLiteral("add ") + named.join(u',');
    co_return;
  }
  QCoro::Task<void> dialFurther(QString number) override {
    asked << QStringLiteral("dial %1").arg(number);
    co_return;
  }
  // Recording as the server keeps it; changes are told through onChanged.
  QSet<QString> recording, paused;
  std::function<void()> changed;
  bool recordingOn(const QString& id) const override { return recording.contains(id); }
  bool recordingPaused(const QString& id) const override { return paused.contains(id); }
  QCoro::Task<void> toggleRecording(QString callId) override {
    asked << QStringLiteral("record %1").arg(callId);
    if (!recording.remove(callId)) recording.insert(callId);
    paused.remove(callId);
    if (changed) changed();
    co_return;
  }
  QCoro::Task<void> toggleRecordingPause(QString callId) override {
    asked << QStringLiteral("pause %1").arg(callId);
    if (!paused.remove(callId)) paused.insert(callId);
    if (changed) changed();
    co_return;
  }
  tarn::platform::Subscription onChanged(std::function<void()> f) override {
    changed = std::move(f);
    return tarn::platform::Subscription([this] { changed = nullptr; });
  }
};

// Outputs a test lists, with the choices it was given and a failure on demand.
class TestOutputs final : public AudioOutputSource {
 public:
  QList<AudioOutputChoice> listed{{QStringLiteral("default"), AudioRoute::speaker, QString()}};
  std::optional<QString> current = QStringLiteral("default");
  bool fail = false;
  QStringList chosen;
  // What the system would list on the next read.
  std::optional<QList<AudioOutputChoice>> plugged;
  QList<AudioOutputChoice> choices() const override { return listed; }
  void refresh() override {
    if (!plugged || *plugged == listed) return;
    listed = *plugged;
    emit changed();
  }
  std::optional<QString> selectedId() const override { return current; }
  QCoro::Task<void> select(QString id) override {
    chosen << id;
    if (fail) throw std::runtime_error("no such output");
    current = id;
    emit changed();
    co_return;
  }
};

class CallScreenStateTest : public ::testing::Test {
 protected:
  CallScreenStateTest()
      : features(std::make_shared<RecordingFeatures>()),
        outputs(std::make_shared<TestOutputs>()),
        keyTones(std::make_shared<QStringList>()),
        container(
            {phoneControllerPartsProvider.overrideWithValue(parts()),
             callFeatureActionsProvider.overrideWithValue(std::shared_ptr<CallFeatureActions>(features)),
             audioOutputSourceProvider.overrideWithValue(std::shared_ptr<AudioOutputSource>(outputs)),
             // No conference calls and no colleagues: whether video is offered is the call's.
             video::videoContextProvider.overrideWithValue(video::VideoContext{}),
             tarn::core::accountServicesProvider.overrideWithValue(&services),
             tarn::core::callerIdentityProvider.overrideWithValue(tarn::core::CallerIdentityLookup(
                 [this](tarn::core::CallParty party) -> QCoro::Task<std::optional<tarn::core::CallerIdentity>> {
                   lookedUp << party.number;
                   const std::optional<tarn::core::CallerIdentity> found =
                       books.contains(party.number) ? std::optional(books.value(party.number)) : std::nullopt;
                   co_return found;
                 })),
             keypadTonePlayerProvider.overrideWithValue(KeypadTonePlayer([tones = keyTones](int low, int high, int ms) {
               tones->append(QStringLiteral("%1+%2 %3").arg(low).arg(high).arg(ms));
             }))}) {
    // The directory read already, with nobody these calls reach: a caller lookup waits for no
    // load (nor its retries after a failure).
    tarn::contacts::ColleagueDirectoryState directory;
    directory.loading = false;
    tarn::contacts::DirectoryEntry someone;
    someone.userId = QStringLiteral("u-else");
    someone.name = QStringLiteral("Someone Else");
    someone.extension = QStringLiteral("999");
    directory.entries = {someone};
    container.readNotifier(tarn::contacts::colleagueDirectoryProvider).setState(directory);
    screen.setContainer(&container);
    screen.setTimers(&clock);
    screen.setClock(&clock);
    screen.start();
  }
  PhoneController::Parts parts() {
    PhoneController::Parts p;
    p.listenToSignIn = false;
    p.media = std::make_shared<MediaSessionFactory>(nullptr, tarn::platform::media::EngineOptions{}, &clock, &clock);
    return p;
  }
  void show(QList<CallInfo> calls) {
    PhoneState s;
    s.calls = std::move(calls);
    container.readNotifier(phoneControllerProvider).setState(s);
    tarn::test::drainEvents();
  }
  CallInfo activeCall() {
    CallInfo c;
    c.id = QStringLiteral("call-1");
    c.remoteNumber = QStringLiteral("1002");
    c.remoteName = QStringLiteral("Bob");
    c.state = CallState::active;
    c.connectedAt = clock.now().addSecs(-65);
    return c;
  }
  QStringList controlKeys() {
    QStringList keys;
    for (const CallUiRow& r : static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.controlsObject())->items())
      keys << r.key;
    return keys;
  }

  tarn::platform::FakeClock clock;
  // Who the caller lookup knows, by number, and the numbers it was asked for.
  QHash<QString, tarn::core::CallerIdentity> books;
  QStringList lookedUp;
  std::shared_ptr<RecordingFeatures> features;
  std::shared_ptr<TestOutputs> outputs;
  std::shared_ptr<QStringList> keyTones;  // what the keypad played here
  std::shared_ptr<tarn::core::MemoryKeyStore> keys = std::make_shared<tarn::core::MemoryKeyStore>();
  tarn::core::SecureStore store{keys};
  tarn::core::AccountServices services{store};
  ProviderContainer container;
  CallScreenState screen;
};

// One sample of the media path, graded the way the engine grades it.
struct Sample {
  std::optional<double> jitter;
  qint64 lost, received;
  std::optional<double> rtt;
};
CallInfo graded(CallInfo c, const Sample& s) {
  c.quality = tarn::sip::gradeCallQuality(s.jitter, s.lost, s.received, s.rtt, s.received, 0,
                                          tarn::sip::QualityThresholds::defaults);
  const double loss = s.received > 0 ? double(s.lost) / double(s.lost + s.received) : 0;
  c.mos = tarn::sip::estimateMos(s.jitter, s.rtt, loss);
  return c;
}

TEST_F(CallScreenStateTest, TheFarEndIsNamedFromTheCallerLookupOncePerCall) {
  books.insert(QStringLiteral("+4930123"),
               tarn::core::CallerIdentity{QStringLiteral("Ada Lovelace"), QStringLiteral("Acme · +49 30 123"), {}});
  CallInfo call = activeCall();
  call.remoteNumber = QStringLiteral("+4930123");
  call.remoteName.reset();
  show({call});
  EXPECT_EQ(screen.caller()->partyName(), QStringLiteral("Ada Lovelace"));
  EXPECT_EQ(screen.caller()->numberLine(), QStringLiteral("Acme · +49 30 123"));
  EXPECT_EQ(screen.caller()->initials(), QStringLiteral("AL"));
  EXPECT_EQ(screen.caller()->avatarName(), QStringLiteral("Ada Lovelace"));
  EXPECT_TRUE(screen.caller()->picture().isEmpty());
  // Each change of the call redraws it; the books are asked once.
  call.held = true;
  show({call});
  EXPECT_EQ(lookedUp, QStringList{QStringLiteral("+4930123")});
  // A caller nobody knows keeps the name the call brought.
  CallInfo next = activeCall();
  next.id = QStringLiteral("call-2");
  show({next});
  EXPECT_EQ(screen.caller()->partyName(), QStringLiteral("Bob"));
  EXPECT_EQ(lookedUp, (QStringList{QStringLiteral("+4930123"), QStringLiteral("1002")}));
}

TEST_F(CallScreenStateTest, TheCallersStoredPictureShowsForItsCallOnly) {
  const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray("rest-of-picture");
  books.insert(QStringLiteral("+4930123"), tarn::core::CallerIdentity{QStringLiteral("Ada Lovelace"), {}, png});
  CallInfo call = activeCall();
  call.remoteNumber = QStringLiteral("+4930123");
  show({call});
  EXPECT_EQ(screen.caller()->picture(), QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
  // Another call shown: its own (none), then the first again once it is back in front.
  CallInfo other = activeCall();
  other.id = QStringLiteral("call-2");
  show({other});
  EXPECT_TRUE(screen.caller()->picture().isEmpty());
  show({call});
  EXPECT_FALSE(screen.caller()->picture().isEmpty());
}

TEST_F(CallScreenStateTest, QualityChipAndMediaNoticesFollowTheStatistics) {
  CallInfo c = activeCall();
  show({graded(c, {0.005, 0, 500, 0.05})});
  EXPECT_EQ(screen.caller()->chip().colour, "success");
  EXPECT_FALSE(screen.caller()->chip().showText);
  EXPECT_EQ(screen.caller()->timerText(), QStringLiteral("1:05"));
  EXPECT_EQ(screen.caller()->stateText(),
            tarn::recents::formatPhoneNumber("1002"));  // the name differs: the number stands there

  // Jitter over the warning line: fair, with its score.
  c = graded(c, {0.04, 0, 500, 0.05});
  ASSERT_EQ(c.quality, CallQuality::fair);
  show({c});
  EXPECT_EQ(screen.caller()->chip().colour, "warning");
  EXPECT_EQ(screen.caller()->chip().text, "app.screens.call.quality_fair");
  EXPECT_TRUE(screen.caller()->chip().mos.startsWith(QStringLiteral("MOS ")));

  // Heavy loss: poor.
  c = graded(c, {0.04, 100, 500, 0.5});
  ASSERT_EQ(c.quality, CallQuality::poor);
  show({c});
  EXPECT_EQ(screen.caller()->chip().colour, "danger");
  EXPECT_TRUE(screen.caller()->weakHint().isEmpty());
  EXPECT_FALSE(screen.caller()->reconnecting());

  // The engine recovers the media path on our side: the reconnecting notice replaces the state
  // line, the chip shows weak without a score, and the hint names our side.
  c.mediaReconnecting = true;
  c.weakSide = MediaWeakSide::local;
  show({c});
  EXPECT_TRUE(screen.caller()->reconnecting());
  EXPECT_EQ(screen.caller()->chip().colour, "danger");
  EXPECT_TRUE(screen.caller()->chip().mos.isEmpty());
  EXPECT_EQ(screen.caller()->weakHint(), "app.call_media.poor_connection");
  // Then the other side is the weak one.
  c.weakSide = MediaWeakSide::remote;
  show({c});
  EXPECT_EQ(screen.caller()->weakHint(), "app.call_media.remote_weak");

  // Recovered with good statistics: all back to good.
  c.mediaReconnecting = false;
  c = graded(c, {0.005, 0, 900, 0.05});
  show({c});
  EXPECT_FALSE(screen.caller()->reconnecting());
  EXPECT_TRUE(screen.caller()->weakHint().isEmpty());
  EXPECT_EQ(screen.caller()->chip().colour, "success");
}

TEST_F(CallScreenStateTest, ACallWithoutAMicrophoneSaysSoWhileItLasts) {
  CallInfo c = activeCall();
  show({c});
  EXPECT_TRUE(screen.caller()->noMicrophoneText().isEmpty());
  c.noMicrophone = true;
  show({c});
  EXPECT_EQ(screen.caller()->noMicrophoneText(), "app.phone.error.microphone");
  c.state = CallState::ended;
  c.endReason = CallEndReason::remoteHangup;
  show({c});
  EXPECT_TRUE(screen.caller()->noMicrophoneText().isEmpty());
}

TEST_F(CallScreenStateTest, ControlsFollowTheCallsState) {
  CallInfo c = activeCall();
  struct Case {
    CallState state;
    std::optional<bool> holdPending;
    QStringList keys;
  };
  const QStringList connected = {"call-mute", "call-keypad", "call-hold", "call-add", "call-more"};
  const QList<Case> cases = {
      {CallState::calling, std::nullopt, {"call-mute", "call-keypad"}},
      {CallState::active, std::nullopt, connected},
      {CallState::held, std::nullopt, connected},
      {CallState::active, true, connected},
  };
  for (const Case& k : cases) {
    c.state = k.state;
    c.held = k.state == CallState::held;
    c.holdPending = k.holdPending;
    show({c});
    EXPECT_EQ(controlKeys(), k.keys) << tarn::types::memberName(k.state).toStdString();
  }
  // Resume while a hold is pending: the "on" look and the busy ring.
  const auto* rows = static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.controlsObject());
  const CallUiRow hold = rows->items()[2];
  EXPECT_EQ(hold.label, "app.phone.resume");
  EXPECT_TRUE(hold.selected);
  EXPECT_TRUE(hold.busy);

  c.state = CallState::incoming;
  c.direction = CallDirection::incoming;
  c.holdPending.reset();
  show({c});
  EXPECT_TRUE(screen.incoming());
  EXPECT_TRUE(controlKeys().isEmpty());
}

// One rule decides whether a call may turn its camera on, read alike by the camera button's
// look, its press and the video key: a call video is not offered for (an outside number) says
// why and changes nothing; one it is offered for asks the engine; a camera that is on always
// goes off.
TEST_F(CallScreenStateTest, TheCameraButtonAndTheVideoKeyFollowOneVideoRule) {
  struct Case {
    const char* name;
    const char* number;
    bool video;
    bool remoteVideo;
    bool offered;  // the look has no reason and a press asks the engine
  };
  const QList<Case> cases = {
      {"an outside number", "+4930123456", false, false, false},
      {"an extension", "1002", false, false, true},
      {"an outside number that sends video", "+4930123456", false, true, true},
      {"an outside call whose camera is on", "+4930123456", true, false, true},
  };
  QStringList toasts;
  QObject::connect(&screen, &CallScreenState::keyedToast,
                   [&toasts](const QString& message, const QString& key) { toasts << key + u' ' + message; });
  for (const Case& k : cases) {
    for (const bool byKey : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (byKey ? " by the key" : " by the button"));
      CallInfo c = activeCall();
      c.remoteNumber = QString::fromLatin1(k.number);
      c.video = k.video;
      c.remoteVideo = k.remoteVideo;
      show({c});
      toasts.clear();
      EXPECT_EQ(screen.video()->camera().reason, k.offered ? QString() : QStringLiteral("app.call.video.external_only"));
      EXPECT_TRUE(screen.video()->camera().enabled);
      if (byKey) {
        EXPECT_TRUE(screen.handleKey(QStringLiteral("v"), Qt::Key_V, 0, false));
      } else {
        screen.press(QStringLiteral("call-video"));
      }
      tarn::test::drainEvents();
      // Without a line the engine's answer is "not ready": the sign that it was asked.
      const bool asked = container.read(phoneControllerProvider).error == PhoneActionError::notReady;
      EXPECT_EQ(asked, k.offered);
      EXPECT_EQ(toasts, k.offered ? QStringList()
                                  : QStringList{QStringLiteral("call-video-external app.call.video.external_only")});
    }
  }
  // A held call offers no camera at all, and says nothing about why.
  CallInfo held = activeCall();
  held.remoteNumber = QStringLiteral("+4930123456");
  held.state = CallState::held;
  show({held});
  EXPECT_FALSE(screen.video()->camera().enabled);
  EXPECT_EQ(screen.video()->camera().reason, QString());
}

// Answering with video and the camera key both pass the camera check: a refusal is told once
// each (the screen's dialog), and the call is still answered, as an audio call.
TEST_F(CallScreenStateTest, AnsweringWithVideoAndTheVideoKeyAskForTheCamera) {
  auto& hub = tarn::platform::ChannelHub::instance();
  const QString channel = QString::fromLatin1(kPermissionsChannel);
  int asked = 0;
  hub.setMethodHandler(channel, [&asked](const QString&, const QVariant&) -> QCoro::Task<QVariant> {
    ++asked;
    co_return QStringLiteral("denied");
  });
  int denied = 0;
  QObject::connect(&screen, &CallScreenState::cameraDenied, [&denied] { ++denied; });
  CallInfo ringing = activeCall();
  ringing.direction = CallDirection::incoming;
  ringing.state = CallState::incoming;
  ringing.remoteVideo = true;
  show({ringing});
  ASSERT_TRUE(screen.answerWithVideo());
  screen.answer(true);
  tarn::test::drainEvents();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(denied, 1);
  // The answer went to the phone all the same (without a line it is "not ready").
  EXPECT_EQ(container.read(phoneControllerProvider).error, PhoneActionError::notReady);

  show({activeCall()});  // an extension: video is offered
  EXPECT_TRUE(screen.handleKey(QStringLiteral("v"), Qt::Key_V, 0, false));
  tarn::test::drainEvents();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(denied, 2);
  EXPECT_FALSE(container.read(phoneControllerProvider).error.has_value());  // the camera was not asked to change
  screen.answer(false);                                                     // an audio answer asks nothing
  tarn::test::drainEvents();
  EXPECT_EQ(asked, 2);
  hub.setMethodHandler(channel, {});
}

TEST_F(CallScreenStateTest, TransferByKeyboardAndSheetAndItsFailureNotice) {
  show({activeCall()});
  // "t" opens the transfer sheet; the field keeps only what can be dialled.
  EXPECT_TRUE(screen.handleKey(QStringLiteral("t"), Qt::Key_T, 0, false));
  EXPECT_EQ(screen.sheets()->sheet(), "transfer");
  EXPECT_FALSE(screen.handleKey(QStringLiteral("m"), Qt::Key_M, 0, false));  // the sheet has the keys
  screen.sheets()->transferBlind();
  EXPECT_EQ(screen.sheets()->sheet(), "transfer");  // nothing typed: it stays
  EXPECT_EQ(screen.sheets()->setTransferTarget(QStringLiteral("+49 (30) 12-34")), QStringLiteral("+49301234"));

  features->failWith = CallFeatureFailure(InCallNotice::featureFailed);
  screen.sheets()->transferBlind();
  tarn::test::drainEvents();
  EXPECT_EQ(screen.sheets()->sheet(), "");
  EXPECT_EQ(features->asked, QStringList{"blind call-1 +49301234"});
  EXPECT_EQ(screen.notices()->noticeText(), QStringLiteral("The action did not work. Try again."));

  // The notice goes 8 s after it showed; a new one restarts the wait.
  clock.advance(5s);
  tarn::test::drainEvents();
  container.readNotifier(callNoticeProvider)
      .setState(CallNoticeState{InCallNotice::unsupported, std::nullopt, QStringLiteral("VELK-CONF-FORBIDDEN"), {}});
  tarn::test::drainEvents();
  EXPECT_EQ(screen.notices()->noticeText(), "app.call_problem.not_allowed");
  clock.advance(5s);
  tarn::test::drainEvents();
  EXPECT_FALSE(screen.notices()->noticeText().isEmpty());
  clock.advance(3s);
  tarn::test::drainEvents();
  EXPECT_TRUE(screen.notices()->noticeText().isEmpty());

  // Modifier keys and text fields leave the keys alone; a ringing call is not ended by "x".
  EXPECT_FALSE(screen.handleKey(QStringLiteral("t"), Qt::Key_T, Qt::ControlModifier, false));
  EXPECT_FALSE(screen.handleKey(QStringLiteral("t"), Qt::Key_T, 0, true));
  CallInfo ringing = activeCall();
  ringing.state = CallState::incoming;
  ringing.direction = CallDirection::incoming;
  show({ringing});
  EXPECT_FALSE(screen.handleKey(QStringLiteral("x"), Qt::Key_X, 0, false));
}

// Each other call's button transfers the sheet's call to that call, after the sheet closed;
// a line without attended transfer shows the buttons off, and they do nothing.
TEST_F(CallScreenStateTest, EachAttendedTransferButtonTransfersToItsOwnCall) {
  const auto sheetRows = [this] {
    QStringList shown;
    for (const CallUiRow& r :
         static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.sheets()->rowsObject())->items())
      shown << r.key + (r.enabled ? "" : " off");
    return shown;
  };
  CallInfo second = activeCall(), third = activeCall();
  second.id = QStringLiteral("call-2");
  second.state = CallState::held;
  third.id = QStringLiteral("call-3");
  third.state = CallState::held;
  third.remoteName = QStringLiteral("Cleo");
  show({activeCall(), second, third});

  features->offered = {CallFeature::blindTransfer};
  screen.sheets()->openSheet(QStringLiteral("transfer"));
  EXPECT_EQ(sheetRows(), (QStringList{"transfer-attended-call-2 off", "transfer-attended-call-3 off"}));
  screen.sheets()->chooseRow(QStringLiteral("transfer-attended-call-2"));
  EXPECT_EQ(screen.sheets()->sheet(), "transfer");
  screen.sheets()->closeSheet();

  features->offered = {CallFeature::blindTransfer, CallFeature::attendedTransfer};
  for (const char* other : {"call-3", "call-2"}) {
    SCOPED_TRACE(other);
    screen.sheets()->openSheet(QStringLiteral("transfer"));
    EXPECT_EQ(sheetRows(), (QStringList{"transfer-attended-call-2", "transfer-attended-call-3"}));
    screen.sheets()->chooseRow(QStringLiteral("transfer-attended-") + QLatin1String(other));
    EXPECT_EQ(screen.sheets()->sheet(), "");
    tarn::test::drainEvents();
    EXPECT_EQ(features->asked.last(), QStringLiteral("attended call-1 ") + QLatin1String(other));
  }
  EXPECT_EQ(features->asked.size(), 2);
}

TEST_F(CallScreenStateTest, InCallKeypadSendsEachKeyAndPlaysItsToneWhileKeyTonesAreOn) {
  show({activeCall()});
  screen.sheets()->openSheet(QStringLiteral("keypad"));
  EXPECT_EQ(screen.sheets()->sentDigits(), "");
  for (const char* key : {"1", "2", "#"}) screen.sheets()->sendKey(QString::fromLatin1(key), false);
  screen.sheets()->sendKey(QStringLiteral("0"), true);
  EXPECT_EQ(screen.sheets()->sentDigits(), "12#0");
  EXPECT_EQ(*keyTones, (QStringList{"697+1209 120", "697+1336 120", "941+1477 120", "941+1336 1000"}));

  // Reopened, the display starts empty; with key tones off the keys still go out, silently.
  screen.sheets()->closeSheet();
  screen.sheets()->openSheet(QStringLiteral("keypad"));
  EXPECT_EQ(screen.sheets()->sentDigits(), "");
  keyTones->clear();
  container.readNotifier(tarn::core::keypadTonesProvider).setKeypadTones(false);
  screen.sheets()->sendKey(QStringLiteral("5"), false);
  EXPECT_EQ(screen.sheets()->sentDigits(), "5");
  EXPECT_TRUE(keyTones->isEmpty());

  // Without the keypad sheet a key neither sends nor sounds.
  container.readNotifier(tarn::core::keypadTonesProvider).setKeypadTones(true);
  screen.sheets()->closeSheet();
  screen.sheets()->sendKey(QStringLiteral("7"), false);
  EXPECT_TRUE(keyTones->isEmpty());
}

TEST_F(CallScreenStateTest, AddSheetHandsTheTickedNumbersOnOnlyWhileTheLineIsReady) {
  show({activeCall()});
  screen.sheets()->openSheet(QStringLiteral("add"));
  screen.sheets()->setAddQuery(QStringLiteral("1002"));  // on the call already: nothing to tick
  EXPECT_TRUE(static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.sheets()->rowsObject())->items().empty());
  screen.sheets()->setAddQuery(QStringLiteral("10 04"));
  screen.sheets()->chooseRow(QStringLiteral("add-pick-1004"));
  screen.sheets()->setAddQuery(QStringLiteral("1005"));
  screen.sheets()->chooseRow(QStringLiteral("add-pick-1005"));
  EXPECT_EQ(screen.sheets()->addSelected(), 2);
  EXPECT_FALSE(screen.sheets()->lineReady());
  screen.sheets()->addSelectedCalls();
  tarn::test::drainEvents();
  EXPECT_EQ(screen.sheets()->sheet(), "add");
  EXPECT_TRUE(features->asked.isEmpty());

  PhoneState ready = container.read(phoneControllerProvider);
  ready.phase = tarn::types::PhoneSetup::ready;
  container.readNotifier(phoneControllerProvider).setState(ready);
  tarn::test::drainEvents();
  ASSERT_TRUE(screen.sheets()->lineReady());
  screen.sheets()->addSelectedCalls();
  tarn::test::drainEvents();
  EXPECT_EQ(screen.sheets()->sheet(), "");
  EXPECT_EQ(features->asked, QStringList{"add 1004=1004,1005=1005"});
}

TEST_F(CallScreenStateTest, AddSheetListsTheLiveCallsOnlyWhenThereAreTwo) {
  const auto onCall = [&] {
    QStringList keys;
    for (const CallUiRow& r :
         static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.sheets()->addOnCallObject())->items())
      keys << r.key + u'/' + r.label;
    return keys;
  };
  show({activeCall()});
  screen.sheets()->openSheet(QStringLiteral("add"));
  EXPECT_TRUE(onCall().isEmpty());
  CallInfo held = activeCall();
  held.id = QStringLiteral("call-2");
  held.remoteName = QStringLiteral("Cleo");
  held.state = CallState::held;
  CallInfo ringing = activeCall();
  ringing.id = QStringLiteral("call-3");
  ringing.state = CallState::ringing;
  show({activeCall(), held, ringing});
  EXPECT_EQ(onCall(), (QStringList{"add-on-call-1/Bob", "add-on-call-2/Cleo"}));
  // Neither a held colleague's number nor a caller already on the line is offered again.
  screen.sheets()->setAddQuery(QStringLiteral("1002"));
  EXPECT_TRUE(static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.sheets()->rowsObject())->items().empty());
  screen.sheets()->closeSheet();
  EXPECT_TRUE(onCall().isEmpty());
}

TEST_F(CallScreenStateTest, ParkSheetParksAndShowsThePickupCode) {
  show({activeCall()});
  screen.sheets()->openSheet(QStringLiteral("more"));
  const auto* rows = static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.sheets()->rowsObject());
  QStringList keys;
  for (const CallUiRow& r : rows->items()) keys << r.key;
  EXPECT_EQ(keys, (QStringList{"call-transfer", "call-park"}));
  screen.sheets()->chooseRow(QStringLiteral("call-park"));
  EXPECT_EQ(screen.sheets()->sheet(), "park");
  ASSERT_EQ(rows->items().size(), 10);
  EXPECT_EQ(rows->items()[3].label, QStringLiteral("app.call.park.slot"));
  screen.sheets()->chooseRow(QStringLiteral("park-slot-3"));
  tarn::test::drainEvents();
  EXPECT_EQ(features->asked, QStringList{"park call-1 3"});
  EXPECT_EQ(screen.notices()->parkedText(), QStringLiteral("Call parked on *03"));
  EXPECT_EQ(screen.notices()->pickupText(), QStringLiteral("app.call.parked_pickup"));
}

}  // namespace

namespace {

TEST_F(CallScreenStateTest, OtherCallsAreListedWaitingFirst) {
  CallInfo shown = activeCall();
  CallInfo held = activeCall();
  held.id = QStringLiteral("call-0");
  held.state = CallState::held;
  held.remoteName.reset();
  held.remoteNumber = QStringLiteral("1007");
  CallInfo waiting = activeCall();
  waiting.id = QStringLiteral("call-2");
  waiting.state = CallState::incoming;
  waiting.direction = CallDirection::incoming;
  waiting.remoteName = QStringLiteral("<b>Eve</b>");
  show({held, shown, waiting});
  // The active call stays shown; the ringing one waits.
  EXPECT_EQ(screen.callId(), "call-1");
  const auto* rows = static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.otherCallsObject());
  ASSERT_EQ(rows->items().size(), 2);
  EXPECT_EQ(rows->items()[0].key, "waiting-call-2");
  EXPECT_EQ(rows->items()[0].label, "<b>Eve</b>");  // shown as plain text by the view
  EXPECT_TRUE(rows->items()[0].detail.endsWith(QStringLiteral("app.call_screen.calling_you")));
  EXPECT_EQ(rows->items()[1].key, "other-call-call-0");
  EXPECT_EQ(rows->items()[1].detail,
            QStringLiteral("On hold: ") + tarn::recents::formatPhoneNumber(QStringLiteral("1007")));
  // Once the hold start is known, the row counts the time on hold.
  container.readNotifier(heldSinceProvider)
      .setState(nextHeldSince({}, {held, shown, waiting}, clock.now().addSecs(-65)));
  tarn::test::drainEvents();
  EXPECT_EQ(rows->items()[1].detail, "app.call_screen.on_hold_for");
  const HeldSince since = container.read(heldSinceProvider);
  EXPECT_EQ(nextHeldSince(since, {held, shown, waiting}, clock.now()), since);  // the same key set: unchanged
  EXPECT_TRUE(nextHeldSince(since, {shown, waiting}, clock.now()).isEmpty());

  // Switching to the held call makes it the shown one.
  container.readNotifier(callFocusProvider).setState(QStringLiteral("call-0"));
  tarn::test::drainEvents();
  EXPECT_EQ(screen.callId(), "call-0");
}

}  // namespace

namespace {

TEST_F(CallScreenStateTest, AnOutputPluggedInSinceTheLastCallIsOfferedByTheNextCallScreen) {
  show({activeCall()});
  EXPECT_FALSE(controlKeys().contains(QStringLiteral("call-audio")));
  outputs->plugged = QList<AudioOutputChoice>{{QStringLiteral("default"), AudioRoute::speaker, QString()},
                                              {QStringLiteral("hs-1"), AudioRoute::wired, QStringLiteral("Headset")}};
  // Nothing reads the system until a call screen starts.
  EXPECT_EQ(outputs->listed.size(), 1);
  CallScreenState next;
  next.setContainer(&container);
  next.setTimers(&clock);
  next.setClock(&clock);
  next.start();
  EXPECT_EQ(outputs->listed.size(), 2);
  EXPECT_TRUE(controlKeys().contains(QStringLiteral("call-audio")));
  next.end();
}

TEST_F(CallScreenStateTest, AudioOutputsOfferTheMenuAndReportAFailedSwitch) {
  // One output (the desktop's default): no audio control.
  show({activeCall()});
  EXPECT_FALSE(controlKeys().contains(QStringLiteral("call-audio")));

  outputs->listed = {{QStringLiteral("hs-1"), AudioRoute::wired, QStringLiteral(" Desk headset ")},
                     {QStringLiteral("hs-2"), AudioRoute::wired, QStringLiteral("  ")},
                     {QStringLiteral("spk"), AudioRoute::speaker, QString()}};
  outputs->current = QStringLiteral("hs-1");
  emit outputs->changed();
  ASSERT_TRUE(controlKeys().contains(QStringLiteral("call-audio")));
  const auto* controls = static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.controlsObject());
  for (const CallUiRow& r : controls->items())
    if (r.key == u"call-audio") {
      EXPECT_EQ(r.label, QStringLiteral("Desk headset"));
    }

  screen.press(QStringLiteral("call-audio"));
  ASSERT_EQ(screen.sheets()->sheet(), "audio");
  const auto* rows = static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.sheets()->rowsObject());
  QStringList keys, labels;
  for (const CallUiRow& r : rows->items()) {
    keys << r.key;
    labels << r.label + u'|' + r.detail + u'|' + (r.selected ? u'x' : u'-');
  }
  EXPECT_EQ(keys, (QStringList{"route-wired-0", "route-wired-1", "route-speaker"}));
  EXPECT_EQ(labels, (QStringList{"Desk headset|Headset|x", "Headset||-", "Speaker||-"}));

  outputs->fail = true;
  screen.sheets()->chooseRow(QStringLiteral("route-speaker"));
  tarn::test::drainEvents();
  EXPECT_EQ(screen.sheets()->sheet(), "");
  EXPECT_EQ(outputs->chosen, QStringList{"spk"});
  EXPECT_EQ(screen.notices()->noticeText(), QStringLiteral("Could not switch the audio output."));
}

// Recording from the more menu: the entry is on while the server records, the pause entry
// only then, and the banner says which.
TEST_F(CallScreenStateTest, RecordingFromTheMoreMenuAndItsBanner) {
  features->offered.insert(CallFeature::record);
  show({activeCall()});
  const auto menu = [&] {
    screen.press(QStringLiteral("call-more"));
    QStringList out;
    for (const CallUiRow& r :
         static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.sheets()->rowsObject())->items())
      out << r.key + (r.selected ? QStringLiteral("*") : QString());
    return out;
  };
  EXPECT_EQ(menu(), (QStringList{"call-transfer", "call-record", "call-park"}));
  EXPECT_EQ(screen.notices()->recordingBanner(), "");
  EXPECT_EQ(screen.notices()->recordingLine(), "");
  screen.sheets()->chooseRow(QStringLiteral("call-record"));
  tarn::test::drainEvents();
  EXPECT_EQ(screen.sheets()->sheet(), "");
  EXPECT_EQ(screen.notices()->recordingBanner(), "app.call.recording_banner");
  // The line over the caller, in the call texts' words.
  EXPECT_EQ(screen.notices()->recordingLine(), "Recording");
  EXPECT_FALSE(screen.notices()->recordingPaused());
  EXPECT_EQ(menu(), (QStringList{"call-transfer", "call-record*", "call-record-pause", "call-park"}));
  screen.sheets()->chooseRow(QStringLiteral("call-record-pause"));
  tarn::test::drainEvents();
  EXPECT_EQ(screen.notices()->recordingBanner(), "app.call.recording_banner_paused");
  EXPECT_TRUE(screen.notices()->recordingPaused());
  EXPECT_NE(screen.notices()->recordingLine(), "");
  EXPECT_EQ(menu(), (QStringList{"call-transfer", "call-record*", "call-record-pause*", "call-park"}));
  screen.sheets()->chooseRow(QStringLiteral("call-record"));
  tarn::test::drainEvents();
  EXPECT_EQ(screen.notices()->recordingBanner(), "");
  EXPECT_EQ(screen.notices()->recordingLine(), "");
  EXPECT_EQ(features->asked, (QStringList{"record call-1", "pause call-1", "record call-1"}));
}

// While the app is away from the front, each call whose far end asks for our camera has one
// desktop notice; it goes when the prompt goes, and all go on the return to the front.
TEST(CameraPromptNotices, OnePerPromptWhileAwayFromTheFront) {
  QStringList sent;
  CameraPromptNotices notices(
      {[&sent](const QString& tag, const QString& title, const QString& body) {
         sent << QStringLiteral("show %1 %2 / %3").arg(tag, title, body);
       },
       [&sent](const QString& tag) { sent << QStringLiteral("cancel ") + tag; }},
      [](const QString& key, const QVariantMap& args) {
        return args.isEmpty() ? key : key + u'(' + args.value(QStringLiteral("name")).toString() + u')';
      });
  CameraPrompts ann, both;
  ann.names = {{QStringLiteral("a"), QStringLiteral("Ann")}};
  both.names = {{QStringLiteral("a"), QStringLiteral("Ann")}, {QStringLiteral("b"), QString()}};
  struct Step {
    const char* name;
    std::optional<bool> background;  // none: the prompts changed
    CameraPrompts prompts;
    QStringList sent;
  };
  const QList<Step> steps = {
      {"a prompt in front", std::nullopt, ann, {}},
      {"the app goes away",
       true,
       ann,
       {"show camera:a app.native.video_turn_on_camera / app.call.video.remote_on(Ann)"}},
      {"the same prompts again", std::nullopt, ann, {}},
      {"a second call asks",
       std::nullopt,
       both,
       {"show camera:b app.native.video_turn_on_camera / app.call.video.remote_on_unnamed"}},
      {"the first prompt goes",
       std::nullopt,
       CameraPrompts{{{QStringLiteral("b"), QString()}}, {}},
       {"cancel camera:a"}},
      {"still away", true, CameraPrompts{{{QStringLiteral("b"), QString()}}, {}}, {}},
      {"back in front", false, CameraPrompts{{{QStringLiteral("b"), QString()}}, {}}, {"cancel camera:b"}},
      {"a prompt in front again", std::nullopt, both, {}},
  };
  for (const Step& step : steps) {
    sent.clear();
    if (step.background) {
      notices.setBackground(*step.background, step.prompts);
    } else {
      notices.follow(step.prompts);
    }
    EXPECT_EQ(sent, step.sent) << step.name;
  }
}

// The camera prompt comes up when the far end turns its camera on during the call, not for a
// call that starts with video nor for a shared screen, and goes when answered or turned off.
TEST_F(CallScreenStateTest, CameraPromptFollowsTheFarEndsCamera) {
  CallInfo c = activeCall();
  CameraPrompts p = nextCameraPrompts({}, {c});
  EXPECT_TRUE(p.names.isEmpty());
  c.remoteVideo = true;
  EXPECT_TRUE(nextCameraPrompts({}, {c}).names.isEmpty());  // seen first with video
  p = nextCameraPrompts(p, {c});
  EXPECT_EQ(p.names.value(c.id), "Bob");
  EXPECT_EQ(nextCameraPrompts(p, {c}).names, p.names);  // kept while nothing changes
  CallInfo sharing = activeCall();
  sharing.remoteVideo = sharing.remoteScreenSharing = true;
  EXPECT_TRUE(nextCameraPrompts(nextCameraPrompts({}, {activeCall()}), {sharing}).names.isEmpty());
  CallInfo ours = c;
  ours.video = true;
  EXPECT_TRUE(nextCameraPrompts(p, {ours}).names.isEmpty());
  EXPECT_TRUE(nextCameraPrompts(p, {activeCall()}).names.isEmpty());
  EXPECT_TRUE(nextCameraPrompts(p, {}).remoteVideo.isEmpty());

  show({c});
  container.readNotifier(cameraPromptsProvider).setState(p);
  tarn::test::drainEvents();
  EXPECT_EQ(screen.video()->cameraPrompt(), "app.call.video.remote_on");
  screen.video()->cameraPromptNotNow();
  tarn::test::drainEvents();
  EXPECT_EQ(screen.video()->cameraPrompt(), "");
}

}  // namespace
