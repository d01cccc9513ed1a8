/*
 * Connects the call screen to the real call features and audio devices. ControllerCallFeatures
 * forwards actions to the features controller, waits for them and turns the notice left in the
 * controller's state into an exception; adding people is the exception, whose outcomes arrive
 * later through a subscription. DeviceAudioOutputs lists the speakers, stores the chosen one and
 * applies it to open sessions and tones. Both keep a plain pointer to the provider container,
 * which therefore has to outlive them.
 */
#include "app/callscreen/bound_call_features.h"

#include "app/call/audio/call_tones.h"
#include "app/call/features/call_features_controller.h"
#include "app/call/media/audio_settings.h"
#include "app/call/media/media_session.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/call_features_service.h"
#include "app/call/public/call_handover.h"
#include "app/callscreen/call_screen_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::call::ui {

namespace {

// The controller's notice after an action, as the screen's failure.
void throwNoticeOf(const CallFeaturesController& controller) {
  // Actions report failure through the state and not by throwing, so this must run after the
  // action was awaited. The kind is converted by its number: a member added to one enumeration
  // needs the same place in the other.
  const CallFeaturesState& s = controller.state();
  if (!s.notice) return;
  // The same members in both enumerations.
  const auto kind = static_cast<InCallNotice>(static_cast<int>(*s.notice));
  throw CallFeatureFailure(kind, s.noticeCode, s.noticeDetail);
}

// Implements the screen's actions on top of the features controller; dialFurther() alone goes to
// the phone's own implementation. The controller is looked up anew for each use and no reference
// to it is stored as a member.
class ControllerCallFeatures final : public CallFeatureActions {
 public:
  explicit ControllerCallFeatures(platform::ProviderContainer& c) : container_(&c), phone_(makePhoneCallFeatures(c)) {
    // Read ahead, so that the move sheet leaves this installation out of its devices.
    thisDevice_ = c.listen(storedSipDeviceId, [](const platform::AsyncValue<std::optional<QString>>&) {});
    // Read ahead, so that the park sheets show the server's codes from their first frame.
    parkPlan_ = c.listen(parkDialPlanProvider, [](const platform::AsyncValue<call::ParkDialPlan>&) {});
  }

  // Without a service the set is empty, so the screen is offered no features.
  QSet<CallFeature> features() const override {
    std::shared_ptr<CallFeaturesService> service = container_->read(callFeaturesServiceProvider);
    return service ? service->features() : QSet<CallFeature>{};
  }
  QSet<CallFeature> featuresFor(const CallInfo& call) const override {
    // The controller narrows the service's features down to those that fit this call.
    return controller().availableCallFeatures(call, features());
  }
  ParkDialPlan parkDialPlan() const override { return currentParkDialPlan(*container_); }
  std::optional<QSet<int>> occupiedOrbits() const override { return currentOccupiedOrbits(*container_); }
  // Starts a new reading; while it runs, occupiedOrbits() reports unknown instead of the old set.
  void refreshOccupiedOrbits() override { container_->invalidate(occupiedOrbitsProvider); }
  bool recordingOn(const QString& id) const override { return controller().state().recordingCallIds.contains(id); }
  bool recordingPaused(const QString& id) const override { return controller().state().pausedCallIds.contains(id); }
  bool videoConferenceOn(const QString& id) const override {
    return controller().state().conferenceCallIds.contains(id);
  }

