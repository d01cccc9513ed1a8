#pragma once
// PttChannelChoices: the device's choices of the channel that joins by itself: the one to
// rejoin (the last one joined by hand, "velk.ptt.rejoin") and the default channels left by hand
// ("velk.ptt.left_default"), which auto-join then skips. Read once; when the read fails none
// are used. Device-wide, but the rejoin choice goes when another account becomes active.
// Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/ptt/ptt_records.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::core {
class SecureStore;
}

namespace tarn::ptt {

class PttChannelChoices {
 public:
  explicit PttChannelChoices(core::SecureStore* store);  // none: nothing is kept

  // Reads the stored choices the first time; later calls return at once.
  QCoro::Task<void> load();
  const std::optional<QString>& rejoinId() const { return rejoinId_; }
  // The channel to rejoin (none: no channel), stored when it changed.
  void rememberRejoin(std::optional<QString> id);
  // Marks a default channel as left by hand (or joined again), stored when it changed.
  void markLeftDefault(const QString& id, bool left);
  // Another account (or none) is active: the rejoin choice made for the one that left goes,
  // also from the store, and a stored one not read yet is never used.
  void forgetRejoin();
  // Whether auto-join has a channel to consider: a default one or the one to rejoin.
  bool hasCandidate(const QList<PttChannelInfo>& channels) const;
  // The channel auto-join picks: the one to rejoin when it is enabled, else the first enabled
  // default channel not left by hand.
  std::optional<QString> autoJoinTarget(const QList<PttChannelInfo>& channels) const;

 private:
  core::SecureStore* store_;
  platform::Lifetime lifetime_;
  QSet<QString> leftDefault_;
  std::optional<QString> rejoinId_;
  bool loaded_ = false;
  bool storedRejoinDropped_ = false;  // an account change came before the stored choice was read
};

}  // namespace tarn::ptt
