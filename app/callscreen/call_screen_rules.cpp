/*
 * Turns call records, server codes and key presses into plain values for the in-call screens to
 * draw: catalogue keys, routes, sizes, dial codes and roster rows. The functions keep no state of
 * their own beyond constant lookup tables, which are built on first use, so they can be called in
 * any order. Larger decisions rest on smaller ones: the reject text decides whether an end is
 * worth telling, the fallback names feed the conference roster, and the offered orbits become the
 * park sheet's buttons. Text functions return keys rather than translated text, and an unknown
 * input gives an empty result or a default, not an error.
 */
#include "app/callscreen/call_screen_rules.h"

#include "app/core/numbers/number_format.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>

namespace tarn::call::ui {

// Priority is the focused call, then the last one in the list that is being set up or active, then
// the last one in any other state. An incoming call is chosen only when every call is incoming, so
// with A active and B incoming the result is A.
std::optional<CallInfo> chooseShownCall(const QList<CallInfo>& calls, const std::optional<QString>& focusedId) {
  if (calls.isEmpty()) return std::nullopt;
  QList<CallInfo> candidates;
  for (const CallInfo& c : calls)
    if (c.state != CallState::incoming) candidates << c;
  // Only incoming calls are left here, and the first in the list is shown. This return also
  // guarantees that `candidates` has an element for the `last()` below.
  if (candidates.isEmpty()) return calls.first();
  // The focus is looked up among the candidates only. A focused id that belongs to an incoming
  // call, or to no call at all, is passed over and the next rule decides.
  if (focusedId)
    for (const CallInfo& c : candidates)
      if (c.id == *focusedId) return c;
  // Walking backwards makes the later entry win when several calls are in one of these states.
  for (auto it = candidates.crbegin(); it != candidates.crend(); ++it) {
    const CallState s = it->state;
    if (s == CallState::calling || s == CallState::ringing || s == CallState::connecting || s == CallState::active)
      return *it;
  }
  return candidates.last();
}

// A pending start counts like a call, so the user is not sent home from "/call" before the new
// call is listed. `minimised` blocks only the way in: with no call and no pending start, "/call"
// still leads to "/home".
std::optional<QString> callRouteFor(bool hasCalls, const QString& location, bool minimised, bool startPending) {
  const bool onCall = location == u"/call";
  if ((hasCalls || startPending) && !onCall && !minimised) return QStringLiteral("/call");
  if (!hasCalls && !startPending && onCall) return QStringLiteral("/home");
  return std::nullopt;
}

QString actionErrorTextKey(const QString& error) {
  static const QHash<QString, QString> keys = {
      {QStringLiteral("microphone"), QStringLiteral("app.phone.error.microphone")},
      {QStringLiteral("invalidNumber"), QStringLiteral("app.phone.error.invalid_number")},
      {QStringLiteral("notReady"), QStringLiteral("app.phone.error.not_ready")},
      {QStringLiteral("camera"), QStringLiteral("app.call.video.camera_unavailable")},
      {QStringLiteral("hold"), QStringLiteral("app.phone.error.hold_failed")},
      {QStringLiteral("resume"), QStringLiteral("app.phone.error.resume_failed")},
      {QStringLiteral("screenShare"), QStringLiteral("app.call.video.share_unavailable")},
      {QStringLiteral("video"), QStringLiteral("app.call.video.toggle_failed")}};
  // An error without a row yields a null QString, which callers see as empty.
  return keys.value(error);
}

std::optional<QString> accountCodeKind(const std::optional<QString>& rejectText) {
  if (!rejectText) return std::nullopt;
  static const QHash<QString, QString> codes = {
      {QStringLiteral("account_code_required"), QStringLiteral("project")},
      {QStringLiteral("authorization_code_required"), QStringLiteral("authorization")},
      {QStringLiteral("spend_limit_code_required"), QStringLiteral("authorization")},
      {QStringLiteral("invalid_account_code"), QStringLiteral("invalid")}};
  // Only the part before the first semicolon is compared, so "account_code_required;x=1" gives
  // "project". Text without a semicolon is compared whole.
  const auto it = codes.constFind(rejectText->section(u';', 0, 0).trimmed());
  if (it == codes.cend()) return std::nullopt;
  return *it;
}

bool isAccountCode(const QString& text) {
  if (text.size() < 2 || text.size() > 12) return false;
  // The explicit range keeps this to ASCII, as QChar::isDigit would also accept the digits of
  // other scripts.
  return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Any kind but "project" is masked, an empty or unknown one included, so a new kind starts out
// hidden.
bool accountCodeMasked(const QString& kind) { return kind != u"project"; }

// The text is a reason word followed by optional key=value fields. "not_permitted; class=premium"
// splits into the reason "not_permitted" and the class "premium", and gives
// "app.callreject.premium".
std::optional<QString> rejectReasonTextKey(const std::optional<QString>& rejectText) {
  if (!rejectText) return std::nullopt;
  QStringList parts = rejectText->split(u';');
  for (QString& p : parts) p = p.trimmed();
  const QString reason = parts.value(0);
  // The reason has to be a single lower-case code word. Free text such as "Busy Here" fails on the
  // capitals and the space and gives no key.
  static const QRegularExpression word(QStringLiteral("^[a-z0-9_]+$"));
  if (reason.isEmpty() || !word.match(reason).hasMatch()) return std::nullopt;
  QString cls;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    // A field counts only with exactly one equals sign, and fields other than `class` are ignored.
    // If `class` occurs twice, the last one holds.
    const QStringList kv = parts[i].split(u'=');
    if (kv.size() == 2 && kv[0].trimmed() == u"class") cls = kv[1].trimmed();
  }
  if (reason == u"not_permitted") {
    if (cls == u"national") return QStringLiteral("app.callreject.national");
    if (cls == u"premium") return QStringLiteral("app.callreject.premium");
    if (cls == u"unknown") return QStringLiteral("app.callreject.not_recognised");
    // A refusal with no class, or with one not listed above, is told as an international one.
    return QStringLiteral("app.callreject.international");
  }
  // Reasons asking for a code are handled by accountCodeKind, so its table is their only list.
  // "invalid_account_code" becomes "app.callreject.code_invalid".
  if (const auto kind = accountCodeKind(reason)) return QStringLiteral("app.callreject.code_") + *kind;
  // Each row maps several server reasons to one text suffix. The scan below stops at the first row
  // that contains the reason, so a reason belongs in one row only.
  static const QList<std::pair<QStringList, const char*>> table = {
      {{"country_not_set"}, "not_recognised"},
      {{"blocked", "destination_blocked"}, "blocked"},
      {{"no_rule", "no_route", "cli_not_routable", "trunk_unavailable", "all_routes_failed"}, "no_route"},
      {{"cli_not_permitted"}, "caller_id"},
      {{"velocity_exceeded", "cost_cap_exceeded", "temporarily_blocked", "toll_guard_unavailable",
        "simultaneous_call_limit", "international_call_limit", "external_call_limit", "trunk_channel_limit",
        "call_limit", "pbx_overloaded"},
       "limit"},
      {{"caller_call_limit"}, "too_many_calls"},
      {{"invalid", "no_such_extension", "unknown_extension"}, "unknown_number"},
      {{"unknown_feature_code"}, "unknown_code"},
      {{"extension_disabled", "user_inactive", "device_not_allowed", "permission"}, "not_allowed"},
      {{"dial_plan_unavailable", "internal_error", "media_unavailable", "pbx_restarting", "invalid_request",
        "emergency_unroutable", "emergency_ceiling"},
       "service"},
      {{"spend_limit_reached"}, "spend_limit"},
      {{"code_attempts_exceeded"}, "code_locked"},
      {{"no_call_to_pull"}, "no_call_to_pull"},
      {{"pull_ambiguous"}, "pull_ambiguous"},
      {{"voice_bundle_exhausted"}, "voice_bundle_exhausted"},
      {{"voice_user_cap_reached"}, "voice_user_cap_reached"},
      {{"voice_balance_insufficient"}, "voice_balance_insufficient"},
      {{"voice_destination_not_in_plan"}, "voice_destination_not_in_plan"},
      {{"voice_service_suspended"}, "voice_service_suspended"},
      {{"voice_unavailable"}, "voice_unavailable"},
      {{"incompatible_media"}, "incompatible_media"},  // the engine's own: no codec in common
  };
  for (const auto& [reasons, suffix] : table)
    if (reasons.contains(reason)) return QStringLiteral("app.callreject.") + QLatin1String(suffix);
  // A well-formed but unlisted reason has no text, which leaves endWorthTelling to judge by the
  // end reason alone.
  return std::nullopt;
}

QString endedCallTextKey(std::optional<CallEndReason> reason) {
  static const QHash<QString, QString> keys = {
      {QStringLiteral("localHangup"), QStringLiteral("local_hangup")},
      {QStringLiteral("remoteHangup"), QStringLiteral("remote_hangup")},
      {QStringLiteral("cancelled"), QStringLiteral("cancelled")},
      {QStringLiteral("missed"), QStringLiteral("missed")},
      {QStringLiteral("rejected"), QStringLiteral("rejected")},
      {QStringLiteral("busy"), QStringLiteral("busy")},
      {QStringLiteral("declined"), QStringLiteral("declined")},
      {QStringLiteral("noAnswer"), QStringLiteral("no_answer")},
      {QStringLiteral("notFound"), QStringLiteral("not_found")},
      {QStringLiteral("forbidden"), QStringLiteral("forbidden")},
      {QStringLiteral("failed"), QStringLiteral("failed")},
      {QStringLiteral("networkLost"), QStringLiteral("network_lost")},
      {QStringLiteral("serverUnreachable"), QStringLiteral("server_unreachable")},
      {QStringLiteral("microphoneUnavailable"), QStringLiteral("microphone_unavailable")},
      {QStringLiteral("answeredElsewhere"), QStringLiteral("answered_elsewhere")},
      {QStringLiteral("noMediaPath"), QStringLiteral("no_media_path")},
      {QStringLiteral("answerTooLate"), QStringLiteral("answer_too_late")}};
  // The rows above are keyed by the enum's member names, so a new or renamed CallEndReason needs a
  // matching row. Without one the text falls back to "local_hangup", which is also what an unset
  // reason gives.
  const QString name = types::memberName(reason.value_or(CallEndReason::localHangup));
  return QStringLiteral("app.phone.ended.") + keys.value(name, QStringLiteral("local_hangup"));
}

// A reject reason with a text outranks the end reason, so even a call that ended as `remoteHangup`
// is told if the server said why. An unset end reason counts as a local hangup and is not told.
bool endWorthTelling(const CallInfo& ended) {
  if (rejectReasonTextKey(ended.rejectReason)) return true;
  const CallEndReason r = ended.endReason.value_or(CallEndReason::localHangup);
  return r != CallEndReason::localHangup && r != CallEndReason::remoteHangup && r != CallEndReason::cancelled &&
         r != CallEndReason::answeredElsewhere && r != CallEndReason::missed;
}

CallEndedNotice callEndedNotice(bool worthTelling, bool toldElsewhere, bool offerSummary) {
  // Tested first, so the offer of a summary shows the notice even for an everyday end or one told
  // elsewhere.
  if (offerSummary) return {true, true, 8000};
  return {worthTelling && !toldElsewhere, false, 4000};
}

// Covers fewer errors than actionErrorTextKey: "microphone", for example, has a text there but no
// toast key here. Hold and resume share one key.
QString actionErrorToastKey(const QString& error) {
  if (error == u"screenShare") return QStringLiteral("call-share-failed");
  if (error == u"camera") return QStringLiteral("call-camera-failed");
  if (error == u"video") return QStringLiteral("call-video-failed");
  if (error == u"hold" || error == u"resume") return QStringLiteral("call-hold-failed");
  return {};
}

// A name made only of blanks counts as no name, and the formatted number takes its place.
QString callPartyName(const CallInfo& call) {
  const QString name = call.remoteName.value_or(QString()).trimmed();
  return name.isEmpty() ? recents::formatPhoneNumber(call.remoteNumber) : name;
}

// Both sides use the same formatter, so a call without a name compares equal and gives false.
bool nameDiffersFromNumber(const CallInfo& call) {
  return callPartyName(call) != recents::formatPhoneNumber(call.remoteNumber);
}

QString callPartyTooltip(const CallInfo& call) {
  const QString number = recents::formatPhoneNumber(call.remoteNumber);
  const QString name = call.remoteName.value_or(QString());
  return name.isEmpty() ? number : name + QStringLiteral(" (") + number + u')';
}

// The type is read from the leading bytes, not from a file name or a declared type. WebP needs two
// checks because RIFF is a container other formats use too: "RIFF" at the start and "WEBP" at
// bytes 8 to 11.
QString callerPictureSource(const QByteArray& bytes) {
  const char* type = nullptr;
  if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
    type = "png";
  else if (bytes.startsWith("\xff\xd8\xff"))
    type = "jpeg";
  else if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
    type = "gif";
  else if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
    type = "webp";
  if (!type) return {};
  return QStringLiteral("data:image/") + QLatin1String(type) + QStringLiteral(";base64,") +
         QString::fromLatin1(bytes.toBase64());
}

QString formatCallDuration(qint64 seconds) {
  seconds = std::max<qint64>(0, seconds);
  // 65 seconds give "1:05" and 3725 give "1:02:05". The leading unit is not padded, the ones after
  // it are padded to two digits.
  const qint64 h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
  if (h == 0) return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

QList<ShortcutBinding> defaultShortcutBindings() {
  return {{CallShortcut::answer, QStringLiteral("a")},   {CallShortcut::hangup, QStringLiteral("x")},
          {CallShortcut::mute, QStringLiteral("m")},     {CallShortcut::hold, QStringLiteral("h")},
          {CallShortcut::transfer, QStringLiteral("t")}, {CallShortcut::keypad, QStringLiteral("k")},
          {CallShortcut::video, QStringLiteral("v")}};
}

QList<DtmfBinding> defaultDtmfBindings() {
  QList<DtmfBinding> out;
  for (const QChar c : QStringLiteral("123456789*0#")) out.append({QString(c), QString(c)});
  return out;
}

// Builds the bindings callScreenKey takes. An operation whose key is not exactly one character is
// dropped, which leaves it without a shortcut instead of restoring its default.
CallKeyBindings callKeyBindingsOf(const QList<std::pair<QString, QString>>& ops,
                                  const QList<std::pair<QString, QString>>& dtmf) {
  static const QHash<QString, CallShortcut> actions{
      {QStringLiteral("answer"), CallShortcut::answer},     {QStringLiteral("hangup"), CallShortcut::hangup},
      {QStringLiteral("mute"), CallShortcut::mute},         {QStringLiteral("hold"), CallShortcut::hold},
      {QStringLiteral("transfer"), CallShortcut::transfer}, {QStringLiteral("keypad"), CallShortcut::keypad},
      {QStringLiteral("video"), CallShortcut::video}};
  static const QString digits = QStringLiteral("123456789*0#");
  // The explicit empty lists keep the struct's default bindings out. A plain `CallKeyBindings
  // out;` would start with the defaults and add the user's keys to them.
  CallKeyBindings out{{}, {}};
  for (const auto& [name, key] : ops) {
    const auto it = actions.constFind(name);
    if (it != actions.cend() && key.size() == 1) out.shortcuts.append({*it, key});
  }
  // The length test has to stand beside `contains`, which searches for a substring: "12" and the
  // empty string would both be found in `digits`.
  for (const auto& [digit, key] : dtmf)
    if (digit.size() == 1 && digits.contains(digit) && key.size() == 1) out.dtmf.append({digit, key});
  return out;
}

namespace {
// Gates a shortcut by the state of the shown call. A key refused here may still be sent as a tone.
bool allowed(CallShortcut action, const CallInfo& call) {
  switch (action) {
    case CallShortcut::answer:
      return call.state == CallState::incoming;
    case CallShortcut::hangup:
      // Ending a ringing call needs the panel's decline button, never a stray letter.
      return call.state != CallState::incoming;
    // Mute, hold, transfer, keypad and video all need an active call, as will any action added
    // without a case of its own.
    default:
      return call.state == CallState::active;
  }
}
}  // namespace

// Resolves the press to one character, tries it as a shortcut, then as a tone. At most one of the
// two outcome fields is set.
KeyOutcome callScreenKey(const KeyPress& press, const CallInfo& shown, const CallKeyBindings& bindings) {
  KeyOutcome out;
  // Shift is not part of KeyPress, so shifted letters do get through and match because both sides
  // are lower-cased below.
  if (!press.keyDown || press.control || press.meta || press.alt || press.inTextField) return out;
  QString ch;
  // The event's own text comes first, then the keypad's multiply key, then the label. A label
  // longer than one character, such as "Enter", names no character and ends the search.
  if (!press.text.isEmpty())
    ch = press.text;
  else if (press.keypadMultiply)
    ch = QStringLiteral("*");
  else if (press.label.size() == 1)
    ch = press.label;
  else
    return out;
  const QString lower = ch.toLower();
  std::optional<CallShortcut> found;
  // There is no break, so if two actions share a key the later binding wins. For tones below, the
  // first match wins.
  for (const ShortcutBinding& b : bindings.shortcuts)
    if (b.key.toLower() == lower) found = b.action;
  // A match that is not allowed falls through instead of returning. With "1" bound to answer,
  // pressing it during a live call that is no longer incoming still sends the tone 1.
  if (found && allowed(*found, shown)) {
    out.shortcut = found;
    return out;
  }
  if (shown.isLive() && ch.size() == 1)
    for (const DtmfBinding& b : bindings.dtmf)
      if (b.key.toLower() == lower) {
        out.dtmf = b.digit;
        break;
      }
  return out;
}

// The result is keyed by member id and is meant as the `fallback` of conferenceRoster. Members for
// whom no colleague is found have no entry.
QHash<QString, QString> roomFallbackNames(const std::optional<ConferenceRoom>& room,
                                          const QList<RosterColleague>& colleagues) {
  QHash<QString, QString> out;
  if (!room || colleagues.isEmpty()) return out;
  for (const RoomMember& m : room->members) {
    // The user's own entries are skipped, and so are members whose name is more than a copy of
    // their number.
    if (room->self.contains(m.id) || (!m.name.isEmpty() && m.name != m.number)) continue;
    const RosterColleague* found = nullptr;
    // The user id is tried before the extension. In both searches a colleague with a blank name is
    // passed over and the search goes on, so a later entry can still supply a name.
    if (!m.user.isEmpty())
      for (const RosterColleague& c : colleagues)
        if (c.userId == m.user && !c.name.trimmed().isEmpty()) {
          found = &c;
          break;
        }
    if (!found && !m.number.isEmpty())
      for (const RosterColleague& c : colleagues)
        if (c.extension == m.number && !c.name.trimmed().isEmpty()) {
          found = &c;
          break;
        }
    if (found) out.insert(m.id, found->name);
  }
  return out;
}

QList<RosterRow> conferenceRoster(const std::optional<ConferenceRoom>& room, const QHash<QString, QString>& fallback) {
  if (!room) return {};
  const QList<RoomMember> others = room->others();
  // With one other member the room is shown like a plain two-party call. showsRemoteMuted uses the
  // same limit, so its mark ends where the roster's rows take over.
  if (others.size() <= 1) return {};
  QList<RosterRow> rows;
  for (int i = 0; i < others.size(); ++i) {
    const RoomMember& m = others[i];
    QString name = m.name.trimmed();
    const QString number = m.number.trimmed();
    // A name that only repeats the number is cleared first so that the fallback can outrank it.
    // With name and number both "204" and the fallback "Reception", the row reads "Reception";
    // without a fallback it reads "204" again.
    if (name == number) name.clear();
    if (name.isEmpty()) name = fallback.value(m.id).trimmed();
    if (name.isEmpty()) name = number;
    RosterRow row;
    row.id = m.id;
    row.name = name;
    // The place is the position among the other members, counted before names are looked at, so a
    // nameless third member is 3 even if the first two have names.
    row.place = i + 1;
    row.user = m.user;
    row.number = m.number;
    row.held = m.held;
    // For a held member `muted` alone is not taken as a mute, and only `micMuted` sets the mark.
    // Otherwise either flag does.
    row.muted = m.micMuted || (m.muted && !m.held);
    rows << row;
  }
  return rows;
}

bool showsRemoteMuted(const CallInfo& call) {
  if (!call.remoteMuted.value_or(false)) return false;
  return !call.room || call.room->others().size() <= 1;
}

// An avatar of 80 gets a badge of 25.6. Sizes below 62.5 stay at 20 and sizes above 100 stay at
// 32.
double mutedBadgeDiameter(double avatarSize) { return std::clamp(avatarSize * 0.32, 20.0, 32.0); }

QualityChip qualityChipFor(const CallInfo& call) {
  QualityChip chip;
  // Reconnecting is tested first and shows as poor whatever the last measured quality was. Any
  // quality other than fair or poor keeps the default grade, good.
  if (call.mediaReconnecting)
    chip.grade = ShownGrade::poor;
  else if (call.quality == CallQuality::fair)
    chip.grade = ShownGrade::fair;
  else if (call.quality == CallQuality::poor)
    chip.grade = ShownGrade::poor;
  switch (chip.grade) {
    case ShownGrade::good:
      chip.colour = QStringLiteral("success");
      chip.textKey = QStringLiteral("app.screens.call.quality_good");
      break;
    case ShownGrade::fair:
      chip.colour = QStringLiteral("warning");
      chip.textKey = QStringLiteral("app.screens.call.quality_fair");
      break;
    case ShownGrade::poor:
      chip.colour = QStringLiteral("danger");
      chip.textKey = QStringLiteral("app.screens.call.quality_weak");
      break;
  }
  chip.showText = chip.grade != ShownGrade::good;
  // The score is left out while media reconnects. The NaN test is needed because std::clamp passes
  // NaN through, which would be printed as text. A score of 4.72 is shown as "4.5" and 0.3 as
  // "1.0".
  if (chip.showText && call.mos && !std::isnan(*call.mos) && !call.mediaReconnecting)
    chip.mos = QString::number(std::clamp(*call.mos, 1.0, 4.5), 'f', 1);
  return chip;
}

// Speaks only while media is reconnecting, and only when one side is known to be the weak one. The
// remote text comes in two forms because a blank name cannot fill its argument.
std::optional<WeakHint> weakConnectionHint(const CallInfo& call) {
  if (!call.mediaReconnecting) return std::nullopt;
  switch (call.weakSide) {
    case MediaWeakSide::local:
      return WeakHint{QStringLiteral("app.call_media.poor_connection"), {}};
    case MediaWeakSide::remote: {
      const QString name = call.remoteName.value_or(QString()).trimmed();
      if (name.isEmpty()) return WeakHint{QStringLiteral("app.call_media.remote_weak_unnamed"), {}};
      return WeakHint{QStringLiteral("app.call_media.remote_weak"), name};
    }
    default:
      return std::nullopt;
  }
}

// Requiring `connectedAt` keeps the notice away from a call that has not connected yet.
bool showsReconnectingNotice(const CallInfo& call) { return call.mediaReconnecting && call.connectedAt.has_value(); }

std::optional<QString> recordingProblemTextKey(const std::optional<QString>& code) {
  if (!code) return std::nullopt;
  static const QList<std::pair<const char*, const char*>> table = {
      {"VELK-REC-ACCESS-DENIED", "rec_denied"},        {"VELK-REC-POLICY-REQUIRED", "rec_policy_required"},
      {"VELK-REC-DECLINED", "rec_declined"},           {"VELK-REC-CONTROL-UNAVAILABLE", "rec_unavailable"},
      {"VELK-REC-QUOTA-EXCEEDED", "rec_quota"},        {"VELK-REC-POLICY-NEVER", "rec_never"},
      {"VELK-REC-START-FAILED", "rec_failed"},         {"VELK-REC-CONSENT-FAILED", "rec_failed"},
      {"VELK-REC-NOT-RECORDING", "rec_not_recording"}, {"VELK-CALL-FORBIDDEN", "not_allowed"},
      {"VELK-CONF-FORBIDDEN", "not_allowed"},          {"VELK-CALL-ENGINE-UNAVAILABLE", "engine_unavailable"},
  };
  // The comparison is exact, with no trimming or change of case. Several codes may share one text.
  for (const auto& [c, suffix] : table)
    if (*code == QLatin1String(c)) return QStringLiteral("app.call_problem.") + QLatin1String(suffix);
  return std::nullopt;
}

// Tries the most specific source first: the text of a known code, then the server's message, then
// the built-in text of the notice kind.
NoticeText noticeText(InCallNotice notice, std::optional<AddFailure> addFailure, const std::optional<QString>& code,
                      const std::optional<QString>& detail, const QString& catalogueTag) {
  NoticeText out;
  // A missed participant skips both server sources, because its text is chosen from `addFailure`
  // alone.
  if (notice != InCallNotice::participantMissed) {
    if (std::optional<QString> key = recordingProblemTextKey(code)) {
      out.key = key;
      return out;
    }
    const QString message = detail.value_or(QString()).trimmed();
    // The message is shown as it came, so it is used only when the catalogue's language part is
    // "en": "en-GB" passes, "de" goes on to the built-in text.
    if (!message.isEmpty() && catalogueTag.section(u'-', 0, 0) == u"en") {
      out.literal = message.left(1).toUpper() + message.mid(1);
      return out;
    }
  }
  out.viaCallTexts = true;
  switch (notice) {
    case InCallNotice::unsupported:
      out.key = QStringLiteral("app.call.unavailable");
      break;
    case InCallNotice::featureFailed:
      out.key = QStringLiteral("app.call.feature_failed");
      break;
    case InCallNotice::routeFailed:
      out.key = QStringLiteral("app.call.route.failed");
      break;
    case InCallNotice::participantMissed: {
      // Indexed by the value of AddFailure, so the order must follow the enum: `notFound` is 4 and
      // picks "_not_found". `other` comes last in the enum and has no entry, and the test below
      // keeps it from indexing past the end.
      static const char* suffixes[] = {"_busy", "_declined", "_unreachable", "_no_answer", "_not_found", "_forbidden"};
      QString key = QStringLiteral("app.call_add.missed");
      if (addFailure && *addFailure != AddFailure::other) key += QLatin1String(suffixes[static_cast<int>(*addFailure)]);
      out.key = key;
      break;
    }
  }
  return out;
}

// Matches by substring, so a value with something after the marker, such as
// "TN-Validation-Passed-A", still counts. Text with none of the markers gives no result, which
// differs from `none`: that one needs an explicit "no-tn-validation".
std::optional<CallerVerification> callerVerificationOf(const std::optional<QString>& verstat) {
  if (!verstat) return std::nullopt;
  const QString v = verstat->trimmed().toLower();
  if (v.isEmpty()) return std::nullopt;
  if (v.contains(QStringLiteral("tn-validation-passed"))) return CallerVerification::passed;
  if (v.contains(QStringLiteral("tn-validation-failed"))) return CallerVerification::failed;
  if (v.contains(QStringLiteral("no-tn-validation"))) return CallerVerification::none;
  return std::nullopt;
}

QString callerVerificationName(CallerVerification v) {
  switch (v) {
    case CallerVerification::passed:
      return QStringLiteral("passed");
    case CallerVerification::failed:
      return QStringLiteral("failed");
    case CallerVerification::none:
      return QStringLiteral("none");
  }
  // Reached only by a value outside the enum.
  return {};
}

// Fits three keys with a gap on both sides of each, six gaps in all; the 72 is six gaps of 12.
// Width 250 in a window 800 high gives keys of 59.3 and gaps of 12.
KeypadSizes keypadSizes(std::optional<double> width, double windowHeight) {
  KeypadSizes s;
  const double cap = windowHeight >= 720 ? 76 : 64;
  const double fit = width ? (*width - 72) / 3 : 76;
  // The minimum of 56 wins over the fit. At width 220 the fit is 49.3, the key stays 56 and the
  // gaps shrink to 8.7; at 168 and below they are 0.
  s.key = std::max(56.0, std::min(cap, fit));
  s.sideGap = width ? std::clamp((*width - 3 * s.key) / 6, 0.0, 12.0) : 12;
  s.rowGap = s.key >= 76 ? 4 : 3;
  return s;
}

// "+1 (204) 555-0147" becomes "+12045550147". Digits of other scripts are dropped, not converted.
QString dialStringFilter(const QString& text) {
  QString out;
  for (const QChar c : text)
    if (c.isDigit() && c.unicode() < 128)
      out += c;
    else if (c == u'*' || c == u'#' || c == u'+')
      out += c;
  return out;
}

QList<int> offeredOrbits(const ParkDialPlan& plan, bool parkMode, const std::optional<QSet<int>>& occupied) {
  // The limit of 10 keeps each orbit to a single digit, 0 to 9, which pickupCode relies on when it
  // reads one character.
  const int count = std::clamp(plan.orbits, 1, 10);
  QList<int> out;
  // Unknown occupancy and an empty set differ when picking up: the first offers every orbit, the
  // second none.
  for (int i = 0; i < count; ++i)
    if (parkMode || !occupied || occupied->contains(i)) out << i;
  return out;
}

// With the default plan, orbit 3 is parked with "*03" and picked up with "*13".
QString parkCode(const ParkDialPlan& plan, int orbit) { return plan.prefix + plan.park + QString::number(orbit); }
QString unparkCode(const ParkDialPlan& plan, int orbit) { return plan.prefix + plan.unpark + QString::number(orbit); }

QList<OrbitChoice> orbitChoices(const ParkDialPlan& plan, bool parkMode, const std::optional<QSet<int>>& occupied) {
  QList<OrbitChoice> out;
  for (const int orbit : offeredOrbits(plan, parkMode, occupied)) {
    OrbitChoice c;
    c.orbit = orbit;
    if (parkMode) {
      c.key = QStringLiteral("park-slot-") + QString::number(orbit);
      // An occupied orbit is only labelled as busy and keeps its button and code. While occupancy
      // is unknown, the plain text is used.
      c.textKey = occupied && occupied->contains(orbit) ? QStringLiteral("app.call.park.slot_busy")
                                                        : QStringLiteral("app.call.park.slot");
      c.code = parkCode(plan, orbit);
    } else {
      c.key = QStringLiteral("unpark-slot-") + QString::number(orbit);
      c.textKey = QStringLiteral("app.call.unpark.slot");
      c.code = unparkCode(plan, orbit);
    }
    out << c;
  }
  return out;
}

// Takes the orbit from the last character of the park result: with the default plan, "*03" gives
// orbit 3 and the code "*13". A result that is empty or does not end in an ASCII digit gives none.
std::optional<QString> pickupCode(const ParkDialPlan& plan, const QString& parkResult) {
  if (parkResult.isEmpty()) return std::nullopt;
  const QChar last = parkResult.back();
  if (!last.isDigit() || last.unicode() >= 128) return std::nullopt;
  return unparkCode(plan, last.digitValue());
}

double micLevelFromAudioLevel(double level) {
  // Zero and negative levels have no logarithm, so they return before the conversion.
  if (level <= 0) return 0;
  // A level of 0.1 is -20 dB, which lands at 40/60, about 0.67 of the meter. Levels above 1 count
  // as 1, the full meter.
  const double d = 20 * std::log10(std::clamp(level, 0.000001, 1.0));
  return std::clamp((d + 60) / 60, 0.0, 1.0);
}

}  // namespace tarn::call::ui
