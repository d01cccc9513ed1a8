#pragma once
// The call screen's state object over a phone state fed by hand: the server's call features and
// the audio outputs as a test sees them, and the fixture that shows calls to the screen.
#include "app/call/audio/call_tones.h"
#include "app/call/features/call_video_actions.h"
#include "app/call/phone/phone_controller.h"
#include "app/callscreen/call_screen_state.h"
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

namespace tarn::call::ui::screen_test {

using tarn::platform::ProviderContainer;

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
    for (const CallUiRow& r :
         static_cast<tarn::platform::KeyedListModel<CallUiRow>*>(screen.controls()->rowsObject())->items())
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

}  // namespace tarn::call::ui::screen_test
