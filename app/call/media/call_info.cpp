/*
 * Derives new CallInfo values from old ones and takes SIP address text apart. outgoingCall builds
 * the first value of a dialled call; changeState, copyWith and withLine return altered copies and
 * leave their source untouched, so callers must keep the result. The text helpers do not throw on
 * an unexpected form: they return the input or no value.
 */
#include "app/call/media/call_info.h"

#include <algorithm>

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

namespace tarn::call {

namespace {
template <typename T>
void take(T& field, const std::optional<T>& replacement) {
  if (replacement) field = *replacement;
}
// Used for fields that are optional themselves, where the template above cannot deduce one T. An
// absent replacement means "keep", so this can set such a field but never empty it.
template <typename T>
void take(std::optional<T>& field, const std::optional<T>& replacement) {
  if (replacement) field = replacement;
}
}  // namespace

CallInfo CallInfo::copyWith(const CallInfoChange& c) const {
  CallInfo n = *this;
  take(n.state, c.state);
  take(n.endReason, c.endReason);
  take(n.muted, c.muted);
  take(n.held, c.held);
  take(n.remoteHeld, c.remoteHeld);
  take(n.connectedAt, c.connectedAt);
  take(n.mediaReconnecting, c.mediaReconnecting);
  take(n.noMicrophone, c.noMicrophone);
  take(n.quality, c.quality);
  take(n.mos, c.mos);
  take(n.video, c.video);
  take(n.remoteVideo, c.remoteVideo);
  take(n.screenSharing, c.screenSharing);
  take(n.remoteScreenSharing, c.remoteScreenSharing);
  take(n.earlyMedia, c.earlyMedia);
  take(n.sipCode, c.sipCode);
  take(n.rejectReason, c.rejectReason);
  take(n.weakSide, c.weakSide);
  take(n.videoPending, c.videoPending);
  take(n.remoteVideoStalled, c.remoteVideoStalled);
  take(n.remoteMuted, c.remoteMuted);
  take(n.remoteVideoOff, c.remoteVideoOff);
  take(n.holdPending, c.holdPending);
  take(n.room, c.room);
  // The clear flags exist because take() cannot empty an optional. They run last, so clearing wins
  // over a new value in the same change.
  if (c.clearVideoPending) n.videoPending.reset();
  if (c.clearHoldPending) n.holdPending.reset();
  return n;
}

// Sets the line even to none, which copyWith cannot do since it does not touch lineId.
CallInfo CallInfo::withLine(const std::optional<QString>& line) const {
  CallInfo n = *this;
  n.lineId = line;
  return n;
}

// Tells whether the call has reached the talking stage or an outgoing one already carries early
// media. An incoming ringing call is false here but true in isCallLive, which only asks that the
// call has not ended.
bool CallInfo::isLive() const {
  if (state == CallState::active || state == CallState::held) return true;
  return direction == CallDirection::outgoing && earlyMedia &&
         (state == CallState::ringing || state == CallState::calling);
}

bool isCallLive(const CallInfo& call) { return call.state != CallState::ended; }

bool anyCallLive(const QList<CallInfo>& calls) { return std::any_of(calls.cbegin(), calls.cend(), isCallLive); }

QString CallInfo::toString() const {
  QString s = QStringLiteral("CallInfo(") + types::memberName(direction) + u' ' + types::memberName(state);
  if (endReason) s += u' ' + types::memberName(*endReason);
  return s + u')';
}

std::optional<CallInfo> changeState(const CallInfo& info, CallState state, const QDateTime& now,
                                    std::optional<CallEndReason> endReason) {
  // Ended is final: a second end returns none, so the first end reason stays.
  if (info.state == CallState::ended) return std::nullopt;
  CallInfoChange c;
  c.state = state;
  // A reason passed with any other state is ignored.
  if (state == CallState::ended) c.endReason = endReason;
  // The call counts from the media's first flow, not from the 200: a call whose media never
  // came up was never answered.
  if ((state == CallState::active || state == CallState::held) && !info.connectedAt) c.connectedAt = now;
  return info.copyWith(c);
}

// "sip:100;x=1@host" gives "100". Text with another scheme, or without an "@", comes back whole,
// so the result is not necessarily a number.
QString remoteNumberOf(const QString& uri) {
  QString rest;
  if (uri.startsWith(u"sip:", Qt::CaseInsensitive))
    rest = uri.mid(4);
  else if (uri.startsWith(u"sips:", Qt::CaseInsensitive))
    rest = uri.mid(5);
  else
    return uri;
  const int at = rest.indexOf(u'@');
  if (at < 0) return uri;
  QString user = rest.left(at);
  const int semi = user.indexOf(u';');
  if (semi >= 0) user = user.left(semi);
  return user;
}

std::optional<QString> displayNameOf(const QString& nameAddr) {
  const int lt = nameAddr.indexOf(u'<');
  if (lt < 0) return std::nullopt;
  const QString before = nameAddr.left(lt).trimmed();
  if (before.startsWith(u'"')) {
    // Quoted: up to the closing quote that no backslash escapes; escapes stay as written.
    for (int i = 1; i < before.size(); ++i) {
      if (before[i] == u'\\') {
        // Steps over the escaped character, so in "Front \"Main\" Desk" the inner quotes do not
        // end the name.
        ++i;
        continue;
      }
      if (before[i] == u'"') {
        const QString name = before.mid(1, i - 1).trimmed();
        return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
      }
    }
    // An opening quote with no closing one before the "<" gives no name.
    return std::nullopt;
  }
  return before.isEmpty() ? std::nullopt : std::optional<QString>(before);
}

// The parameter must come before any "@" or ">", as the pattern cannot cross either:
// "sip:100;verstat=No-TN-Validation@host" gives "No-TN-Validation", while the same parameter after
// the host gives none.
std::optional<QString> verstatOf(const QString& uri) {
  static const QRegularExpression re(QStringLiteral("sips?:[^@>]*;verstat=([A-Za-z0-9-]+)"),
                                     QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(uri);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1);
}

// connectedAt stays unset here; changeState fills it when the call first becomes active or held.
CallInfo outgoingCall(const QString& callId, const QString& targetUri, const std::optional<QString>& name,
                      const QDateTime& now) {
  CallInfo c;
  c.id = callId;
  c.direction = CallDirection::outgoing;
  c.remoteNumber = remoteNumberOf(targetUri);
  c.remoteName = name;
  c.state = CallState::calling;
  c.startedAt = now;
  return c;
}

}  // namespace tarn::call
