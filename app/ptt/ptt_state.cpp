// The state's questions and the names printed.
#include "app/ptt/ptt_state.h"

namespace tarn::ptt {

const PttChannelInfo* PttState::currentChannel() const {
  // Null also when the joined id is not in `channels`. The pointer leads into that list, so it
  // must not be used after the state is replaced.
  if (!channelId) return nullptr;
  for (const PttChannelInfo& c : channels)
    if (c.id == *channelId) return &c;
  return nullptr;
}

bool PttState::isOwnTransmission() const {
  // Both ids must be present before they are compared: two absent ones would otherwise count as
  // equal.
  return current && current->userId && ownUserId && *current->userId == *ownUserId;
}

QString toString(PttLinkStatus s) {
  // Indexed by the enumerator's value, so the names must keep the order of the enum's declaration.
  static const char* names[] = {"off", "connecting", "ready", "failed"};
  return QStringLiteral("PttLinkStatus.") + QLatin1String(names[int(s)]);
}
QString toString(PttTalk t) {
  static const char* names[] = {"idle", "requesting", "talking"};
  return QStringLiteral("PttTalk.") + QLatin1String(names[int(t)]);
}
QString toString(PttNotice n) {
  static const char* names[] = {"busy",          "otherDevice", "preempted",  "timeout", "micPermission",
                                "micBackground", "micDevice",   "notAllowed", "failed"};
  return QStringLiteral("PttNotice.") + QLatin1String(names[int(n)]);
}

}  // namespace tarn::ptt
