/*
 * Builds the picker rows for a list of audio outputs, with an icon and a text for each kind,
 * looking texts up only through the function passed in.
 */
#include "app/callscreen/audio_output_rows.h"

#include "app/callscreen/call_screen_parts.h"

namespace tarn::call::ui {

int audioRouteIcon(AudioRoute route) {
  switch (route) {
    case AudioRoute::earpiece:
      return 0xE134;
    case AudioRoute::speaker:
      return 0xE1AB;
    case AudioRoute::bluetooth:
      return 0xE05C;
    case AudioRoute::wired:
      return 0xE0F1;
  }
  // Reached only by a value outside the enumeration; it falls back to the speaker's icon.
  return 0xE1AB;
}

QList<CallUiRow> audioOutputRows(const QList<AudioOutputChoice>& choices, const std::optional<QString>& selectedId,
                                 const std::function<QString(const QString& key)>& text) {
  // Keys are matched to choices by position, so keys[i] belongs to choices[i].
  const QStringList keys = audioOutputKeys(choices, QStringLiteral("route-"));
  QList<CallUiRow> rows;
  for (qsizetype i = 0; i < choices.size(); ++i) {
    const AudioOutputChoice& c = choices[i];
    const QString routeText = text(QStringLiteral("app.call.route.") + audioRouteName(c.type));
    const bool named = isNamedDeviceChoice(c);
    // A named device shows its trimmed label with the kind as detail; otherwise the kind is the
    // label and the detail stays empty. Without a selectedId no row is selected.
    CallUiRow r = makeRow(keys[i], named ? c.label.trimmed() : routeText, named ? routeText : QString(),
                          audioRouteIcon(c.type), selectedId && c.id == *selectedId);
    r.kind = QStringLiteral("output");
    // AudioOutputPickerState::choose() reads the output id back from here.
    r.value = c.id;
    rows << r;
  }
  return rows;
}

}  // namespace tarn::call::ui
