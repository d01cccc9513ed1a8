/*
 * Writes the engine's small values as log text and reads an audio endpoint from a host map, where
 * only a missing id makes the result none.
 */
#include "app/call/engine/call_records.h"

#include "app/platform/channels/host_map.h"

namespace tarn::call {

using types::TextForm;

QString MediaState::toString() const {
  return TextForm(u"MediaState").add(u"muted: ", muted).add(u"videoOff: ", videoOff).str();
}

// The retry time takes part in fields() but not in this text, so two unequal statuses can print
// alike.
QString RegistrationStatus::toString() const {
  return TextForm(u"RegistrationStatus", u" ").add(state).addOptional(error).addOptional(connectProblem).str();
}

// Parts are joined by a space alone, so the comma after "ms" belongs to the duration's own text.
QString HandoverReport::toString() const {
  return TextForm(u"HandoverReport", u" ")
      .add(trigger)
      .add(outcome)
      .add(QString::number(duration.count()) + QStringLiteral(" ms,"))
      .add(QString::number(restarts) + QStringLiteral(" restarts"))
      .str();
}

std::optional<AudioEndpoint> AudioEndpoint::fromMap(const QVariantMap& map) {
  const auto id = platform::hostText(map, u"id");
  if (!id) return std::nullopt;
  AudioEndpoint e;
  e.id = *id;
  const auto type = platform::hostText(map, u"type");
  e.type = type ? types::fromName<AudioEndpointType>(*type).value_or(AudioEndpointType::unknown)
                : AudioEndpointType::unknown;
  e.name = platform::hostText(map, u"name").value_or(QString());
  return e;
}

QString AudioEndpoint::toString() const { return TextForm(u"AudioEndpoint").add(type).add(id).str(); }

}  // namespace tarn::call