  QCoro::Task<void> blindTransfer(QString callId, QString target) override {
    CallFeaturesController& c = controller();
    QCoro::Task<void> running = c.blindTransfer(std::move(callId), std::move(target));
    co_await std::move(running);
    throwNoticeOf(c);
  }
  QCoro::Task<void> attendedTransfer(QString callId, QString otherCallId) override {
    CallFeaturesController& c = controller();
    QCoro::Task<void> running = c.attendedTransfer(std::move(callId), std::move(otherCallId));
    co_await std::move(running);
    throwNoticeOf(c);
  }
  QCoro::Task<QString> park(QString callId, int orbit) override {
    CallFeaturesController& c = controller();
    QCoro::Task<void> running = c.park(std::move(callId), orbit);
    co_await std::move(running);
    // A failure leaves by exception here, so parkResult is only read after a park without a
    // notice. An absent result comes back as an empty string.
    throwNoticeOf(c);
    co_return c.state().parkResult.value_or(QString());
  }
  QCoro::Task<void> unparkOrbit(int orbit) override {
    CallFeaturesController& c = controller();
    QCoro::Task<void> running = c.unparkOrbit(orbit);
    co_await std::move(running);
    throwNoticeOf(c);
  }
  // The people are dialled one after the other long after the sheet closed: what becomes of
  // each reaches the call screen's notice from the controller.
  QCoro::Task<void> addParticipants(QList<QPair<QString, QString>> namesAndNumbers) override {
    // Subscribed before the first number is dialled, so that no notice is missed. There is no
    // throwNoticeOf() here, as the outcomes go to callNoticeProvider.
    followNotices();
    CallFeaturesController& c = controller();
    QCoro::Task<void> running = c.addParticipants(std::move(namesAndNumbers));
    co_await std::move(running);
  }
  QCoro::Task<void> dialFurther(QString number) override {
    QCoro::Task<void> running = phone_->dialFurther(std::move(number));
    co_await std::move(running);
  }
  QCoro::Task<void> startAnotherCall(QString number) override {
    CallFeaturesController& c = controller();
    QCoro::Task<void> running = c.startAnotherCall(std::move(number));
    co_await std::move(running);
    throwNoticeOf(c);
  }
  QCoro::Task<void> toggleRecording(QString callId) override {
    CallFeaturesController& c = controller();
    QCoro::Task<void> running = c.toggleRecording(std::move(callId));
    co_await std::move(running);
    throwNoticeOf(c);
  }
  QCoro::Task<void> toggleRecordingPause(QString callId) override {
    CallFeaturesController& c = controller();
    QCoro::Task<void> running = c.toggleRecordingPause(std::move(callId));
    co_await std::move(running);
    throwNoticeOf(c);
  }
  QCoro::Task<bool> setVideoConference(QString callId, bool on) override {
    CallFeaturesController& c = controller();
    // Both branches give the same kind of task; a notice throws before the result is returned.
    QCoro::Task<bool> running = on ? c.startVideoConference(callId) : c.endVideoConference(callId);
    const bool done = co_await std::move(running);
    throwNoticeOf(c);
    co_return done;
  }
  bool canMove(const CallInfo& call) const override {
    // The call of the active account, with a full user session.
    if (!auth::hasUserSession(container_->read(auth::authStateProvider))) return false;
    core::AccountServices* services = container_->read(core::accountServicesProvider);
    const QString active = services ? services->activeAccountId().value_or(QString()) : QString();
    // A call without a line counts as one of the active account. With no active account the id is
    // empty, so a call that names a line cannot be moved.
    return !call.lineId || *call.lineId == active;
  }
  QObject* makeMoveSheet(const QString& callId) override {
    std::shared_ptr<core::ApiClient> api = container_->read(core::apiClientProvider);
    if (!api) return nullptr;
    const platform::AsyncValue<std::optional<QString>> mine = container_->read(storedSipDeviceId);
    // If the stored device id is not read yet, the sheet gets none and cannot tell this
    // installation apart. The sheet is created without a parent and starts loading before it is
    // returned.
    auto* sheet = new MoveCallSheetState(api, callId, mine.hasValue() ? mine.value() : std::nullopt);
    sheet->load();
    return sheet;
  }
  platform::Subscription onChanged(std::function<void()> changed) override {
    auto controller = std::make_shared<platform::Subscription>(
        container_->listen(callFeaturesControllerProvider, [changed](const CallFeaturesState&) { changed(); }));
    // The park sheets mark the orbits in use, with the server's codes, once they are read.
    auto orbits = std::make_shared<platform::Subscription>(
        container_->listen(occupiedOrbitsProvider, [changed](const platform::AsyncValue<QSet<int>>&) { changed(); }));
    auto plan = std::make_shared<platform::Subscription>(container_->listen(
        parkDialPlanProvider, [changed](const platform::AsyncValue<call::ParkDialPlan>&) { changed(); }));
    // The caller holds one subscription for three sources; cancelling it ends all of them, which
    // is why the callback shares their ownership.
    return platform::Subscription([controller, orbits, plan] {
      controller->cancel();
      orbits->cancel();
      plan->cancel();
    });
  }

