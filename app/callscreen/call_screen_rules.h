#pragma once
// The decisions of the in-call screens that do not need a view: which call is shown, where the
// call host sends the user, what a key press does on the call screen, the quality chip and the
// media notices of a call, the text of a call notice, caller verification, the keypad's sizes
// and the park codes. The state objects and their tests use these directly.
// Threading: none (pure functions).

#include "app/call/media/call_info.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace tarn::call::ui {

// --- the shown call and the call route
std::optional<CallInfo> chooseShownCall(const QList<CallInfo>& calls, const std::optional<QString>& focusedId);
// "/call", "/home" or none (the location stays).
std::optional<QString> callRouteFor(bool hasCalls, const QString& location, bool minimised, bool startPending);

// The text of a phone action error, by the error's member name ("" for one without a text).
QString actionErrorTextKey(const QString& error);

// --- call ends told by the call host
// The text of a call's reject reason from the server ("not_permitted;class=premium"), or none.
std::optional<QString> rejectReasonTextKey(const std::optional<QString>& rejectText);
QString endedCallTextKey(std::optional<CallEndReason> reason);
// The kind of code a refused call asks for ("project", "authorization", "invalid"), or none.
std::optional<QString> accountCodeKind(const std::optional<QString>& rejectText);
// A code the prompt may dial with: 2 to 12 ASCII digits, nothing else.
bool isAccountCode(const QString& text);
// Whether the prompt hides the typed digits: authorisation and retyped codes are secrets, a
// project code is not.
bool accountCodeMasked(const QString& kind);
// An end the user is told about: a reject reason with a text, or an end not of the everyday kind.
bool endWorthTelling(const CallInfo& ended);
// The call-ended notice: shown for an end worth telling that is not told elsewhere, and always
// when the call's captions can be summarised here; with the summary it stays 8 s and carries
// the action that opens it, otherwise 4 s without one.
struct CallEndedNotice {
  bool shown = false;
  bool summarise = false;
  int durationMs = 4000;
  bool operator==(const CallEndedNotice&) const = default;
};
CallEndedNotice callEndedNotice(bool worthTelling, bool toldElsewhere, bool offerSummary);
// The toast key of a phone action error the call host tells ("" when it tells none).
QString actionErrorToastKey(const QString& error);

// --- names
QString callPartyName(const CallInfo& call);
bool nameDiffersFromNumber(const CallInfo& call);
QString callPartyTooltip(const CallInfo& call);
// A stored picture as an image source ("data:image/…;base64,…"); "" for no bytes or bytes that
// are none of PNG, JPEG, GIF or WebP (the initials stay).
QString callerPictureSource(const QByteArray& bytes);
// "m:ss" below one hour, else "h:mm:ss"; negative spans count as 0.
QString formatCallDuration(qint64 seconds);

// --- keyboard
enum class CallShortcut { answer, hangup, mute, hold, transfer, keypad, video };
struct ShortcutBinding {
  CallShortcut action;
  QString key;  // one character
};
QList<ShortcutBinding> defaultShortcutBindings();
// The character that sends a keypad key as a tone ("1".."9", "*", "0", "#"; each itself by default).
struct DtmfBinding {
  QString digit;
  QString key;
};
QList<DtmfBinding> defaultDtmfBindings();
struct CallKeyBindings {
  QList<ShortcutBinding> shortcuts = defaultShortcutBindings();
  QList<DtmfBinding> dtmf = defaultDtmfBindings();
};
// The bindings from the user's effective maps (operation name or digit -> character); an entry
// naming no known operation or key is left out.
CallKeyBindings callKeyBindingsOf(const QList<std::pair<QString, QString>>& ops,
                                  const QList<std::pair<QString, QString>>& dtmf);
struct KeyPress {
  QString text;  // the event's character
  bool keypadMultiply = false;
  QString label;  // the key's label
  bool keyDown = true;
  bool control = false, meta = false, alt = false;
  bool inTextField = false;
};
struct KeyOutcome {
  std::optional<CallShortcut> shortcut;  // an allowed action to run
  std::optional<QString> dtmf;           // else a key to send as a tone
  bool handled() const { return shortcut.has_value() || dtmf.has_value(); }
};
// A ringing call is never ended from the keyboard here: declining takes the panel's own key.
KeyOutcome callScreenKey(const KeyPress& press, const CallInfo& shown, const CallKeyBindings& bindings = {});

