#pragma once
// The push-to-talk state every screen reads: the channels, the joined one and its link, the
// floor, the lists of the joined channel and the last notice.
// Threading: event loop only.

#include "app/ptt/ptt_records.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::ptt {

enum class PttLinkStatus { off, connecting, ready, failed };
enum class PttTalk { idle, requesting, talking };
enum class PttNotice {
  busy,
  otherDevice,
  preempted,
  timeout,
  micPermission,
  micBackground,
  micDevice,
  notAllowed,
  failed
};
enum class PttLinkError { refused, notMember, unreachable };

struct PttState {
  std::optional<QString> ownUserId;
  std::optional<PttLinkError> linkError;
  QList<PttChannelInfo> channels;
  bool channelsLoaded = false;
  bool channelsFailed = false;
  bool audioAvailable = false;
  std::optional<QString> channelId;
  PttLinkStatus link = PttLinkStatus::off;
  PttTalk talk = PttTalk::idle;
  std::optional<PttTransmission> current;
  std::optional<qint64> floorExpiresAtMs;
  QList<PttHistoryItem> history;
  QList<PttMember> members;
  std::optional<PttNotice> notice;
  int noticeSeq = 0;

  const PttChannelInfo* currentChannel() const;
  bool isOwnTransmission() const;
  bool operator==(const PttState&) const = default;
};

QString toString(PttLinkStatus s);
QString toString(PttTalk t);
QString toString(PttNotice n);

}  // namespace tarn::ptt
