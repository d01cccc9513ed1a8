#pragma once
// The rows of the audio output picker, the same in the call's audio sheet and on the Sounds
// settings page: a named headset by its label with its kind below, any other output by its
// kind; the current one selected; keys "route-" and the kind, with a counter where a kind
// repeats. Threading: any.

#include "app/callscreen/call_features.h"
#include "app/callscreen/call_screen_state.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tarn::call::ui {

int audioRouteIcon(AudioRoute route);
// `text` looks up a text key (the route names "app.call.route.<kind>").
QList<CallUiRow> audioOutputRows(const QList<AudioOutputChoice>& choices, const std::optional<QString>& selectedId,
                                 const std::function<QString(const QString& key)>& text);

}  // namespace tarn::call::ui
