/*
 * Resolves a text key in steps: the catalogue given to the constructor is asked first, then the
 * constexpr table below, and failing both the key itself is the text. A catalogue answer is
 * returned as it comes, while built-in text still has its placeholders filled here. The free
 * functions share one process-wide lookup that installAppText sets and appText reads. appCatalogue
 * wraps that lookup in the optional-returning form CallUiTexts needs, so a key the app does not
 * know still reaches the table.
 */
#include "app/callscreen/call_ui_texts.h"

#include "app/core/l10n/message_format.h"

#include <QtCore/QDebug>

#include <array>
#include <utility>

namespace tarn::call::ui {

namespace {

// Both pointers refer to string literals, which live as long as the program, so the table can be
// constexpr. Keys must stay ASCII because builtIn compares them as Latin-1; texts are read as
// UTF-8 and may hold characters such as the ellipsis.
struct Entry {
  const char* key;
  const char* text;
};

// clang-format off
constexpr std::array kBuiltIn{
    Entry{"app.dialer.title", "Keypad"},
    Entry{"app.dialer.backspace", "Delete last digit"},
    Entry{"app.dialer.clear_hint", "Touch and hold to clear"},
    Entry{"app.dialer.redial", "Call again {number}"},
    Entry{"app.dialer.paste", "Paste number"},
    Entry{"app.dialer.paste_invalid", "The clipboard does not hold a phone number."},
    Entry{"app.call.speaker", "Speaker"},
    Entry{"app.call.audio", "Audio"},
    Entry{"app.call.audio_output", "Play call audio on"},
    Entry{"app.call.route.earpiece", "Phone"},
    Entry{"app.call.route.speaker", "Speaker"},
    Entry{"app.call.route.bluetooth", "Bluetooth"},
    Entry{"app.call.route.wired", "Headset"},
    Entry{"app.call.route.failed", "Could not switch the audio output."},
    Entry{"app.call.route.bt_permission", "Allow Bluetooth"},
    Entry{"app.call.route.bt_permission_hint", "Needed to use a headset, car kit or earbuds for calls."},
    Entry{"app.call.add_call", "Add call"},
    Entry{"app.call.on_hold_by", "On hold by {name}"},
    Entry{"app.call.transfer_label", "Transfer"},
    Entry{"app.call.transfer.title", "Transfer call"},
    Entry{"app.call.transfer.target", "Transfer to"},
    Entry{"app.call.transfer.blind", "Transfer now"},
    Entry{"app.call.transfer.attended", "Transfer to {other}"},
    Entry{"app.call.conference", "Merge calls"},
    Entry{"app.call.record", "Record"},
    Entry{"app.call.recording", "Recording"},
    Entry{"app.call.recording_paused", "Recording paused"},
    Entry{"app.crm_pop.from", "From {source}"},
    Entry{"app.customer.panel_title", "About this customer"},
    Entry{"app.customer.open_items", "Still open"},
    Entry{"app.customer.last_contacts", "Last contacts"},
    Entry{"app.customer.mood_negative", "Unhappy last time"},
    Entry{"app.customer.call", "Call"},
    Entry{"app.customer.message", "Message"},
    Entry{"app.jira_pop.title", "Jira Service Management"},
    Entry{"app.jira_pop.checking", "Checking Jira\u2026"},
    Entry{"app.jira_pop.no_requests", "No open requests"},
    Entry{"app.jira_pop.open", "{count} open requests"},
    Entry{"app.jira_pop.organization", "Organization: {name}"},
    Entry{"app.jira_pop.priority", "Priority {priority}"},
    Entry{"app.jira_pop.sla_ok", "SLA on track"},
    Entry{"app.jira_pop.sla_at_risk", "SLA at risk"},
    Entry{"app.jira_pop.sla_breached", "SLA breached"},
    Entry{"app.jira_pop.sla_paused", "SLA paused"},
    Entry{"app.call.park_label", "Park"},
    Entry{"app.call.parked", "Call parked on {slot}"},
    Entry{"app.call.unavailable", "Not available on this server yet"},
    Entry{"app.call.feature_failed", "The action did not work. Try again."},
    Entry{"app.call.waiting", "Waiting call from {caller}"},
    Entry{"app.call.hold_and_answer", "Hold current and answer"},
    Entry{"app.call.end_and_answer", "End current and answer"},
    Entry{"app.call.on_hold_with", "On hold: {caller}"},
    Entry{"app.call.switch", "Switch"},
    Entry{"app.call.switch_to", "Switch to {caller}"},
    Entry{"app.call.dtmf_sent", "Keys sent"},
    Entry{"app.call.close", "Close"},
    Entry{"app.call.in_call_with", "Call with {caller}"},
    Entry{"app.call.timer", "Call time {time}"},
    Entry{"app.call.video.camera_denied",
          "TarnPhone may not use the camera. Allow camera access in Settings; the call goes on with audio."},
    Entry{"app.call.minimize", "Minimize"},
    Entry{"app.call.video.grid_label",
          "Group video call, {count, plural, one {# other participant} other {# other participants}}"},
    Entry{"app.call.video.participant_n", "Participant {n}"},
    Entry{"app.call.video.pin_hint", "Tap to pin this video"},
    Entry{"app.call.video.unpin_hint", "Tap to unpin this video"},
    Entry{"app.call.video.tile_camera_off", "{name}, camera off"},
    Entry{"app.call.video.tile_live", "{name}, video on"},
    Entry{"app.call.video.tile_muted", "{label}, muted"},
    Entry{"app.call.video.tile_speaking", "{label}, speaking"},
    Entry{"app.call.video.tile_pinned", "{label}, pinned"},
    Entry{"app.call.video.tile_sharing", "{name}, sharing their screen"},
    Entry{"app.call.video.you", "You"},
    Entry{"app.call.video.you_sharing", "You, sharing your screen"},
    Entry{"app.call.video.fullscreen", "Full screen"},
    Entry{"app.call.video.collapse", "Exit full screen"},
    Entry{"app.call.ongoing_overlay", "Call with {caller}, tap to return"},
    Entry{"app.stir.passed", "Verified caller"},
    Entry{"app.stir.failed", "Caller not verified"},
    Entry{"app.stir.none", "Caller verification not available"},
};
// clang-format on

bool holdsIcuMessage(const QString& text) {
  // Matches only this exact spelling, with one space after the first comma: a new entry written
  // "{n,plural," would skip the formatter and show its raw pattern. Plain placeholders such as
  // {name} do not match.
  return text.contains(QStringLiteral(", plural,")) || text.contains(QStringLiteral(", select,"));
}

}  // namespace

std::optional<QString> CallUiTexts::builtIn(const QString& key) {
  // A linear scan in which the first match wins, so a second entry with the same key would never
  // be reached.
  for (const Entry& e : kBuiltIn)
    if (key == QLatin1String(e.key)) return QString::fromUtf8(e.text);
  return std::nullopt;
}

int CallUiTexts::builtInCount() { return static_cast<int>(kBuiltIn.size()); }

QString CallUiTexts::text(const QString& key, const QVariantMap& args) const {
  // Any engaged optional ends the lookup, even one holding an empty string. The arguments went to
  // the catalogue, so no replacement follows on this path.
  if (catalogue_)
    if (std::optional<QString> own = catalogue_(key, args)) return *own;
  QString base = builtIn(key).value_or(key);
  if (holdsIcuMessage(base)) {
    // If formatting throws, the assignment does not happen: base keeps the raw pattern, and the
    // caller gets readable text and a log line instead of an exception.
    try {
      // The table is English, so its plural rules are too, whatever language the app shows. With
      // count = 3 the grid label becomes "Group video call, 3 other participants"; with count = 1
      // it ends in "1 other participant".
      base = core::renderMessage(base, args, QStringLiteral("en"));
    } catch (const std::exception& e) {
      qWarning().noquote() << "[call ui] the built-in text" << key << "does not format:" << e.what();
    }
  }
  // With slot = 71, "Call parked on {slot}" becomes "Call parked on 71". A placeholder without an
  // argument stays visible as written, and an argument without a placeholder changes nothing.
  for (auto it = args.cbegin(); it != args.cend(); ++it) base.replace(u'{' + it.key() + u'}', it.value().toString());
  return base;
}

namespace {
AppText& installedAppText() {
  // Built on first use, so installing or reading it does not depend on the order in which other
  // static objects are initialised.
  static AppText text;
  return text;
}
}  // namespace

// Replaces the earlier lookup; installing an empty function brings back the state where every key
// shows as itself.
void installAppText(AppText text) { installedAppText() = std::move(text); }

QString appText(const QString& key, const QVariantMap& args) {
  const AppText& text = installedAppText();
  return text ? text(key, args) : key;
}

CallUiTexts::Catalogue appCatalogue() {
  return [](const QString& key, const QVariantMap& args) -> std::optional<QString> {
    // Tested on each lookup, not when the catalogue is made, so a catalogue created before
    // installAppText starts answering once that has run.
    if (!installedAppText()) return std::nullopt;
    const QString shown = appText(key, args);
    // A key the app has no text for comes back as itself.
    if (shown == key) return std::nullopt;
    return shown;
  };
}

}  // namespace tarn::call::ui