 private:
  CallFeaturesController& controller() const { return container_->readNotifier(callFeaturesControllerProvider); }
  void followNotices() {
    // One subscription serves all later calls of addParticipants(); a second would pass each
    // notice on twice.
    if (notices_) return;
    platform::ProviderContainer* c = container_;
    // Remembers the notice passed on last. It is shared with the callback, which captures the
    // container and this record but not this object.
    auto last = std::make_shared<CallNoticeState>();
    notices_ = c->listen(callFeaturesControllerProvider, [c, last](const CallFeaturesState& s) {
      // A cleared notice also clears the record, so the same failure counts as new afterwards:
      // busy, none, busy is passed on twice, busy, busy only once.
      if (!s.notice) {
        *last = {};
        return;
      }
      // The same members in both enumerations.
      const CallNoticeState n{
          static_cast<InCallNotice>(static_cast<int>(*s.notice)), s.noticeDetail, s.noticeCode,
          s.addFailure ? std::optional<ui::AddFailure>(static_cast<ui::AddFailure>(static_cast<int>(*s.addFailure)))
                       : std::nullopt};
      // The controller's state also changes for other reasons, such as recording, while a notice
      // stands; those updates end here.
      if (n == *last) return;
      *last = n;
      c->readNotifier(callNoticeProvider).setStateIfChanged(n);
    });
  }
  platform::ProviderContainer* container_;
  std::shared_ptr<CallFeatureActions> phone_;
  platform::Subscription thisDevice_;
  platform::Subscription parkPlan_;
  std::optional<platform::Subscription> notices_;
};

// Keeps the speaker list and the id of the chosen one in memory. An empty selected_ stands for the
// system default, which the screen knows as "default"; select() and selectedId() translate between
// the two.
class DeviceAudioOutputs final : public AudioOutputSource {
 public:
  explicit DeviceAudioOutputs(platform::ProviderContainer& c) : container_(&c) {
    // The list is there when the constructor returns, but the saved choice is read in the
    // background; until it arrives selectedId() answers "default".
    speakers_ = listMediaDevices().outputs;
    platform::detach(loadChoice(), QStringLiteral("[call ui] audio output"));
  }

  QList<AudioOutputChoice> choices() const override { return audioOutputChoicesOf(speakers_); }
  std::optional<QString> selectedId() const override {
    // A chosen device that is no longer listed, such as an unplugged headset, is reported as
    // "default", so the picker still has a selected row.
    for (const MediaDevice& d : speakers_)
      if (d.id == selected_) return selected_;
    return QStringLiteral("default");
  }
  QCoro::Task<void> select(QString id) override {
    // Looked up before the first await, because refresh() may replace speakers_ while the settings
    // load.
    QString label;
    for (const MediaDevice& d : speakers_)
      if (d.id == id) label = d.label;
    const QString device = id == u"default" ? QString() : id;
    std::shared_ptr<AudioSettingsStore> store = container_->read(audioSettingsStoreProvider);
    if (store) {
      // The current settings are loaded first so that the change sets only the output's id and
      // label on top of them. Saving comes before switching: if either step throws, the sound
      // stays where it was and selected_ keeps its value.
      QCoro::Task<AudioSettings> loading = store->load();
      const AudioSettings current = co_await std::move(loading);
      AudioSettings::Change change;
      change.outputId = device;
      change.outputLabel = device.isEmpty() ? QString() : label;
      QCoro::Task<void> saving = store->save(current.copyWith(change));
      co_await std::move(saving);
    }
    // Calls in progress move over first, then the tones; listeners hear of it when selected_
    // already holds the new device.
    SessionAudio::setAudioOutputOfOpenSessions(device);
    container_->readNotifier(toneOutputDeviceProvider).setStateIfChanged(device);
    selected_ = device;
    emit changed();
  }
  void refresh() override {
    QList<MediaDevice> now = listMediaDevices().outputs;
    // An unchanged list ends here without a signal, so opening the picker again causes no needless
    // rebuild.
    if (now == speakers_) return;
    speakers_ = std::move(now);
    // The saved choice may be among the new ones.
    platform::detach(loadChoice(), QStringLiteral("[call ui] audio output"));
    emit changed();
  }

