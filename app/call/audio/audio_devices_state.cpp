/*
 * Loads the stored microphone, speaker and camera, offers a chooser for one kind at a time and
 * runs the microphone test. Opening the chooser copies the device list into chooserDevices_ and
 * the row model; a tapped row key is then resolved against that same copy, saved, and shown
 * through settings_. chooser_ holds the kind being chosen, so a choice without an open chooser
 * does nothing. The test's meter feeds level_ through showMicLevel, and the signals tell the view
 * when to read the properties again.
 */
#include "app/call/audio/audio_devices_state.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"

namespace tarn::call {

namespace {

// Row keys are this prefix plus the device id. The two fixed keys below start with it as well,
// which chooseRow has to allow for.
const QString kRowPrefix = QStringLiteral("settings-audio-device-");
const QString kDefaultRow = QStringLiteral("settings-audio-device-default");
const QString kNoneRow = QStringLiteral("settings-audio-device-none");

}  // namespace

// An empty storedId means the system default. With devices "a" and "b" and storedId "b", the
// default row is unchosen and "settings-audio-device-b" is chosen. A stored device that is no
// longer listed leaves no row chosen.
QList<DeviceChoiceRow> deviceChoiceRows(const QList<MediaDevice>& devices, const QString& storedId,
                                        const std::function<QString(const QString&)>& text) {
  QList<DeviceChoiceRow> rows;
  rows.append({kDefaultRow, text(QStringLiteral("app.settings.audio.system_default")), storedId.isEmpty(), true});
  for (const MediaDevice& d : devices) rows.append({kRowPrefix + d.id, d.label, d.id == storedId, true});
  // The default row stays above this one, so the system default can still be picked with no
  // devices present. This row is not selectable.
  if (devices.isEmpty()) rows.append({kNoneRow, text(QStringLiteral("app.settings.audio.devices_none")), false, false});
  return rows;
}

// rows_ is a child of this object, so QObject deletes it and the raw pointer is valid as long as
// the state is. The role names are what the QML delegate reads, and rowKey is what it hands back
// to choose().
AudioDevicesState::AudioDevicesState(Deps deps, QObject* parent)
    : ScreenState(QStringLiteral("AudioDevicesSection"), parent),
      deps_(std::move(deps)),
      rows_(new platform::KeyedListModel<DeviceChoiceRow>(
          [](const DeviceChoiceRow& r) { return r.key; },
          {platform::listRole("rowKey", &DeviceChoiceRow::key), platform::listRole("rowTitle", &DeviceChoiceRow::title),
           platform::listRole("chosen", &DeviceChoiceRow::chosen),
           platform::listRole("selectable", &DeviceChoiceRow::selectable)},
          this)) {
  // Filling the default here lets openChooserFor call deps_.devices without testing it.
  if (!deps_.devices) deps_.devices = [] { return listMediaDevices(); };
}

// Called here and not left to the base class: once this destructor is done, a virtual call no
// longer reaches this class's onEnd.
AudioDevicesState::~AudioDevicesState() { end(); }

void AudioDevicesState::onStart() {
  if (!deps_.store) return;
  auto loading = deps_.store->load();
  // The empty failure handler leaves settings_ at its defaults, so the subtitles name the system
  // default when the settings cannot be loaded.
  applyWhileShown(
      std::move(loading),
      [this](AudioSettings s) {
        settings_ = std::move(s);
        emit settingsShown();
      },
      [](std::exception_ptr) {});
}

void AudioDevicesState::onEnd() { stopMicTest(); }

// Without a text source the key itself is shown.
QString AudioDevicesState::text(const char* key) const {
  const QString k = QLatin1String(key);
  return deps_.text ? deps_.text(k) : k;
}

// Uses the label stored with the choice, so no device listing is needed and an unplugged device
// still shows its name.
QString AudioDevicesState::subtitleFor(const QString& id, const QString& label) const {
  return id.isEmpty() ? text("app.settings.audio.system_default") : label;
}

QString AudioDevicesState::inputSubtitle() const { return subtitleFor(settings_.inputId, settings_.inputLabel); }
QString AudioDevicesState::speakerSubtitle() const { return subtitleFor(settings_.outputId, settings_.outputLabel); }
QString AudioDevicesState::cameraSubtitle() const { return subtitleFor(settings_.cameraId, settings_.cameraLabel); }

QString AudioDevicesState::micTestTitle() const {
  return micTestRunning() ? text("app.settings.audio.mic_test_stop") : text("app.settings.audio.mic_test");
}

QString AudioDevicesState::micTestSubtitle() const {
  return micDenied_ ? text("app.settings.audio.mic_test_denied") : text("app.settings.audio.mic_test_hint");
}

QString AudioDevicesState::chooserTitle() const {
  if (!chooser_) return {};
  switch (*chooser_) {
    case Kind::input:
      return text("app.settings.audio.input");
    case Kind::speaker:
      return text("app.settings.audio.speaker");
    case Kind::camera:
      return text("app.settings.audio.camera");
  }
  return {};
}

// An unknown kind opens nothing.
void AudioDevicesState::openChooser(const QString& kind) {
  std::optional<Kind> k;
  if (kind == QLatin1String("input")) k = Kind::input;
  if (kind == QLatin1String("speaker")) k = Kind::speaker;
  if (kind == QLatin1String("camera")) k = Kind::camera;
  if (!k) return;
  platform::detach(openChooserFor(*k), QStringLiteral("[audio] device chooser"));
}

// Lists the devices anew at each opening, so a device plugged in since the last time appears. A
// listing that throws counts as an empty one, and the sheet still opens with the default and "no
// devices" rows.
QCoro::Task<void> AudioDevicesState::openChooserFor(Kind kind) {
  auto guard = shownGuard();
  MediaDeviceLists lists;
  try {
    lists = deps_.devices();
  } catch (...) {
    platform::noteHandledFailure("call.audio", "shown as no devices");
    lists = {};  // shown as no devices
  }
  if (!guard) co_return;
  chooser_ = kind;
  chooserDevices_ = kind == Kind::input ? lists.inputs : kind == Kind::speaker ? lists.outputs : lists.cameras;
  const QString stored = kind == Kind::input     ? settings_.inputId
                         : kind == Kind::speaker ? settings_.outputId
                                                 : settings_.cameraId;
  // The rows are set before chooserChanged, so a sheet opened by that signal finds them in place.
  rows_->setItems(
      deviceChoiceRows(chooserDevices_, stored, [this](const QString& k) { return deps_.text ? deps_.text(k) : k; }));
  emit chooserChanged();
}

void AudioDevicesState::choose(const QString& rowKey) {
  platform::detach(chooseRow(rowKey), QStringLiteral("[audio] device choice"));
}

// rowKey is taken by value because the coroutine outlives the caller's string across its awaits.
QCoro::Task<void> AudioDevicesState::chooseRow(QString rowKey) {
  if (!chooser_) co_return;
  // Copied before the first await: closeChooser may reset chooser_ while the settings load or
  // save.
  const Kind kind = *chooser_;
  // Both stay empty for the default row, and an empty id is how the system default is stored.
  QString id, label;
  // Tested before the prefix, because the default key carries the prefix too and would be looked
  // up as a device with id "default".
  if (rowKey != kDefaultRow) {
    if (!rowKey.startsWith(kRowPrefix)) co_return;
    const QString wanted = rowKey.mid(kRowPrefix.size());
    const auto it = std::find_if(chooserDevices_.cbegin(), chooserDevices_.cend(),
                                 [&](const MediaDevice& d) { return d.id == wanted; });
    // Also ends a tap on the "no devices" row: its key passes the prefix test, but "none" is
    // sought in an empty list.
    if (it == chooserDevices_.cend()) co_return;
    id = it->id;
    label = it->label;
  }
  auto guard = shownGuard();
  // With a store, the change is applied to freshly loaded settings, since settings_ may still hold
  // defaults if its own load is pending or failed.
  AudioSettings current = settings_;
  if (deps_.store) {
    auto loading = deps_.store->load();
    current = co_await std::move(loading);
  }
  AudioSettings::Change change;
  // The comma joins both assignments under one if, so id and label change together and the other
  // kinds are left unset in the change.
  if (kind == Kind::input) change.inputId = id, change.inputLabel = label;
  if (kind == Kind::speaker) change.outputId = id, change.outputLabel = label;
  if (kind == Kind::camera) change.cameraId = id, change.cameraLabel = label;
  const AudioSettings next = current.copyWith(change);
  if (deps_.store) {
    auto saving = deps_.store->save(next);
    co_await std::move(saving);
  }
  if (kind == Kind::speaker && deps_.outputChosen) deps_.outputChosen(id);
  if (kind == Kind::input && deps_.inputChosen) deps_.inputChosen(id);
  if (!guard) co_return;
  settings_ = next;
  emit settingsShown();
  closeChooser();
}

// Does nothing when already closed, so chooserChanged is emitted just for a real change.
void AudioDevicesState::closeChooser() {
  if (!chooser_) return;
  chooser_.reset();
  chooserDevices_.clear();
  rows_->setItems({});
  emit chooserChanged();
}

void AudioDevicesState::toggleMicTest() {
  if (micTestRunning()) {
    stopMicTest();
    return;
  }
  micDenied_ = false;
  // A meter that exists but has stopped running is replaced here, as micTestRunning is then false.
  meter_ = std::make_unique<MicrophoneLevelMeter>(deps_.meterEngine);
  connect(meter_.get(), &MicrophoneLevelMeter::level, this, &AudioDevicesState::showMicLevel);
  // A failing feed empties the bar until the next level.
  connect(meter_.get(), &MicrophoneLevelMeter::failed, this, [this] {
    if (!isShown()) return;
    level_ = 0;
    emit micLevelChanged();
  });
  // The desktop asks no microphone permission, so a failure here is not a refusal.
  if (!meter_->start(settings_)) meter_.reset();
  emit micTestChanged();
}

void AudioDevicesState::showMicLevel(double reported) {
  if (!isShown()) return;
  // The shown level is worked out from the previous one as well as the reported one, so each call
  // builds on the last.
  level_ = micMeterShown(level_, reported);
  emit micLevelChanged();
}

void AudioDevicesState::stopMicTest() {
  // Lets onEnd call this without a test under way, and without signals.
  if (!meter_) return;
  meter_->stop();
  // The meter is gone before the signals go out, so a handler that reads micTestRunning gets false
  // and the title returns to the start text.
  meter_.reset();
  level_ = 0;
  emit micLevelChanged();
  emit micTestChanged();
}

}  // namespace tarn::call
