#pragma once
// Live screenings as the client reads the realtime topic "screening": the session record, the
// fold of one event into it, the derived values the screens and host surfaces show, the two
// routes of a screening, and the check of a session id. Pure functions, no state.
//
// Text from an event loses its control characters (C0, DEL, and the bidi and format controls,
// which could reorder what is shown), is trimmed and cut to a maximum in code points; it is
// always shown as plain text.

#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <utility>

namespace tarn::ai {

using types::ScreeningCommandOutcome;
using types::ScreeningPhase;
using types::ScreeningSpeaker;

// A UUID in either case, the whole text.
bool isScreeningSessionId(const QString& id);
// The id in lower case when it is one, else none.
std::optional<QString> screeningSessionKey(const QString& id);

struct ScreeningTurn {
  ScreeningSpeaker speaker = ScreeningSpeaker::caller;
  QString text;
  bool partial = false;
  bool operator==(const ScreeningTurn&) const = default;
};

struct OwnerQuestion {
  QString questionId;
  QString text;
  QStringList options;
  bool operator==(const OwnerQuestion&) const = default;
};

struct CommandAck {
  bool accepted = true;
  QString cmdId;
  std::optional<QString> reason;
  bool operator==(const CommandAck&) const = default;
};

struct LiveScreeningSession {
  QString id;  // lower case
  QDateTime startedAt;
  qint64 seq = 0;
  QString peer;
  ScreeningPhase phase = ScreeningPhase::listening;
  QList<ScreeningTurn> turns;
  std::optional<QString> intent;
  std::optional<QString> summary;
  std::optional<QString> callerName;
  std::optional<QString> company;
  bool urgent = false;
  std::optional<QString> language;
  std::optional<OwnerQuestion> question;
  std::optional<QString> action;
  std::optional<QDateTime> endedAt;
  bool gap = false;
  bool decided = false;
  std::optional<CommandAck> lastAck;
  bool operator==(const LiveScreeningSession&) const = default;

  bool ended() const { return phase == ScreeningPhase::ended; }
};

inline constexpr int kMaxScreeningTurns = 40;

// None for a value that is not a text or is empty once cleaned.
std::optional<QString> sanitizeScreeningText(const QJsonValue& value, int maximum = 500);
QList<ScreeningTurn> appendScreeningTurn(const QList<ScreeningTurn>& turns, const ScreeningTurn& turn);

// The session after one event; the same session (no change) when the event does not apply.
// Throws nothing: an event with a wrong-typed field is dropped whole.
std::optional<LiveScreeningSession> foldScreeningEvent(const std::optional<LiveScreeningSession>& current,
                                                       const QString& type, const QJsonObject& data,
                                                       const QDateTime& now);

std::optional<ScreeningPhase> screeningPhaseOf(const QString& wire);
bool canDecide(const LiveScreeningSession& s);
bool canSay(const LiveScreeningSession& s);
std::optional<QString> screeningWho(const LiveScreeningSession& s);
std::optional<ScreeningTurn> lastCallerLine(const LiveScreeningSession& s);
// The short key after "app.screening." and whether the phase shows progress.
std::pair<QString, bool> screeningStatusText(const LiveScreeningSession& s);

// The header's badges in order: {key after "app.screening.", tone}: "badge_suspect" (warning) for a
// sales or abusive intent, else "badge_unknown" (muted); then "badge_urgent" (danger) when urgent.
QList<std::pair<QString, QString>> screeningBadges(const LiveScreeningSession& s);

struct ScreeningColleague {
  QString name;
  QString extension;
  bool operator==(const ScreeningColleague&) const = default;
};
// The colleagues the forward picker lists for a query, in the list's order: an extension is
// needed; a blank query lists all, else the name (any case) or the extension contains it.
QList<ScreeningColleague> matchingColleagues(const QList<ScreeningColleague>& all, const QString& query);

// The "say" of a reply sheet's result: its mode ("natural" or "verbatim") and the trimmed text;
// none for a blank text.
std::optional<std::pair<QString, QString>> screeningSay(bool natural, const QString& text);

// "/assistant/live/<id>", the id one encoded segment (the screened call's page is
// recents::screenedCallRoute).
QString liveScreeningRoute(const QString& id);

}  // namespace tarn::ai
