// The devices page of the settings (microphone, speaker, camera and the microphone test); a
// speaker chosen there moves calls under way and the call tones at once, a microphone the
// calls' capture.
#include "app/call/audio/audio_devices_state.h"
#include "app/call/audio/call_tones.h"
#include "app/call/media/media_session.h"
#include "app/platform/screens/screen_states.h"
#include "app/registry/feature_registry.h"
#include "app/registry/shell_services.h"

#include <QtCore/QPointer>

namespace {

// Wires the section to the rest of the app. deps.devices and meterEngine are left at their
// defaults, so the constructor fills in the system's device list.
tarn::platform::ScreenState* makeAudioDevicesState() {
  using tarn::call::AudioDevicesState;
  AudioDevicesState::Deps deps;
  tarn::platform::ProviderContainer* container = tarn::platform::ViewModel::defaultContainer();
  // Without a container there is no store: the page then works on default settings and saves
  // nothing.
  if (container) deps.store = container->read(tarn::call::audioSettingsStoreProvider);
  // The shell is looked up at each call, so texts requested before it exists come back as their
  // key and later ones are translated.
  deps.text = [](const QString& key) {
    const tarn::shell::ShellServices* shell = tarn::shell::shellServices();
    return shell ? shell->text(key) : key;
  };
  // Open calls are moved directly, while the tones take their device from the provider, which the
  // tone players read through toneOutput.
  deps.outputChosen = [container](const QString& id) {
    tarn::call::SessionAudio::setAudioOutputOfOpenSessions(id);
    if (container) container->readNotifier(tarn::call::toneOutputDeviceProvider).setStateIfChanged(id);
  };
  deps.inputChosen = [](const QString& id) { tarn::call::SessionAudio::setAudioInputOfOpenSessions(id); };
  return new AudioDevicesState(std::move(deps));
}

}  // namespace

// The name matches the one AudioDevicesState passes to ScreenState; change them together.
TARN_SCREEN_STATE(AudioDevicesSection) { return makeAudioDevicesState(); }

TARN_FEATURE(audioDevices) {
  r.addRoute({QStringLiteral("/settings/audio"), QStringLiteral("qrc:/Tarn/Call/AudioDevicesPage.qml"), false});
  // The row opens the page by the path registered above, so the two strings must stay equal.
  r.settingsRows().add({QStringLiteral("audio-devices"), QStringLiteral("app.settings.audio.title"),
                        QStringLiteral("/settings/audio"), 20});
  // AudioDevicesState asks for its texts by these same keys as plain strings. A key renamed in one
  // place alone is not caught by the compiler.
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{
        {QStringLiteral("app.settings.audio.title"), QStringLiteral("Audio and video devices")},
        {QStringLiteral("app.settings.audio.input"), QStringLiteral("Microphone")},
        {QStringLiteral("app.settings.audio.speaker"), QStringLiteral("Speaker")},
        {QStringLiteral("app.settings.audio.camera"), QStringLiteral("Camera")},
        {QStringLiteral("app.settings.audio.system_default"), QStringLiteral("System default")},
        {QStringLiteral("app.settings.audio.devices_none"), QStringLiteral("No devices found")},
        {QStringLiteral("app.settings.audio.mic_test"), QStringLiteral("Test microphone")},
        {QStringLiteral("app.settings.audio.mic_test_stop"), QStringLiteral("Stop test")},
        {QStringLiteral("app.settings.audio.mic_test_hint"), QStringLiteral("Speak and watch the level move")},
        {QStringLiteral("app.settings.audio.mic_test_denied"),
         QStringLiteral("The microphone is not allowed for this app")},
        {QStringLiteral("app.settings.audio.mic_level"), QStringLiteral("Microphone level")},
        {QStringLiteral("app.settings.audio.close"), QStringLiteral("Close")},
    };
  });
}
