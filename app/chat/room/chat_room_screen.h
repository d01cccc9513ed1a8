#pragma once
// ChatRoomScreen: the room screen's state object over one ChatRoomState. It opens the room and
// gathers, after every change of the room, what the rows are built from; its parts hold the
// rest (the message list and its paging, what the room is to the user, the header's lines, the
// composer, the open thread, the sends of files and voice, the actions on a message, selection,
// calls, playback, scrolling, banners, the jump to a message, the send line, and the rows'
// pictures and key changes). Every decision the screen's QML shows is made here or in one of
// its parts.
// Threading: event loop only. Work still running when the screen ends finds the state
// disposed (ChatRoomState) or this object gone (its lifetime guard) and changes nothing.

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_room.h"
#include "app/chat/room/room_banners.h"
#include "app/chat/room/room_calling.h"
#include "app/chat/room/room_composer_state.h"
#include "app/chat/room/room_heading.h"
#include "app/chat/room/room_jump.h"
#include "app/chat/room/room_key_changes.h"
#include "app/chat/room/room_mentions.h"
#include "app/chat/room/room_message_actions.h"
#include "app/chat/room/room_row_pictures.h"
#include "app/chat/room/room_rows.h"
#include "app/chat/room/room_scroll_position.h"
#include "app/chat/room/room_selection.h"
#include "app/chat/room/room_send_line.h"
#include "app/chat/room/room_standing.h"
#include "app/chat/room/room_thread.h"
#include "app/chat/room/room_timeline.h"
#include "app/chat/room/room_uploads.h"
#include "app/chat/room/room_voice_playback.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

class ChatRoomState;

