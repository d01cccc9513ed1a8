/*
 * Turns screening events into session values and derives from a session what the screens show and
 * allow. foldScreeningEvent is the centre: it takes the current session, or none, with one event
 * and returns the next session without changing any outside state, so the caller compares and
 * stores the result. Free text kept from events, apart from question options, goes through
 * sanitizeScreeningText, and new transcript lines through appendScreeningTurn. canDecide and
 * canSay rest on the decided flag and the phase that the fold keeps.
 */
#include "app/ai/public/screening_fold.h"

#include "app/core/http/api_path.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>

namespace tarn::ai {
namespace {

// Tabs and line breaks fall in this range, which is how a text of several lines becomes a single
// line in sanitizeScreeningText.
bool isControl(char32_t c) { return c <= 0x1F || c == 0x7F; }

// Bidi embeddings, overrides, isolates and marks, and the other invisible format characters;
// the joiners stay, since emoji sequences need them.
bool isFormat(char32_t c) {
  if (c == 0x200C || c == 0x200D) return false;
  return QChar::category(c) == QChar::Other_Format;
}

// A field that must be a text or absent: none when absent, the text, or false (a wrong kind).
struct TextField {
  bool ok = true;
  std::optional<QString> text;
};
// Lets the fold tell a missing field, which is accepted, from one of the wrong kind, which makes
// it refuse the whole event.
TextField textOrAbsent(const QJsonObject& data, const char* key) {
  const QJsonValue v = data.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return {};
  if (!v.isString()) return {false, std::nullopt};
  return {true, v.toString()};
}

QList<ScreeningTurn> finalised(QList<ScreeningTurn> turns) {
  for (ScreeningTurn& t : turns) t.partial = false;
  return turns;
}

}  // namespace

bool isScreeningSessionId(const QString& id) {
  static const QRegularExpression pattern(
      QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
  return pattern.match(id).hasMatch();
}

// Gives the one spelling used as a map key, so ids that differ only in case reach the same
// session.
std::optional<QString> screeningSessionKey(const QString& id) {
  if (!isScreeningSessionId(id)) return std::nullopt;
  return id.toLower();
}

// Returns none for a value that is not a string or has nothing left after trimming, so callers can
// keep what they had. A run of control characters becomes one space: "a", CR, LF, "b" gives "a b".
// The maximum counts code points, so a cut cannot split a surrogate pair.
std::optional<QString> sanitizeScreeningText(const QJsonValue& value, int maximum) {
  if (!value.isString()) return std::nullopt;
  const QList<uint> in = value.toString().toUcs4();
  QList<uint> out;
  out.reserve(in.size());
  bool inRun = false;
  for (uint c : in) {
    if (isControl(c)) {
      if (!inRun) out.append(u' ');
      inRun = true;
      continue;
    }
    inRun = false;
    if (isFormat(c)) continue;
    out.append(c);
  }
  QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(out.constData()), out.size()).trimmed();
  if (text.isEmpty()) return std::nullopt;
  const QList<uint> points = text.toUcs4();
  if (points.size() > maximum) text = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), maximum);
  return text;
}

// A new turn replaces the partial lines of the same speaker and leaves those of others. The
// caller's partial "hel", partial "hello" and final "hello there" leave one turn, "hello there".
// Beyond kMaxScreeningTurns the oldest turns go.
QList<ScreeningTurn> appendScreeningTurn(const QList<ScreeningTurn>& turns, const ScreeningTurn& turn) {
  QList<ScreeningTurn> next;
  next.reserve(turns.size() + 1);
  for (const ScreeningTurn& t : turns)
    if (!(t.partial && t.speaker == turn.speaker)) next.append(t);
  next.append(turn);
  if (next.size() > kMaxScreeningTurns) next.erase(next.begin(), next.begin() + (next.size() - kMaxScreeningTurns));
  return next;
}

std::optional<ScreeningPhase> screeningPhaseOf(const QString& wire) {
  if (wire == u"listening") return ScreeningPhase::listening;
  if (wire == u"thinking") return ScreeningPhase::thinking;
  if (wire == u"speaking") return ScreeningPhase::speaking;
  if (wire == u"ringing_owner") return ScreeningPhase::ringingYou;
  if (wire == u"connected_owner") return ScreeningPhase::connected;
  if (wire == u"waiting_owner") return ScreeningPhase::waitingYou;
  if (wire == u"voicemail") return ScreeningPhase::voicemail;
  if (wire == u"ended") return ScreeningPhase::ended;
  return std::nullopt;
}

