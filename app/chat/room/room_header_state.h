#pragma once
// RoomHeaderState: the marks after a room's title (an announcement room, quiet hours on, muted
// now; quiet hours read once as the room opens) and the
// lines a direct room shows under its header about the peer: the status from the colleagues'
// presence (only once that map is loaded elsewhere; the room does not load it) and, while the
// peer is out of office, until when.
// Threading: event loop only.

#include "app/chat/public/room_screen_part.h"
#include "app/core/directory/colleague_presence.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

struct PeerStatusLine {
  QString key;   // "app.presence.…"
  QString note;  // the emoji and note, "" without one
  bool operator==(const PeerStatusLine&) const = default;
};

// On a call wins (no note); available on mobile has its own text; else the status's text. The
// note is the trimmed emoji and note; blank ones count as none.
PeerStatusLine peerStatusLine(const contacts::DirectoryPresence& presence);

class RoomHeaderState : public RoomScreenPart {
  Q_OBJECT
  Q_PROPERTY(QString statusKey READ statusKey NOTIFY changed)
  Q_PROPERTY(QString statusNote READ statusNote NOTIFY changed)
  // The peer's out-of-office end as a local date; "" while the peer is not away.
  Q_PROPERTY(QString awayUntil READ awayUntil NOTIFY changed)
  Q_PROPERTY(bool announcement READ announcement NOTIFY changed)
  Q_PROPERTY(bool muted READ muted NOTIFY changed)
  Q_PROPERTY(bool quiet READ quiet NOTIFY changed)

 public:
  explicit RoomHeaderState(QObject* parent = nullptr);

  QString statusKey() const { return status_ ? status_->key : QString(); }
  QString statusNote() const { return status_ ? status_->note : QString(); }
  QString awayUntil() const { return awayUntil_; }
  bool announcement() const { return announcement_; }
  bool muted() const { return muted_; }
  bool quiet() const { return quiet_; }

 protected:
  void followScreen() override;

 private:
  void update();
  QCoro::Task<void> readQuiet(QString roomId);

  QString peerId_;
  std::optional<PeerStatusLine> status_;
  QString awayUntil_;
  bool announcement_ = false;
  bool muted_ = false;
  bool quiet_ = false;
  QString quietRoom_;
  bool watching_ = false;
  contacts::DirectoryPresenceState presence_;
};

}  // namespace tarn::chat