class ChatRoomScreen : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString roomId READ roomId NOTIFY started)
  // The message list: its rows, the first page's loading, paging back, the rows that enter with
  // their arrival.
  Q_PROPERTY(tarn::chat::RoomTimeline* timeline READ timeline CONSTANT)
  // What the room is to the user: direct, encrypted, archived, whether they may post.
  Q_PROPERTY(tarn::chat::RoomStanding* standing READ standing CONSTANT)
  // The header's lines: the title, the line under it, who types, and the line above a group's
  // first message.
  Q_PROPERTY(tarn::chat::RoomHeading* heading READ heading CONSTANT)
  // Where the list is scrolled: the sticky day over it, the way back to the newest message.
  Q_PROPERTY(tarn::chat::RoomScrollPosition* scroll READ scroll CONSTANT)
  // The composer: its targets, mentions, draft and the sends that go from it.
  Q_PROPERTY(tarn::chat::RoomComposerState* composer READ composer CONSTANT)
  // The "@" suggestions, the members picked and the room's rule of who may call on everyone.
  Q_PROPERTY(tarn::chat::RoomMentions* mentions READ mentions CONSTANT)
  // The thread open beside the list: its rows, following it and its own composer's sends.
  Q_PROPERTY(tarn::chat::RoomThread* shownThread READ shownThread CONSTANT)
  // Files, voice messages and video notes sent to the room, and the files that failed.
  Q_PROPERTY(tarn::chat::RoomUploads* uploads READ uploads CONSTANT)
  // The voice messages as they play.
  Q_PROPERTY(tarn::chat::RoomVoicePlayback* playback READ playback CONSTANT)
  // The pinned bar and the retention banner over the list.
  Q_PROPERTY(tarn::chat::RoomBanners* banners READ banners CONSTANT)
  // Selection mode: the messages picked and what the bar does with them.
  Q_PROPERTY(tarn::chat::RoomSelection* selection READ selection CONSTANT)
  // Whether the page is on screen (not covered by another); while it is, the room counts as open
  // and no notice is raised for its messages.
  Q_PROPERTY(bool showing READ showing WRITE setShowing NOTIFY showingChanged)
  // The calls the header starts, and the call sheet's rows.
  Q_PROPERTY(tarn::chat::RoomCalling* calling READ calling CONSTANT)
  // What the room does to one message: the actions its sheet offers and what they do.
  Q_PROPERTY(tarn::chat::RoomMessageActions* actions READ actions CONSTANT)
  // Why something was not sent, over the composer, and the notice above it.
  Q_PROPERTY(tarn::chat::RoomSendLine* sendLine READ sendLine CONSTANT)
  // The way to one message: paged back to, highlighted, brought into view.
  Q_PROPERTY(tarn::chat::RoomJump* jump READ jump CONSTANT)
  // An encrypted room without messages: its key changes, oldest first (roles noticeKey,
  // noticeName, noticeTextKey); with messages they stand between them.
  Q_PROPERTY(QObject* emptyKeyNotices READ emptyKeyNoticesObject CONSTANT)

 public:
  explicit ChatRoomScreen(QObject* parent = nullptr);
  ~ChatRoomScreen() override;

  const QString& roomId() const { return roomId_; }
  RoomTimeline* timeline() const { return timeline_; }
  RoomStanding* standing() const { return standing_; }
  RoomHeading* heading() const { return heading_; }
  RoomScrollPosition* scroll() const { return scroll_; }
  RoomComposerState* composer() const { return composer_; }
  RoomMentions* mentions() const { return mentions_; }
  RoomThread* shownThread() const { return shownThread_; }
  RoomUploads* uploads() const { return uploads_; }
  RoomVoicePlayback* playback() const { return playback_; }
  RoomBanners* banners() const { return banners_; }
  QObject* emptyKeyNoticesObject() { return keyChanges_.emptyNotices(); }
  const std::shared_ptr<ChatRoomState>& room() const { return state_; }
  const QString& myUserId() const { return myUserId_; }
  const ChatMessage* messageById(const QString& id) const;
  // Several changes in one turn of the event loop make one rebuild.
  void scheduleRebuild();
  // The rows built now (a part's change that shows at once).
  void rebuild();
  // The screen left its room (end()); work that comes back after it changes nothing.
  bool ended() const { return ended_; }
  void showToast(const QString& key) { emit toastRequested(key, {}); }
  // The room was cleared: its messages go and the first page loads again.
  void reopen();

  // The screen is shown for a room: finds the user, then opens the room.
  Q_INVOKABLE void start(const QString& roomId);
  // The screen leaves: the room stops following the server.
  Q_INVOKABLE void end();

  // Hands the forward sheet's state (a ForwardState) these messages of the room, in room order,
  // with the texts this device read of the encrypted ones.
  Q_INVOKABLE void pickForForward(QObject* forwardState, const QStringList& ids) const;
  RoomMessageActions* actions() const { return actions_; }
  RoomJump* jump() const { return jump_; }
  RoomSendLine* sendLine() const { return sendLine_; }

  bool showing() const { return showing_; }
  void setShowing(bool on);
  // Whether this device holds the encrypted room's group: none until the device's session
  // answered for the room (asked once per opening, again when keys for it arrive).
  std::optional<bool> holdsGroup() const { return keyChanges_.holdsGroup(); }
  RoomCalling* calling() const { return calling_; }
  RoomSelection* selection() const { return selection_; }

 signals:
  void started();
  void showingChanged();
  void changed();
  // A toast for the window: its text key and the key's arguments.
  void toastRequested(const QString& key, const QVariantMap& args);

 private:
  QCoro::Task<void> open(QString roomId);

  RoomTimeline* timeline_;
  RoomStanding* standing_;
  RoomComposerState* composer_;
  RoomMentions* mentions_;
  RoomCalling* calling_;
  RoomSelection* selection_;
  RoomVoicePlayback* playback_;
  RoomScrollPosition* scroll_;
  RoomBanners* banners_;
  RoomThread* shownThread_;
  RoomHeading* heading_;
  RoomUploads* uploads_;
  RoomMessageActions* actions_;
  RoomJump* jump_;
  RoomSendLine* sendLine_;
  RoomRowPictures pictures_;
  RoomKeyChanges keyChanges_;
  platform::Subscription roomList_;
  std::shared_ptr<ChatRoomState> state_;
  platform::Lifetime lifetime_;
  QString roomId_;
  QString myUserId_;
  bool ended_ = false;
  bool showing_ = true;
  QString countedOpen_;  // the room key this screen counts as open, "" for none
  void countOpen();
  bool watchingJumps_ = false;
  bool rebuildQueued_ = false;
};

}  // namespace tarn::chat
