/*
 * Decodes the assistant's JSON strictly, encodes it again, and derives from the decoded state what
 * the desk shows. Each fromJson reads through Reader, which throws core::DecodeError on a missing
 * or mistyped required field, so no half-filled record is returned. Edits leave as an
 * AssistantSettingsUpdate merged over the current settings. assistantLook makes the central
 * decision, on which the desk snapshot and the state text build. Pauses are measured against the
 * state's own `at`, not the clock, so the results for one state agree with each other.
 */
#include "app/ai/public/assistant_records.h"

#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLocale>

#include <cmath>

namespace tarn::ai {
namespace {

// The modes parseAssistantMode searches. A mode left out of this list would be read back as
// screen, even with a wire name of its own.
constexpr AssistantMode kModes[] = {AssistantMode::screen, AssistantMode::dnd, AssistantMode::business,
                                    AssistantMode::spamOnly, AssistantMode::auto_};

// Builds messages such as: AssistantPolicy: "paused" is not a bool. The three arguments go in with
// one arg call, so a percent sign inside a key from the reply is not taken for a placeholder.
[[noreturn]] void fail(const char* record, const QString& key, const char* problem) {
  throw core::DecodeError(
      QStringLiteral("%1: \"%2\" %3").arg(QLatin1String(record), key, QLatin1String(problem)).toStdString());
}

// Typed access to one JSON object, with the record's name kept for error messages. It holds the
// object by reference, so it must not outlive it. An absent key and an explicit null count as the
// same thing throughout.
struct Reader {
  const char* record;
  const QJsonObject& o;

