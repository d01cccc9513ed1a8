#pragma once
// RoomBanners: the lines over the room's list (room.banners in QML): the pinned bar (the room's
// pins as the server lists them, which one a tap shows next, pinning and unpinning) and the
// retention banner. Both follow the room on each rebuild of the screen; a refused pin is the
// screen's notice.
// Threading: event loop only; work still running when the screen ends changes nothing.

#include "app/chat/model/chat_room.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/subscription.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

class ChatRoomScreen;

// The bar over the room's list: which pin of how many, its sender ("mine": the user) and preview.
struct PinnedBarLook {
  Q_GADGET
  Q_PROPERTY(bool shown MEMBER shown)
  Q_PROPERTY(int index MEMBER index)
  Q_PROPERTY(int count MEMBER count)
  Q_PROPERTY(QString labelKey MEMBER labelKey)
  Q_PROPERTY(QString messageId MEMBER messageId)
  Q_PROPERTY(QString sender MEMBER sender)
  Q_PROPERTY(bool mine MEMBER mine)
  Q_PROPERTY(QString preview MEMBER preview)
  Q_PROPERTY(bool canUnpin MEMBER canUnpin)

 public:
  bool shown = false;
  int index = 0;
  int count = 0;
  QString labelKey, messageId, sender;
  bool mine = false;
  QString preview;
  bool canUnpin = false;
  bool operator==(const PinnedBarLook&) const = default;
};

// The room's retention line: kind "hold", "period" or "" (none), its text key and count.
struct RetentionBannerLook {
  Q_GADGET
  Q_PROPERTY(QString kind MEMBER kind)
  Q_PROPERTY(QString key MEMBER key)
  Q_PROPERTY(int count MEMBER count)

 public:
  QString kind, key;
  int count = 0;
  bool operator==(const RetentionBannerLook&) const = default;
};

class RoomBanners : public QObject {
  Q_OBJECT
  // The pinned bar: {shown, index, count, labelKey, messageId, sender, mine, preview, canUnpin}.
  Q_PROPERTY(tarn::chat::PinnedBarLook pinnedBar READ pinnedBar NOTIFY changed)
  // The retention banner: {kind ("", "hold", "period"), key, count}.
  Q_PROPERTY(tarn::chat::RetentionBannerLook retentionBanner READ retentionBanner NOTIFY changed)

 public:
  explicit RoomBanners(ChatRoomScreen& screen);
  ~RoomBanners() override;

  PinnedBarLook pinnedBar() const { return pinnedBar_; }
  RetentionBannerLook retentionBanner() const { return retentionBanner_; }
  // The room's pinned messages as this screen keeps them, newest pin first.
  const QStringList& pins() const { return pins_; }
  // The user may pin in this room.
  bool mayPin() const { return mayPin_; }

  // A tap on the pinned bar: the next tap shows the next pin; jumps to the one shown.
  Q_INVOKABLE void openPin();
  // Pins or unpins a message (where the user may pin in the room).
  Q_INVOKABLE void setPinned(const QString& id, bool pinned);

  // The screen opened its room: the server's pins are followed.
  void watch(const QString& roomId);
  // The room as the screen's rebuild reads it (the detail's, else the list's entry).
  void followRoom(const std::optional<ChatRoom>& listed);
  void redraw() { emit changed(); }
  // The screen left its room.
  void end();

 signals:
  void changed();

 private:
  QCoro::Task<void> runPin(QString id, bool pinned);
  // Reads the server's pins again (after a pin or unpin here or elsewhere).
  void refreshPins();

  ChatRoomScreen& screen_;
  platform::Lifetime lifetime_;
  platform::Subscription pinsWatch_;
  QStringList pins_;
  // The server's pins once read; none while loading or when they cannot be read.
  std::optional<QStringList> serverPins_;
  // The room's newest pin as last seen: another pin or unpin reads the list again.
  std::optional<std::optional<QString>> seenPinHead_;
  qint64 pinIndex_ = 0;
  bool mayPin_ = false;
  PinnedBarLook pinnedBar_;
  RetentionBannerLook retentionBanner_;
};

}  // namespace tarn::chat