// An event that cannot be used returns current as it came, so with no session yet it creates none.
// Otherwise a valid id is enough to start a session, even with an unknown type.
std::optional<LiveScreeningSession> foldScreeningEvent(const std::optional<LiveScreeningSession>& current,
                                                       const QString& type, const QJsonObject& data,
                                                       const QDateTime& now) {
  const std::optional<QString> id = screeningSessionKey(data.value(QStringLiteral("session_id")).toString());
  if (!data.value(QStringLiteral("session_id")).isString() || !id) return current;
  if (current && current->id != *id) return current;
  // A whole number within qint64, else none (0).
  const qint64 seq = data.value(QStringLiteral("seq")).toInteger();
  LiveScreeningSession s;
  if (current) {
    // With seq 5 held, another 5 or a late 4 is dropped, 6 is next in line, and 7 sets gap, which
    // the fold does not clear. An event without a number (0) passes this test and leaves the held
    // seq alone.
    if (seq >= 1 && current->seq >= seq) return current;
    s = *current;
    if (current->seq + 1 < seq) s.gap = true;
  } else {
    s.id = *id;
    s.startedAt = now;
  }
  if (seq >= 1) s.seq = seq;

  if (type == u"screening.answered") {
    if (auto peer = sanitizeScreeningText(data.value(QStringLiteral("peer")), 80)) s.peer = *peer;
  } else if (type == u"screening.state") {
    const TextField state = textOrAbsent(data, "state");
    // The copy with the new seq is discarded too, so after a refused 6 on top of 5, event 7 counts
    // as a gap.
    if (!state.ok) return current;
    if (const std::optional<ScreeningPhase> phase = state.text ? screeningPhaseOf(*state.text) : std::nullopt) {
      // Once true, decided stays true even if a later state returns to listening, so canDecide and
      // canSay remain false.
      s.decided = s.decided || *phase == ScreeningPhase::ringingYou || *phase == ScreeningPhase::connected ||
                  *phase == ScreeningPhase::voicemail || *phase == ScreeningPhase::ended;
      // A question is kept only as long as the phase waits for the user.
      if (*phase != ScreeningPhase::waitingYou) s.question.reset();
      if (*phase == ScreeningPhase::ended) s.endedAt = now;
      s.phase = *phase;
    }
  } else if (type == u"screening.partial") {
    if (auto text = sanitizeScreeningText(data.value(QStringLiteral("text"))))
      s.turns = appendScreeningTurn(s.turns, {ScreeningSpeaker::caller, *text, true});
  } else if (type == u"screening.turn") {
    const TextField who = textOrAbsent(data, "who");
    if (!who.ok) return current;
    if (auto text = sanitizeScreeningText(data.value(QStringLiteral("text")))) {
      // An absent or unknown speaker counts as the caller.
      const ScreeningSpeaker speaker = who.text == QStringLiteral("assistant") ? ScreeningSpeaker::assistant
                                       : who.text == QStringLiteral("owner")   ? ScreeningSpeaker::owner
                                                                               : ScreeningSpeaker::caller;
      s.turns = appendScreeningTurn(s.turns, {speaker, *text, false});
    }
  } else if (type == u"screening.lang") {
    if (auto language = sanitizeScreeningText(data.value(QStringLiteral("language")), 70)) s.language = language;
  } else if (type == u"screening.insight") {
    // An insight may carry only some fields: a missing or blank one keeps its earlier value, and
    // urgent can be raised here but not lowered.
    if (auto v = sanitizeScreeningText(data.value(QStringLiteral("intent")), 80)) s.intent = v;
    if (auto v = sanitizeScreeningText(data.value(QStringLiteral("summary")), 600)) s.summary = v;
    if (auto v = sanitizeScreeningText(data.value(QStringLiteral("caller_name")), 160)) s.callerName = v;
    if (auto v = sanitizeScreeningText(data.value(QStringLiteral("company")), 160)) s.company = v;
    if (data.value(QStringLiteral("urgent")).toBool(false)) s.urgent = true;
  } else if (type == u"screening.ask_owner") {
    if (auto questionId = sanitizeScreeningText(data.value(QStringLiteral("question_id")), 128)) {
      OwnerQuestion q{*questionId, sanitizeScreeningText(data.value(QStringLiteral("text"))).value_or(QString()), {}};
      // Options stay as sent, since the chosen one goes back as the answer id; entries that are
      // empty or not strings are left out.
      for (const QJsonValue& o : data.value(QStringLiteral("options")).toArray())
        if (o.isString() && !o.toString().isEmpty()) q.options.append(o.toString());
      s.question = q;
      s.phase = ScreeningPhase::waitingYou;
    }
  } else if (type == u"screening.ask_owner_resolved") {
    // The phase is not changed here, so it remains waitingYou until a later event moves it.
    s.question.reset();
  } else if (type == u"screening.ended") {
    // Keeps an action already known if this event has none, and otherwise stores an empty one.
    s.action = sanitizeScreeningText(data.value(QStringLiteral("action")), 80).value_or(s.action.value_or(QString()));
    s.turns = finalised(s.turns);
    s.endedAt = now;
    s.question.reset();
    s.decided = true;
    s.phase = ScreeningPhase::ended;
  } else if (type == u"screening.ack") {
    if (auto cmdId = sanitizeScreeningText(data.value(QStringLiteral("cmd_id")), 128)) {
      // Only a literal false refuses; a missing field counts as accepted.
      const bool accepted = data.value(QStringLiteral("accepted")) != QJsonValue(false);
      const std::optional<QString> reason = sanitizeScreeningText(data.value(QStringLiteral("reason")), 80);
      s.decided = s.decided || reason == QStringLiteral("decided");
      s.lastAck = CommandAck{accepted, *cmdId, reason};
    }
  }
  return s;
}

