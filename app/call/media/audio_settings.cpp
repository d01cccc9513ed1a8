/*
 * Converts the stored device choice to JSON and back, filters the engine's device list, and works
 * out which call-audio route is in use. AudioSettingsStore saves through toJson and loads through
 * fromJson, so both must use the same key names. pickDevice then matches a stored id and label
 * against a list of present devices. Routing is separate: routingFromDevices computes a state from
 * a device snapshot, while BasicAudioRouteController holds one state and passes its changes
 * through setAudioRouting, which signals only real differences.
 */
#include "app/call/media/audio_settings.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QSet>

namespace tarn::call {

// An absent field keeps its value, while a present empty string overwrites it. Setting inputId to
// "" therefore drops the choice, because pickDevice reads an empty id as none. Change has no
// processing flags, so those are carried over as they are.
AudioSettings AudioSettings::copyWith(const Change& c) const {
  AudioSettings n = *this;
  if (c.inputId) n.inputId = *c.inputId;
  if (c.inputLabel) n.inputLabel = *c.inputLabel;
  if (c.outputId) n.outputId = *c.outputId;
  if (c.outputLabel) n.outputLabel = *c.outputLabel;
  if (c.cameraId) n.cameraId = *c.cameraId;
  if (c.cameraLabel) n.cameraLabel = *c.cameraLabel;
  return n;
}

QJsonObject AudioSettings::toJson() const {
  return QJsonObject{
      {QStringLiteral("inputId"), inputId},
      {QStringLiteral("inputLabel"), inputLabel},
      {QStringLiteral("outputId"), outputId},
      {QStringLiteral("outputLabel"), outputLabel},
      {QStringLiteral("cameraId"), cameraId},
      {QStringLiteral("cameraLabel"), cameraLabel},
      {QStringLiteral("processing"), QJsonObject{{QStringLiteral("echoCancellation"), processing.echoCancellation},
                                                 {QStringLiteral("noiseSuppression"), processing.noiseSuppression},
                                                 {QStringLiteral("autoGainControl"), processing.autoGainControl}}}};
}

AudioSettings AudioSettings::fromJson(const std::optional<QString>& text) {
  AudioSettings s;
  if (!text || text->isEmpty()) return s;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return s;
  const QJsonObject o = doc.object();
  // A missing key or a value that is not a string reads as empty, so one bad field does not
  // discard the others.
  auto str = [&](const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
  };
  s.inputId = str("inputId");
  s.inputLabel = str("inputLabel");
  s.outputId = str("outputId");
  s.outputLabel = str("outputLabel");
  s.cameraId = str("cameraId");
  s.cameraLabel = str("cameraLabel");
  const QJsonValue p = o.value(QStringLiteral("processing"));
  if (p.isObject()) {
    const QJsonObject po = p.toObject();
    // Only a stored JSON false turns a flag off. A missing key or another type, such as the number
    // 0, gives true, in line with the defaults of AudioProcessing.
    auto flag = [&](const char* key) {
      const QJsonValue v = po.value(QLatin1String(key));
      return v.isBool() ? v.toBool() : true;
    };
    s.processing = {flag("echoCancellation"), flag("noiseSuppression"), flag("autoGainControl")};
  }
  return s;
}

const platform::Provider<std::shared_ptr<AudioSettingsStore>> audioSettingsStoreProvider(
    QStringLiteral("audioSettingsStore"), [](platform::Ref& ref) -> std::shared_ptr<AudioSettingsStore> {
      core::AccountServices* services = nullptr;
      // Both a ProviderError and null services end in a null store, so whoever reads this provider
      // must check the pointer before calling load() or save().
      try {
        services = ref.read(core::accountServicesProvider);
      } catch (const platform::ProviderError&) {
        return nullptr;
      }
      return services ? std::make_shared<AudioSettingsStore>(services->secureStore()) : nullptr;
    });

QCoro::Task<AudioSettings> AudioSettingsStore::load() const {
  // No text reads as the defaults.
  QCoro::Task<std::optional<QString>> reading =
      platform::valueOr([this] { return store_->read(kAudioSettingsKey); }, std::optional<QString>(), "call.media",
                        "the audio settings were not read; the defaults apply");
  const std::optional<QString> text = co_await std::move(reading);
  co_return AudioSettings::fromJson(text);
}

// The settings come by value so that the coroutine owns its copy while the write is pending.
// Unlike load(), nothing is caught here: a failed write reaches the awaiting caller.
QCoro::Task<void> AudioSettingsStore::save(AudioSettings settings) const {
  const std::optional<QString> text =
      QString::fromUtf8(QJsonDocument(settings.toJson()).toJson(QJsonDocument::Compact));
  QString key = kAudioSettingsKey;
  co_await store_->write(std::move(key), text);
}

MediaDeviceLists sortMediaDevices(const QList<platform::media::MediaDeviceInfo>& devices) {
  MediaDeviceLists lists;
  QSet<QString> seen;
  for (const auto& d : devices) {
    if (d.deviceId.isEmpty()) continue;
    // The kind is part of the key because an input and an output may share an id:
    // "audioinput/default" and "audiooutput/default" both stay, while a second
    // "audioinput/default" is dropped.
    const QString key = d.kind + u'/' + d.deviceId;
    if (seen.contains(key)) continue;
    seen.insert(key);
    const MediaDevice m{d.deviceId, d.label.isEmpty() ? d.deviceId : d.label};
    // A device of any other kind lands in no list.
    if (d.kind == u"audioinput")
      lists.inputs << m;
    else if (d.kind == u"audiooutput")
      lists.outputs << m;
    else if (d.kind == u"videoinput")
      lists.cameras << m;
  }
  return lists;
}

MediaDeviceLists listMediaDevices() { return sortMediaDevices(platform::media::MediaEngine::enumerateDevices()); }

// The id is tried on all candidates before the label, so an exact id wins even over an earlier
// entry with the same label. The label helps when a device comes back under a new id: stored "a1"
// / "Headset" against a candidate "b2" / "Headset" gives "b2". Without a stored id the label is
// not tried.
QString pickDevice(const QString& storedId, const QString& storedLabel, const QList<MediaDevice>& candidates) {
  if (storedId.isEmpty()) return {};
  for (const auto& c : candidates)
    if (c.id == storedId) return c.id;
  if (!storedLabel.isEmpty())
    for (const auto& c : candidates)
      if (c.label == storedLabel) return c.id;
  return {};
}

// Unlike sortMediaDevices, this keeps empty ids, repeats and empty labels just as they were
// reported.
QList<MediaDevice> devicesOfKind(const QList<platform::media::MediaDeviceInfo>& devices, const QString& kind) {
  QList<MediaDevice> out;
  for (const auto& d : devices)
    if (d.kind == kind) out << MediaDevice{d.deviceId, d.label};
  return out;
}

// -60 dBFS gives 0, -30 gives 0.5 and 0 gives 1. Values outside that range are clamped, so
// negative infinity for silence also gives 0.
double levelFromDbfs(double dbfs) { return std::clamp((dbfs + 60.0) / 60.0, 0.0, 1.0); }

QString AudioOutputDevice::toString() const {
  return QStringLiteral("AudioOutputDevice(") + id + QStringLiteral(", ") +
         (type ? types::memberName(*type) : QStringLiteral("null")) + QStringLiteral(", ") + label + u')';
}

QString AudioRoutingState::toString() const {
  QStringList r, d;
  for (auto x : routes) r << types::memberName(x);
  for (const auto& x : devices) d << x.toString();
  return QStringLiteral("AudioRoutingState([") + r.join(QStringLiteral(", ")) + QStringLiteral("], active=") +
         (active ? types::memberName(*active) : QStringLiteral("null")) + QStringLiteral(", devices=[") +
         d.join(QStringLiteral(", ")) + QStringLiteral("], activeId=") + activeId.value_or(QStringLiteral("null")) +
         QStringLiteral(", btMissing=") + (btMissing ? QStringLiteral("true") : QStringLiteral("false")) + u')';
}

AudioRoutingState routingFromDevices(const AudioRoutingState& basic, const std::optional<AudioDeviceSnapshot>& snapshot,
                                     const std::optional<QString>& chosenId, bool btMissing) {
  if (!snapshot || snapshot->devices.isEmpty()) {
    AudioRoutingState state = basic;
    state.btMissing = btMissing;
    return state;
  }
  QSet<QString> ids;
  QList<AudioOutputDevice> unique;
  for (const AudioOutputDevice& d : snapshot->devices) {
    if (ids.contains(d.id)) continue;
    ids.insert(d.id);
    unique << d;
  }
  // A chosen device that is no longer in the snapshot is passed over here, and the snapshot's own
  // active id takes its place.
  const std::optional<QString> selected = chosenId && ids.contains(*chosenId) ? chosenId : snapshot->activeId;
  AudioRoutingState state;
  state.btMissing = btMissing;
  // Looping over the kinds outside and the devices inside does the grouping. If speaker comes
  // before wired in allMembers, a snapshot of wired "w1" then speaker "s1" gives devices s1, w1
  // and routes speaker, wired. A device without a type equals no kind, so it is left out and
  // cannot become active.
  for (AudioRoute kind : types::allMembers<AudioRoute>()) {
    bool present = false;
    for (const AudioOutputDevice& d : unique) {
      if (d.type != kind) continue;
      present = true;
      state.devices << d;
      // active and activeId are set together, so both stay empty when the selected id is unknown
      // or its device has no type.
      if (!state.activeId && selected && d.id == *selected) {
        state.active = kind;
        state.activeId = d.id;
      }
    }
    if (present) state.routes << kind;
  }
  return state;
}

BasicAudioRouteController::BasicAudioRouteController(std::function<bool(QString)> selectOutputDevice,
                                                     std::function<bool(bool)> setSpeakerphone, QObject* parent)
    : QObject(parent),
      selectOutputDevice_(std::move(selectOutputDevice)),
      setSpeakerphone_(std::move(setSpeakerphone)) {}

void BasicAudioRouteController::selectRoute(AudioRoute route) {
  // The check comes before any callback, so a refused route changes nothing. The route list starts
  // empty, so each route is refused until setAudioRouting has supplied one that contains it.
  if (!state_.routes.contains(route))
    throw AudioRouteError(("route " + types::memberName(route) + " is not available").toStdString());
  if (route == AudioRoute::speaker) {
    // Calling an empty std::function would throw, hence the test here and in the branch below. The
    // state moves to the new route even when no callback is set.
    if (setSpeakerphone_) setSpeakerphone_(true);
  } else if (selectOutputDevice_) {
    selectOutputDevice_(recorded_.value(route, types::memberName(route)));
  }
  AudioRoutingState next = state_;
  next.active = route;
  setAudioRouting(next);
}

AudioRoute audioOutputRouteNamed(const QString& name) {
  for (AudioRoute r : types::allMembers<AudioRoute>())
    if (types::memberName(r) == name) return r;
  throw AudioRouteError(("output " + name + " is not available").toStdString());
}

// The id here is a route name, not a device id. It can fail twice: on a name that is no route, and
// on a route missing from the current list.
void BasicAudioRouteController::selectOutput(const QString& id) { selectRoute(audioOutputRouteNamed(id)); }

// This host has no route source to read again: the state stands, so nobody is told.
void BasicAudioRouteController::refresh() { setAudioRouting(state_); }

void BasicAudioRouteController::setAudioRouting(const AudioRoutingState& next) {
  // refresh() relies on this test: it passes the current state, which equals itself and ends here
  // without a signal.
  if (next == state_) return;
  state_ = next;
  // The state is stored before the signal, so a slot that calls state() already sees the new one.
  // After dispose() changes are still stored but no longer announced.
  if (!disposed_) emit stateChanged(state_);
}

void BasicAudioRouteController::dispose() { disposed_ = true; }

}  // namespace tarn::call
