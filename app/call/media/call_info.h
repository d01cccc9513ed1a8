#pragma once
// CallInfo: the immutable snapshot of one call that the call engine hands upwards. The call
// object owns the current snapshot and replaces it whole through copyWith; holders never change
// one. The text form carries no number, name or note.

#include "app/call/media/conference_room.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::call {

using types::CallDirection;
using types::CallEndReason;
using types::CallQuality;
using types::CallState;
using types::MediaWeakSide;

// Replacements for CallInfo::copyWith; a field left empty keeps the current value.
struct CallInfoChange {
  std::optional<CallState> state;
  std::optional<CallEndReason> endReason;
  std::optional<bool> muted;
  std::optional<bool> held;
  std::optional<bool> remoteHeld;
  std::optional<QDateTime> connectedAt;
  std::optional<bool> mediaReconnecting;
  std::optional<CallQuality> quality;
  std::optional<double> mos;
  std::optional<bool> video;
  std::optional<bool> remoteVideo;
  std::optional<bool> screenSharing;
  std::optional<bool> remoteScreenSharing;
  std::optional<bool> earlyMedia;
  std::optional<int> sipCode;
  std::optional<QString> rejectReason;
  std::optional<MediaWeakSide> weakSide;
  std::optional<bool> videoPending;
  std::optional<bool> remoteVideoStalled;
  std::optional<bool> remoteMuted;
  std::optional<bool> remoteVideoOff;
  std::optional<bool> holdPending;
  std::optional<ConferenceRoom> room;
  std::optional<bool> noMicrophone;
  bool clearVideoPending = false;
  bool clearHoldPending = false;
};

struct CallInfo {
  QString id;  // SIP Call-ID
  CallDirection direction = CallDirection::outgoing;
  QString remoteNumber;
  std::optional<QString> remoteName;
  CallState state = CallState::calling;
  std::optional<CallEndReason> endReason;
  bool muted = false;
  bool held = false;
  bool remoteHeld = false;
  QDateTime startedAt;
  std::optional<QDateTime> connectedAt;
  std::optional<QString> callUuid;
  std::optional<QString> note;
  bool mediaReconnecting = false;
  CallQuality quality = CallQuality::unknown;
  std::optional<double> mos;
  bool autoAnswer = false;
  bool video = false;
  bool remoteVideo = false;
  bool screenSharing = false;
  bool remoteScreenSharing = false;
  bool earlyMedia = false;
  std::optional<int> sipCode;
  std::optional<QString> lineId;
  std::optional<QString> verstat;
  std::optional<QString> rejectReason;
  MediaWeakSide weakSide = MediaWeakSide::unknown;
  std::optional<QString> screenedId;
  std::optional<bool> videoPending;
  bool remoteVideoStalled = false;
  std::optional<bool> remoteMuted;
  std::optional<bool> remoteVideoOff;
  std::optional<bool> holdPending;
  // The conference room's latest roster, when the call is in one.
  std::optional<ConferenceRoom> room;
  // No microphone could be opened for the call, or it failed: the call sends silence.
  bool noMicrophone = false;

  CallInfo copyWith(const CallInfoChange& change = {}) const;
  CallInfo withLine(const std::optional<QString>& lineId) const;
  bool isLive() const;
  QString toString() const;
  bool operator==(const CallInfo&) const = default;
};

// A call that has not ended (ringing, connecting, active or held): the rule for "is there a call
// to act on". CallInfo::isLive is narrower: media may flow.
bool isCallLive(const CallInfo& call);
// Whether any of the calls has not ended.
bool anyCallLive(const QList<CallInfo>& calls);

// Applies a state change under the snapshot rules: nothing after ended, connectedAt stamped
// once on the first active or held (the media flows). Answers none when the change is ignored.
std::optional<CallInfo> changeState(const CallInfo& info, CallState state, const QDateTime& now,
                                    std::optional<CallEndReason> endReason = std::nullopt);

// Pieces of the first snapshot.
QString remoteNumberOf(const QString& uri);  // user part of a sip:/sips: URI, else the URI
std::optional<QString> displayNameOf(const QString& nameAddr);
std::optional<QString> verstatOf(const QString& uri);

CallInfo outgoingCall(const QString& callId, const QString& targetUri, const std::optional<QString>& name,
                      const QDateTime& now);

}  // namespace tarn::call