// waitingYou passes here but not in canSay: while a question waits, a decision is still open but
// saying something is not.
bool canDecide(const LiveScreeningSession& s) {
  return !s.decided && s.phase != ScreeningPhase::ringingYou && s.phase != ScreeningPhase::connected &&
         s.phase != ScreeningPhase::voicemail && s.phase != ScreeningPhase::ended;
}

bool canSay(const LiveScreeningSession& s) {
  return !s.decided && (s.phase == ScreeningPhase::listening || s.phase == ScreeningPhase::thinking ||
                        s.phase == ScreeningPhase::speaking);
}

std::optional<QString> screeningWho(const LiveScreeningSession& s) {
  const QString name = s.callerName.value_or(QString()).trimmed();
  if (!name.isEmpty()) return name;
  if (!s.peer.isEmpty()) return s.peer;
  return std::nullopt;
}

// Searches from the newest turn back, so a line that is still partial may be returned.
std::optional<ScreeningTurn> lastCallerLine(const LiveScreeningSession& s) {
  for (auto it = s.turns.crbegin(); it != s.turns.crend(); ++it)
    if (it->speaker == ScreeningSpeaker::caller) return *it;
  return std::nullopt;
}

std::pair<QString, bool> screeningStatusText(const LiveScreeningSession& s) {
  switch (s.phase) {
    case ScreeningPhase::listening:
      return {s.turns.isEmpty() ? QStringLiteral("status_talking") : QStringLiteral("status_listening"), true};
    case ScreeningPhase::thinking:
      return {QStringLiteral("status_thinking"), true};
    case ScreeningPhase::speaking:
      return {QStringLiteral("status_speaking"), true};
    case ScreeningPhase::ringingYou:
      return {QStringLiteral("status_ringing_you"), false};
    case ScreeningPhase::connected:
      return {QStringLiteral("status_connected"), false};
    case ScreeningPhase::waitingYou:
      return {QStringLiteral("status_waiting_you"), false};
    case ScreeningPhase::voicemail:
      return {QStringLiteral("status_voicemail"), false};
    case ScreeningPhase::ended:
      return {QStringLiteral("status_ended"), false};
  }
  return {QStringLiteral("status_ended"), false};
}

// Gives an empty route when the id is refused as a path segment, so callers need not catch.
QString liveScreeningRoute(const QString& id) {
  try {
    return QStringLiteral("/assistant/live/") + core::encodePathSegment(id);
  } catch (const core::InvalidPathSegment&) {
    return {};
  }
}

// Gives one or two badges as key and tone. Suspect or unknown comes first, and a missing intent
// counts as unknown.
QList<std::pair<QString, QString>> screeningBadges(const LiveScreeningSession& s) {
  const QString intent = s.intent.value_or(QString());
  QList<std::pair<QString, QString>> out;
  if (intent == u"sales_or_telemarketing" || intent == u"abusive")
    out.append({QStringLiteral("badge_suspect"), QStringLiteral("warning")});
  else
    out.append({QStringLiteral("badge_unknown"), QStringLiteral("muted")});
  if (s.urgent) out.append({QStringLiteral("badge_urgent"), QStringLiteral("danger")});
  return out;
}

// A blank query matches everyone who has an extension, and the order of the list is kept.
QList<ScreeningColleague> matchingColleagues(const QList<ScreeningColleague>& all, const QString& query) {
  const QString q = query.trimmed().toLower();
  QList<ScreeningColleague> out;
  for (const ScreeningColleague& c : all) {
    if (c.extension.isEmpty()) continue;
    if (q.isEmpty() || c.name.toLower().contains(q) || c.extension.contains(q)) out.append(c);
  }
  return out;
}

// Gives the mode and the trimmed text, or none when the text is blank.
std::optional<std::pair<QString, QString>> screeningSay(bool natural, const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return std::pair{natural ? QStringLiteral("natural") : QStringLiteral("verbatim"), trimmed};
}

}  // namespace tarn::ai