// --- quality and media notices
enum class ShownGrade { good, fair, poor };
struct QualityChip {
  ShownGrade grade = ShownGrade::good;
  QString colour;   // design token: "success", "warning", "danger"
  QString textKey;  // the grade's text (drawn for fair and poor only)
  bool showText = false;
  std::optional<QString> mos;  // "4.0"
  bool operator==(const QualityChip&) const = default;
};
QualityChip qualityChipFor(const CallInfo& call);
struct WeakHint {
  QString key;
  QString name;  // the argument of the remote text
  bool operator==(const WeakHint&) const = default;
};
std::optional<WeakHint> weakConnectionHint(const CallInfo& call);
bool showsReconnectingNotice(const CallInfo& call);

// --- the far end and the conference roster
struct RosterColleague {
  QString userId;
  QString extension;
  QString name;
};
// Names of the room's other members that have none of their own (or only their number): the
// colleague with the member's user id, else with its number as extension; names never blank.
QHash<QString, QString> roomFallbackNames(const std::optional<ConferenceRoom>& room,
                                          const QList<RosterColleague>& colleagues);
struct RosterRow {
  QString id;
  QString name;          // "" when the row is named by its place
  int place = 0;         // 1-based, for a row without a name
  QString user, number;  // for the avatar
  bool held = false;
  bool muted = false;  // shown muted (also while held, for the avatar's badge)
  bool operator==(const RosterRow&) const = default;
};
// The roster of the call's room: none without a room or with at most one other member.
QList<RosterRow> conferenceRoster(const std::optional<ConferenceRoom>& room, const QHash<QString, QString>& fallback);
// The far end's muted mark: not in a room with more than one other member.
bool showsRemoteMuted(const CallInfo& call);
// The muted badge's diameter on an avatar of this size.
double mutedBadgeDiameter(double avatarSize);

// --- call notices
enum class InCallNotice { unsupported, featureFailed, routeFailed, participantMissed };
enum class AddFailure { busy, declined, unreachable, noAnswer, notFound, forbidden, other };
std::optional<QString> recordingProblemTextKey(const std::optional<QString>& code);
// The catalogue key (or the server's own message, first letter raised, under English) of a
// notice; `builtInKey` is set when the banner falls back to the kind's text.
struct NoticeText {
  std::optional<QString> key;      // a key to look up
  std::optional<QString> literal;  // the server's message as it is shown
  bool viaCallTexts = false;       // the key goes through CallUiTexts
  bool operator==(const NoticeText&) const = default;
};
NoticeText noticeText(InCallNotice notice, std::optional<AddFailure> addFailure, const std::optional<QString>& code,
                      const std::optional<QString>& detail, const QString& catalogueTag);

// --- caller verification
enum class CallerVerification { passed, failed, none };
std::optional<CallerVerification> callerVerificationOf(const std::optional<QString>& verstat);
QString callerVerificationName(CallerVerification v);

// --- keypad grid
struct KeypadSizes {
  double key = 76;
  double sideGap = 12;
  double rowGap = 4;
  bool operator==(const KeypadSizes&) const = default;
};
KeypadSizes keypadSizes(std::optional<double> width, double windowHeight);

// --- transfer target: blanks, parentheses, dots and hyphens go, then all but digits, * # +
QString dialStringFilter(const QString& text);

// --- park
struct ParkDialPlan {
  QString prefix = QStringLiteral("*");
  QString park = QStringLiteral("0");
  QString unpark = QStringLiteral("1");
  int orbits = 10;
  bool operator==(const ParkDialPlan&) const = default;
};
QList<int> offeredOrbits(const ParkDialPlan& plan, bool parkMode, const std::optional<QSet<int>>& occupied);
QString parkCode(const ParkDialPlan& plan, int orbit);
QString unparkCode(const ParkDialPlan& plan, int orbit);
// One orbit button of the park sheet: its key ("park-slot-3", "unpark-slot-3"), its text key
// and the dial code the text names (`slot`).
struct OrbitChoice {
  int orbit = 0;
  QString key;
  QString textKey;
  QString code;
};
// The park sheet's buttons: to park a call on (every orbit, those in use marked), or to pick a
// parked call up from (the orbits in use; all while they are not known).
QList<OrbitChoice> orbitChoices(const ParkDialPlan& plan, bool parkMode, const std::optional<QSet<int>>& occupied);
std::optional<QString> pickupCode(const ParkDialPlan& plan, const QString& parkResult);

// --- microphone level: linear level to the meter's 0..1 (-60 dB and below show as 0)
double micLevelFromAudioLevel(double level);

}  // namespace tarn::call::ui