  QJsonValue required(const char* key) const {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) fail(record, QLatin1String(key), "is missing");
    return v;
  }
  bool present(const char* key) const {
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
  }
  QString text(const char* key) const {
    const QJsonValue v = required(key);
    if (!v.isString()) fail(record, QLatin1String(key), "is not a text");
    return v.toString();
  }
  bool boolean(const char* key) const {
    const QJsonValue v = required(key);
    if (!v.isBool()) fail(record, QLatin1String(key), "is not a bool");
    return v.toBool();
  }
  // JSON numbers are read as doubles, which hold every whole number exactly only up to 2^53, so
  // larger magnitudes are refused. The check also has to come before the cast, because casting an
  // out-of-range double to an integer is undefined. Fractions are cut toward zero: 2.9 gives 2 and
  // -2.9 gives -2.
  qint64 integer(const char* key) const {
    const QJsonValue v = required(key);
    if (!v.isDouble() || !std::isfinite(v.toDouble()) || std::abs(v.toDouble()) > 9007199254740992.0)
      fail(record, QLatin1String(key), "is not a number");
    return static_cast<qint64>(std::trunc(v.toDouble()));
  }
  // The optional readers forgive absence, not a wrong type: a missing or null key gives nullopt,
  // while a number where a text belongs still throws.
  std::optional<QString> optText(const char* key) const {
    return present(key) ? std::optional<QString>(text(key)) : std::nullopt;
  }
  std::optional<bool> optBool(const char* key) const {
    return present(key) ? std::optional<bool>(boolean(key)) : std::nullopt;
  }
  std::optional<int> optInt(const char* key) const {
    return present(key) ? std::optional<int>(static_cast<int>(integer(key))) : std::nullopt;
  }
  std::optional<QDateTime> optTime(const char* key) const {
    if (!present(key)) return std::nullopt;
    const QDateTime t = QDateTime::fromString(text(key), Qt::ISODateWithMs);
    // A text that does not parse throws and is not turned into nullopt; otherwise a damaged pause
    // end would look like no pause at all.
    if (!t.isValid()) fail(record, QLatin1String(key), "is not a date-time");
    return t;
  }
  QJsonObject object(const char* key) const {
    const QJsonValue v = required(key);
    if (!v.isObject()) fail(record, QLatin1String(key), "is not an object");
    return v.toObject();
  }
};

// Keeps the key in the object with an explicit null when the value is unset. Reader's optional
// getters read that null back as nullopt, so an unset field survives encoding and decoding.
template <class T>
QJsonValue orNull(const std::optional<T>& v) {
  return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// Times need their own helper because QJsonValue can't be built from a QDateTime. The format is
// the one optTime parses, milliseconds included.
QJsonValue timeOrNull(const std::optional<QDateTime>& t) {
  return t ? QJsonValue(t->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QString assistantModeWire(AssistantMode mode) {
  switch (mode) {
    case AssistantMode::screen:
      return QStringLiteral("screen");
    case AssistantMode::dnd:
      return QStringLiteral("dnd");
    case AssistantMode::business:
      return QStringLiteral("business");
    case AssistantMode::spamOnly:
      return QStringLiteral("spam_only");
    case AssistantMode::auto_:
      return QStringLiteral("auto");
  }
  // Reached only by a value outside the enumerators, which then goes out as screen, the same
  // fallback parseAssistantMode uses.
  return QStringLiteral("screen");
}

// The template ids are spelled out because they don't follow from the wire names by adding a
// prefix: spamOnly is spam_only on the wire but tpl-spam-only here.
QString assistantModeTemplate(AssistantMode mode) {
  switch (mode) {
    case AssistantMode::screen:
      return QStringLiteral("tpl-screen");
    case AssistantMode::dnd:
      return QStringLiteral("tpl-dnd");
    case AssistantMode::business:
      return QStringLiteral("tpl-business");
    case AssistantMode::spamOnly:
      return QStringLiteral("tpl-spam-only");
    case AssistantMode::auto_:
      return QStringLiteral("tpl-auto");
  }
  return QStringLiteral("tpl-screen");
}

// Compares against assistantModeWire, so the names live in one place and both directions stay in
// step. The match is exact: "spam_only" gives spamOnly, while "Spam_Only", a blank text or an
// unknown mode gives screen.
AssistantMode parseAssistantMode(const QString& wire) {
  for (AssistantMode m : kModes)
    if (assistantModeWire(m) == wire) return m;
  return AssistantMode::screen;
}

QString assistantPauseWire(AssistantPause pause) {
  return pause == AssistantPause::oneHour ? QStringLiteral("one_hour") : QStringLiteral("until_tomorrow");
}

AssistantPolicy AssistantPolicy::fromJson(const QJsonObject& o) {
  const Reader r{"AssistantPolicy", o};
  AssistantPolicy p;
  const QJsonValue modes = r.required("allowed_modes");
  if (!modes.isArray()) fail(r.record, QStringLiteral("allowed_modes"), "is not a list");
  for (const QJsonValue& m : modes.toArray()) {
    if (!m.isString()) fail(r.record, QStringLiteral("allowed_modes"), "holds an entry that is not a text");
    // Modes stay texts here. Parsing them would turn a mode this code doesn't know into screen,
    // and toJson could no longer write back what was received.
    p.allowedModes.append(m.toString());
  }
  p.disclosure = r.boolean("disclosure");
  p.disclosureForced = r.boolean("disclosure_forced");
  p.lockedByAdmin = r.boolean("locked_by_admin");
  p.maxTurns = static_cast<int>(r.integer("max_turns"));
  p.minutesCap = static_cast<int>(r.integer("minutes_cap"));
  p.paused = r.boolean("paused");
  p.personalAssistant = r.boolean("personal_assistant");
  p.personalDesigner = r.boolean("personal_designer");
  p.ringSeconds = static_cast<int>(r.integer("ring_seconds"));
  p.screenColleagues = r.boolean("screen_colleagues");
  return p;
}

QJsonObject AssistantPolicy::toJson() const {
  return QJsonObject{{"allowed_modes", QJsonArray::fromStringList(allowedModes)},
                     {"disclosure", disclosure},
                     {"disclosure_forced", disclosureForced},
                     {"locked_by_admin", lockedByAdmin},
                     {"max_turns", maxTurns},
                     {"minutes_cap", minutesCap},
                     {"paused", paused},
                     {"personal_assistant", personalAssistant},
                     {"personal_designer", personalDesigner},
                     {"ring_seconds", ringSeconds},
                     {"screen_colleagues", screenColleagues}};
}

AssistantSettings AssistantSettings::fromJson(const QJsonObject& o) {
  const Reader r{"AssistantSettings", o};
  AssistantSettings s;
  s.contextNote = r.text("context_note");
  s.disclosure = r.optBool("disclosure");
  // The policy is a required nested record: if it is absent or fails to decode, the whole settings
  // record fails too.
  s.effective = AssistantPolicy::fromJson(r.object("effective"));
  s.enabled = r.boolean("enabled");
  s.followCaller = r.boolean("follow_caller");
  s.id = r.optText("id");
  s.kind = r.text("kind");
  s.language = r.text("language");
  s.maxTurns = r.optInt("max_turns");
  // Kept as received, so toUpdate can send back a mode this code doesn't know. Code that needs the
  // enum goes through parseAssistantMode.
  s.mode = r.text("mode");
  s.name = r.text("name");
  s.notifyPush = r.boolean("notify_push");
  s.pausedUntil = r.optTime("paused_until");
  s.persona = r.text("persona");
  s.ringSeconds = r.optInt("ring_seconds");
  s.screenColleagues = r.optBool("screen_colleagues");
  s.template_ = r.text("template");
  s.translateRuntime = r.boolean("translate_runtime");
  s.version = r.integer("version");
  s.voice = r.text("voice");
  return s;
}

QJsonObject AssistantSettings::toJson() const {
  return QJsonObject{{"context_note", contextNote},
                     {"disclosure", orNull(disclosure)},
                     {"effective", effective.toJson()},
                     {"enabled", enabled},
                     {"follow_caller", followCaller},
                     {"id", orNull(id)},
                     {"kind", kind},
                     {"language", language},
                     {"max_turns", orNull(maxTurns)},
                     {"mode", mode},
                     {"name", name},
                     {"notify_push", notifyPush},
                     {"paused_until", timeOrNull(pausedUntil)},
                     {"persona", persona},
                     {"ring_seconds", orNull(ringSeconds)},
                     {"screen_colleagues", orNull(screenColleagues)},
                     {"template", template_},
                     {"translate_runtime", translateRuntime},
                     {"version", version},
                     {"voice", voice}};
}

// Lays the edits over the current settings, so a field nobody edited goes out with its present
// value. With ringSeconds at 20, no edit sends 20 and an edit of 30 sends 30.
AssistantSettingsUpdate AssistantSettings::toUpdate(const Edits& e) const {
  AssistantSettingsUpdate u;
  u.enabled = e.enabled.value_or(enabled);
  u.mode = e.mode.value_or(mode);
  u.voice = e.voice.value_or(voice);
  u.persona = e.persona.value_or(persona);
  u.contextNote = e.contextNote.value_or(contextNote);
  u.notifyPush = e.notifyPush.value_or(notifyPush);
  // These three are optional on both sides, so the choice is between whole optionals, and an unset
  // setting without an edit stays unset. An empty edit means "unchanged"; it can't clear a value
  // that is set.
  u.ringSeconds = e.ringSeconds ? e.ringSeconds : ringSeconds;
  u.disclosure = e.disclosure ? e.disclosure : disclosure;
  u.screenColleagues = e.screenColleagues ? e.screenColleagues : screenColleagues;
  u.language = language;
  u.maxTurns = maxTurns;
  u.followCaller = followCaller;
  return u;
}

// Writes the same keys every time, with null for the unset ones, so the receiver sees null and not
// a missing key.
QJsonObject AssistantSettingsUpdate::toJson() const {
  return QJsonObject{{"context_note", orNull(contextNote)},
                     {"disclosure", orNull(disclosure)},
                     {"enabled", orNull(enabled)},
                     {"follow_caller", orNull(followCaller)},
                     {"language", orNull(language)},
                     {"max_turns", orNull(maxTurns)},
                     {"mode", orNull(mode)},
                     {"notify_push", orNull(notifyPush)},
                     {"persona", orNull(persona)},
                     {"ring_seconds", orNull(ringSeconds)},
                     {"screen_colleagues", orNull(screenColleagues)},
                     {"translate_runtime", orNull(translateRuntime)},
                     {"voice", orNull(voice)}};
}

AssistantStatus AssistantStatus::fromJson(const QJsonObject& o) {
  const Reader r{"AssistantStatus", o};
  AssistantStatus s;
  s.budget = r.optText("budget");
  s.enabled = r.boolean("enabled");
  s.minutesCap = static_cast<int>(r.integer("minutes_cap"));
  s.mode = r.text("mode");
  s.monthMinutes = static_cast<int>(r.integer("month_minutes"));
  s.pausedUntil = r.optTime("paused_until");
  s.today = static_cast<int>(r.integer("today"));
  const QJsonObject by = r.object("today_by_action");
  for (auto it = by.begin(); it != by.end(); ++it) {
    // The longer record name makes an error point into the nested object. Action names aren't
    // checked against a list, but a count that is not a number fails the whole status.
    const Reader entry{"AssistantStatus.today_by_action", by};
    s.todayByAction.insert(it.key(), static_cast<int>(entry.integer(it.key().toUtf8().constData())));
  }
  s.unread = static_cast<int>(r.integer("unread"));
  return s;
}

// The end in the settings goes first, and the status is asked only if the settings have none. An
// expired end in the settings is therefore not replaced: at 12:00, with 11:50 in the settings and
// 13:00 in the status, the result is nullopt. The comparison is strict, so a pause ending exactly
// at `at` is over.
std::optional<QDateTime> assistantPausedUntil(const AssistantState& state) {
  std::optional<QDateTime> end = state.settings.pausedUntil;
  if (!end && state.status) end = state.status->pausedUntil;
  if (end && *end > state.at) return end;
  return std::nullopt;
}

// The order of the tests is the precedence. A missing personal assistant counts as unavailable
// only while the assistant is off; one still enabled shows its real state. Off hides a pause, and
// a pause hides a reached budget. Without a status the budget can't be known, so the look falls
// through to on.
AssistantLook assistantLook(const AssistantState& state) {
  if (!state.settings.effective.personalAssistant && !state.settings.enabled) return AssistantLook::unavailable;
  if (!state.settings.enabled) return AssistantLook::off;
  if (assistantPausedUntil(state)) return AssistantLook::paused;
  if (state.status && state.status->budget == QStringLiteral("reached")) return AssistantLook::overBudget;
  return AssistantLook::on;
}

// Passes the state on unchanged unless there is none or its look is unavailable. The other looks,
// off included, still count as present.
std::optional<AssistantState> currentDeskAssist(const std::optional<AssistantState>& state) {
  if (!state || assistantLook(*state) == AssistantLook::unavailable) return std::nullopt;
  return state;
}

// Take_message and send_to_voicemail are added together, and an action missing from the map counts
// as 0. A total of 5 with 2 messages, 1 voicemail and 1 block gives 5, 3, 1. The first number is
// the server's own total, not the sum of the actions.
TodayCounts todayCounts(const std::optional<AssistantStatus>& status) {
  if (!status) return {};
  return TodayCounts{status->today,
                     status->todayByAction.value(QStringLiteral("take_message")) +
                         status->todayByAction.value(QStringLiteral("send_to_voicemail")),
                     status->todayByAction.value(QStringLiteral("decline_and_block"))};
}

// Flattens the state into plain values for the desk. When unavailable, the map holds just
// `available` and `on`, both false, so a reader must check `available` before using the other
// keys. The details of the last screening are likewise left out when there is none or when a text
// is empty.
QVariantMap deskAssistSnapshot(const std::optional<AssistantState>& state, const std::optional<LastScreening>& last) {
  if (!currentDeskAssist(state))
    return QVariantMap{{QStringLiteral("available"), false}, {QStringLiteral("on"), false}};
  QVariantMap m;
  if (last) {
    m.insert(QStringLiteral("lastWho"), last->who);
    m.insert(QStringLiteral("lastAtMs"), last->atMs);
    if (!last->summary.isEmpty()) m.insert(QStringLiteral("lastSummary"), last->summary);
    if (!last->action.isEmpty()) m.insert(QStringLiteral("lastAction"), last->action);
  }
  const std::optional<QDateTime> paused = assistantPausedUntil(*state);
  m.insert(QStringLiteral("available"), true);
  m.insert(QStringLiteral("on"), state->settings.enabled);
  // Parsing and writing back normalises the text, so an unknown mode appears in the map as screen.
  m.insert(QStringLiteral("mode"), assistantModeWire(parseAssistantMode(state->settings.mode)));
  // The key is present even without a pause, holding an invalid QVariant, unlike the `last` keys,
  // which are left out.
  m.insert(QStringLiteral("pausedUntilMs"), paused ? QVariant(paused->toMSecsSinceEpoch()) : QVariant());
  // Tested apart from the look, since a paused assistant can also be over budget and `look` would
  // then say only paused.
  m.insert(QStringLiteral("overBudget"), state->status && state->status->budget == QStringLiteral("reached"));
  m.insert(QStringLiteral("today"), todayCounts(state->status).screened);
  m.insert(QStringLiteral("look"), types::memberName(assistantLook(*state)));
  m.insert(QStringLiteral("locked"), state->settings.effective.lockedByAdmin);
  return m;
}

AssistantVoice AssistantVoice::fromJson(const QJsonObject& o) {
  const Reader r{"AssistantVoice", o};
  // Values fill the members by position, so the calls must follow the order in which the struct
  // declares them. All four are texts, so a swap would still compile.
  return AssistantVoice{r.text("id"), r.text("language"), r.text("name"), r.text("provider_id")};
}

QJsonObject AssistantVoice::toJson() const {
  return QJsonObject{{"id", id}, {"language", language}, {"name", name}, {"provider_id", providerId}};
}

AssistantVoices AssistantVoices::fromJson(const QJsonObject& o) {
  const Reader r{"AssistantVoices", o};
  AssistantVoices v;
  v.available = r.boolean("available");
  v.defaultVoice = r.optText("default_voice");
  v.language = r.text("language");
  const QJsonValue list = r.required("voices");
  if (!list.isArray()) fail("AssistantVoices", QStringLiteral("voices"), "is not a list");
  for (const QJsonValue& item : list.toArray()) {
    if (!item.isObject()) fail("AssistantVoices", QStringLiteral("voices"), "holds a non-object");
    // One bad voice throws out of the loop and fails the whole list; entries are not skipped. An
    // empty list is accepted.
    v.voices.append(AssistantVoice::fromJson(item.toObject()));
  }
  return v;
}

QJsonObject AssistantVoices::toJson() const {
  QJsonArray list;
  for (const AssistantVoice& v : voices) list.append(v.toJson());
  return QJsonObject{
      {"available", available}, {"default_voice", orNull(defaultVoice)}, {"language", language}, {"voices", list}};
}

QJsonObject VoicePreviewRequest::toJson() const {
  return QJsonObject{{"language", orNull(language)},
                     {"provider_id", orNull(providerId)},
                     {"text", orNull(text)},
                     {"voice", orNull(voice)}};
}

// The audio stays base64 text here; playVoicePreview checks its length before decoding it.
VoicePreview VoicePreview::fromJson(const QJsonObject& o) {
  const Reader r{"VoicePreview", o};
  return VoicePreview{r.text("audio_base64"), r.text("content_type"), r.text("provider"), r.text("text")};
}

QJsonObject VoicePreview::toJson() const {
  return QJsonObject{
      {"audio_base64", audioBase64}, {"content_type", contentType}, {"provider", provider}, {"text", text}};
}

// Maps a content type to the file extension for the player, or nullopt if the audio must not be
// played. `size` is the decoded byte count and must lie between 1 and kMaxPreviewBytes.
std::optional<QString> previewAudioExtension(const QString& contentType, qsizetype size) {
  if (size <= 0 || size > kMaxPreviewBytes) return std::nullopt;
  // The type without its parameters ("audio/ogg; codecs=opus").
  const QStringList parts = contentType.split(u';');
  // Lower case and trimming make "Audio/MPEG ; x=1" match audio/mpeg. For "audio/ogg; codecs=opus"
  // the type is audio/ogg and the parameters hold "codecs=opus".
  const QString type = parts.value(0).trimmed().toLower();
  const QString params = parts.mid(1).join(u';').toLower();
  if (type == u"audio/wav" || type == u"audio/x-wav" || type == u"audio/wave" || type == u"audio/vnd.wave")
    return QStringLiteral("wav");
  if (type == u"audio/mpeg" || type == u"audio/mp3") return QStringLiteral("mp3");
  if (type == u"audio/opus") return QStringLiteral("opus");
  // Ogg is a container that can carry other codecs, such as Vorbis, so a bare "audio/ogg" with no
  // mention of opus is refused.
  if (type == u"audio/ogg" && params.contains(QStringLiteral("opus"))) return QStringLiteral("opus");
  return std::nullopt;
}

// Four modes are offered in a fixed order even without a state; auto joins at the end only if the
// policy's list names it.
QList<AssistantMode> offeredAssistantModes(const std::optional<AssistantState>& state) {
  QList<AssistantMode> out{AssistantMode::screen, AssistantMode::dnd, AssistantMode::business, AssistantMode::spamOnly};
  if (state && state->settings.effective.allowedModes.contains(QStringLiteral("auto")))
    out.append(AssistantMode::auto_);
  return out;
}

namespace {
// Bundles a text key with its arguments. The sub fields describe a second text meant for the
// argument called subName, as in the paused line, whose "left" argument is a text of its own.
TextRef textRef(QString key, QVariantMap args = {}, QString subName = {}, QString subKey = {},
                QVariantMap subArgs = {}) {
  TextRef t;
  t.key = std::move(key);
  t.args = std::move(args);
  t.subName = std::move(subName);
  t.subKey = std::move(subKey);
  t.subArgs = std::move(subArgs);
  return t;
}
}  // namespace

// Under an hour the text counts minutes, from an hour on it names the local clock time. The
// division drops seconds: 59 min 59 s gives 59 minutes, and 3600 s gives 60 and so the clock time.
// The floor of 1 keeps 30 s, or an end already past, from reading as 0 or less.
TextRef pausedLeftText(const QDateTime& end, const QDateTime& now) {
  const qint64 minutes = now.secsTo(end) / 60;
  if (minutes < 60)
    return textRef(QStringLiteral("app.assistant.paused_minutes"),
                   {{QStringLiteral("minutes"), std::max<qint64>(minutes, 1)}});
  return textRef(QStringLiteral("app.assistant.paused_until"),
                 {{QStringLiteral("time"), QLocale().toString(end.toLocalTime().time(), QLocale::ShortFormat)}});
}

TextRef assistantStateText(const AssistantState& state) {
  const AssistantLook look = assistantLook(state);
  // The lock comes before the look, so a locked and enabled assistant reads as locked even when
  // paused or over budget. A locked one that is off still gets its off or unavailable text.
  if (state.settings.effective.lockedByAdmin && state.settings.enabled)
    return textRef(QStringLiteral("app.assistant.locked"), {});
  switch (look) {
    case AssistantLook::overBudget:
      return textRef(QStringLiteral("app.assistant.state_over_budget"), {});
    case AssistantLook::paused: {
      // The optional holds a value here: the look is paused only if assistantPausedUntil found an
      // end for this same state. Passing state.at keeps the remaining time on the clock that made
      // that decision.
      const TextRef left = pausedLeftText(*assistantPausedUntil(state), state.at);
      return textRef(QStringLiteral("app.assistant.state_paused"), {}, QStringLiteral("left"), left.key, left.args);
    }
    case AssistantLook::on:
      // The key is put together from the wire name, as in app.assistant.mode_spam_only, so a new
      // mode needs a text under its wire name. Parsing first makes an unknown mode use the text of
      // screen.
      return textRef(QStringLiteral("app.assistant.state_on"), {}, QStringLiteral("mode"),
                     QStringLiteral("app.assistant.mode_") + assistantModeWire(parseAssistantMode(state.settings.mode)),
                     {});
    case AssistantLook::off:
      return textRef(QStringLiteral("app.assistant.state_off"), {});
    case AssistantLook::unavailable:
      break;
  }
  return textRef(QStringLiteral("app.assistant.state_unavailable"), {});
}

}  // namespace tarn::ai
