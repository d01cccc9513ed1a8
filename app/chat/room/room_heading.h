#pragma once
// RoomHeading: the lines the room's header shows (room.heading in QML): the title, the line under
// it (a direct room's peer presence, a group's members) unless others type, who types, and the
// line above a group's first message once no older page is left. They follow the room on each
// rebuild of the screen; who types comes from the typing holder the room list fills.
// Threading: event loop only.

#include "app/chat/model/chat_room.h"
#include "app/chat/room/room_header_lines.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/subscription.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <optional>

namespace tarn::chat {

class ChatRoomScreen;

class RoomHeading : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY changed)
  // The line under the title when nobody types: a text key and its arguments (the peer's
  // presence), else the text itself (the members).
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QString subtitleKey READ subtitleKey NOTIFY changed)
  Q_PROPERTY(QVariantMap subtitleArgs READ subtitleArgs NOTIFY changed)
  // The line above a group room's first message, once no older page is left: {text {key, args}}
  // or empty.
  Q_PROPERTY(QVariantMap createdLine READ createdLine NOTIFY changed)
  Q_PROPERTY(bool createdLineShown READ createdLineShown NOTIFY changed)
  // How the members line names the user and what stands between two names (the screen's texts).
  Q_PROPERTY(QString youText READ youText WRITE setYouText NOTIFY changed)
  Q_PROPERTY(QString separatorText READ separatorText WRITE setSeparatorText NOTIFY changed)
  Q_PROPERTY(bool groupLike READ groupLike NOTIFY changed)
  // Others typing (the line wins over the subtitle): its text key and the names for {names}.
  Q_PROPERTY(QString typingKey READ typingKey NOTIFY changed)
  Q_PROPERTY(QString typingNames READ typingNames NOTIFY changed)

 public:
  explicit RoomHeading(ChatRoomScreen& screen);
  ~RoomHeading() override;

  QString title() const { return title_; }
  QString subtitle() const { return subtitle_; }
  QString subtitleKey() const { return subtitleLine_ ? subtitleLine_->key : QString(); }
  QVariantMap subtitleArgs() const { return subtitleLine_ ? subtitleLine_->args : QVariantMap(); }
  QVariantMap createdLine() const { return createdLine_; }
  bool createdLineShown() const { return !createdLine_.isEmpty(); }
  QString youText() const { return youText_; }
  void setYouText(const QString& text);
  QString separatorText() const { return separatorText_; }
  void setSeparatorText(const QString& text);
  bool groupLike() const { return groupLike_; }
  QString typingKey() const { return typingKey_; }
  QString typingNames() const { return typingNames_; }
  // Who else is typing now (display names).
  QStringList typers() const;
  // The direct room's peer as the room's presence reply last gave it.
  void setPeerPresence(const std::optional<RoomPresenceView::Peer>& peer);

  // The screen's own steps: it opened its room (who types there is followed), the room as its
  // rebuild reads it (the list's entry, else the detail's room), it left its room.
  void watch(const QString& roomId);
  void followRoom(const std::optional<ChatRoom>& room);
  void redraw() { emit changed(); }
  void end();

 signals:
  void changed();

 private:
  ChatRoomScreen& screen_;
  platform::Lifetime lifetime_;
  QStringList typingIds_;  // the typing holder's users of this room
  platform::Subscription typingWatch_;
  std::optional<RoomPresenceView::Peer> peerPresence_;
  QString title_;
  QString subtitle_;
  std::optional<HeaderLine> subtitleLine_;
  QVariantMap createdLine_;
  QString youText_ = QStringLiteral("you");
  QString separatorText_ = QStringLiteral(", ");
  QString typingKey_;
  QString typingNames_;
  bool groupLike_ = false;
};

}  // namespace tarn::chat