 private:
  QCoro::Task<void> loadChoice() {
    std::shared_ptr<AudioSettingsStore> store = container_->read(audioSettingsStoreProvider);
    if (!store) co_return;
    // The object may be destroyed while the settings load; the pointer then turns null and the
    // result is dropped.
    QPointer<DeviceAudioOutputs> self(this);
    QCoro::Task<std::optional<AudioSettings>> loading =
        platform::valueOrNothing([store] { return store->load(); }, "call ui", "audio output choice unreadable");
    const std::optional<AudioSettings> s = co_await std::move(loading);
    if (!s || !self) co_return;
    // Matched against the speakers as they are after the await, by id and label. Unreadable
    // settings never get here and leave the selection alone.
    selected_ = pickDevice(s->outputId, s->outputLabel, speakers_);
    emit changed();
  }

  platform::ProviderContainer* container_;
  QList<MediaDevice> speakers_;
  QString selected_;
};

}  // namespace

QList<AudioOutputChoice> audioOutputChoicesOf(const QList<MediaDevice>& speakers) {
  // The default entry comes first and is always present, so no speakers give one choice and two
  // speakers give three.
  QList<AudioOutputChoice> out{{QStringLiteral("default"), AudioRoute::speaker, QString()}};
  for (const MediaDevice& d : speakers) {
    // BlueZ is the Linux Bluetooth stack, and its name in the id marks the route: "bluez_output.1"
    // becomes bluetooth, "alsa_output.pci" wired.
    const bool bluetooth = d.id.contains(QStringLiteral("bluez"), Qt::CaseInsensitive);
    out << AudioOutputChoice{d.id, bluetooth ? AudioRoute::bluetooth : AudioRoute::wired, d.label};
  }
  return out;
}

ParkDialPlan currentParkDialPlan(platform::ProviderContainer& container) {
  const platform::AsyncValue<call::ParkDialPlan> plan = container.read(parkDialPlanProvider);
  // Before the plan is read, or without a value after a failure, the screen's default plan
  // applies. The two plan types are separate, so a new field has to be copied here and in
  // UnparkSheetState::rebuild().
  if (!plan.hasValue()) return {};
  const call::ParkDialPlan& p = plan.value();
  return ParkDialPlan{p.prefix, p.park, p.unpark, p.orbits};
}

std::optional<QSet<int>> currentOccupiedOrbits(platform::ProviderContainer& container) {
  // Unknown while a read runs (the sheets open with a fresh one) and after a failed read.
  const platform::AsyncValue<QSet<int>> v = container.read(occupiedOrbitsProvider);
  // hasValue() alone is not enough, as an older set can still be there during a new read. An empty
  // set means that no orbit is in use, nullopt that nobody knows.
  if (v.hasValue() && !v.hasError() && !v.isLoading()) return v.value();
  return std::nullopt;
}

std::shared_ptr<CallFeatureActions> makeControllerCallFeatures(platform::ProviderContainer& container) {
  return std::make_shared<ControllerCallFeatures>(container);
}

std::shared_ptr<AudioOutputSource> makeDeviceAudioOutputs(platform::ProviderContainer& container) {
  return std::make_shared<DeviceAudioOutputs>(container);
}

}  // namespace tarn::call::ui
