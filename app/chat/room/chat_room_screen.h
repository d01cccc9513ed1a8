#pragma once
// ChatRoomScreen: the room screen's state object over one ChatRoomState. It owns the list
// model of the room's rows (rebuilt by key after every change of the room, so a page of
// history or a new message touches only the rows it brings) and the parts around them (the
// header's lines, the composer, the open thread, the sends of files and voice, the actions on a
// message, selection, calls, playback, scrolling, banners, the jump to a message, the send line,
// and the rows' pictures and key changes). `rows` is newest first (row 0 at the list's bottom).
// Every decision the screen's QML shows is made here or in one of its parts.
//
// Row identity: a pending send keeps its row when the server's copy replaces it (the row's
// key stays "local:<client id>").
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
#include "app/chat/room/room_thread.h"
#include "app/chat/room/room_uploads.h"
#include "app/chat/room/room_voice_playback.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

class ChatRoomState;

class ChatRoomScreen : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString roomId READ roomId NOTIFY started)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)
  // The header's lines: the title, the line under it, who types, and the line above a group's
  // first message.
  Q_PROPERTY(tarn::chat::RoomHeading* heading READ heading CONSTANT)
  // Where the list is scrolled: the sticky day over it, the way back to the newest message.
  Q_PROPERTY(tarn::chat::RoomScrollPosition* scroll READ scroll CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool mayPost READ mayPost NOTIFY changed)
  Q_PROPERTY(bool archived READ archived NOTIFY changed)
  Q_PROPERTY(bool hasOlder READ hasOlder NOTIFY changed)
  Q_PROPERTY(bool loadingOlder READ loadingOlder NOTIFY changed)
  Q_PROPERTY(QString loadErrorKey READ loadErrorKey NOTIFY changed)
  // The composer: its targets, mentions, draft and the sends that go from it.
  Q_PROPERTY(tarn::chat::RoomComposerState* composer READ composer CONSTANT)
  // The "@" suggestions, the members picked and the room's rule of who may call on everyone.
  Q_PROPERTY(tarn::chat::RoomMentions* mentions READ mentions CONSTANT)
  // The thread open beside the list: its rows, following it and its own composer's sends.
  Q_PROPERTY(tarn::chat::RoomThread* shownThread READ shownThread CONSTANT)
  Q_PROPERTY(QString noticeKey READ noticeKey NOTIFY changed)
  // Files, voice messages and video notes sent to the room, and the files that failed.
  Q_PROPERTY(tarn::chat::RoomUploads* uploads READ uploads CONSTANT)
  // The voice messages as they play.
  Q_PROPERTY(tarn::chat::RoomVoicePlayback* playback READ playback CONSTANT)
  // The pinned bar and the retention banner over the list.
  Q_PROPERTY(tarn::chat::RoomBanners* banners READ banners CONSTANT)
  // Selection mode: the messages picked and what the bar does with them.
  Q_PROPERTY(tarn::chat::RoomSelection* selection READ selection CONSTANT)
  // A direct room (its call button dials the peer).
  Q_PROPERTY(bool direct READ direct NOTIFY changed)
  // The room is end-to-end encrypted: files and voice messages would reach the server in the
  // clear, so the composer offers neither.
  Q_PROPERTY(bool encrypted READ encrypted NOTIFY changed)
  // Whether the page is on screen (not covered by another); while it is, the room counts as open
  // and no notice is raised for its messages.
  Q_PROPERTY(bool showing READ showing WRITE setShowing NOTIFY showingChanged)
  // The calls the header starts, and the call sheet's rows.
  Q_PROPERTY(tarn::chat::RoomCalling* calling READ calling CONSTANT)
  // What the room does to one message: the actions its sheet offers and what they do.
  Q_PROPERTY(tarn::chat::RoomMessageActions* actions READ actions CONSTANT)
  // Why something was not sent, over the composer.
  Q_PROPERTY(tarn::chat::RoomSendLine* sendLine READ sendLine CONSTANT)
  // The way to one message: paged back to, highlighted, brought into view.
  Q_PROPERTY(tarn::chat::RoomJump* jump READ jump CONSTANT)
  // An encrypted room without messages: its key changes, oldest first (roles noticeKey,
  // noticeName, noticeTextKey); with messages they stand between them.
  Q_PROPERTY(QObject* emptyKeyNotices READ emptyKeyNoticesObject CONSTANT)

 public:
  explicit ChatRoomScreen(QObject* parent = nullptr);
  ~ChatRoomScreen() override;

  platform::KeyedListModel<RoomRow>& rows() { return *rows_; }
  QObject* rowsObject() { return rows_.get(); }
  int count() const { return rows_->size(); }
  const QString& roomId() const { return roomId_; }
  RoomHeading* heading() const { return heading_; }
  RoomScrollPosition* scroll() const { return scroll_; }
  bool loading() const;
  bool loaded() const;
  bool mayPost() const { return mayPost_; }
  bool archived() const { return archived_; }
  bool hasOlder() const;
  bool loadingOlder() const { return loadingOlder_; }
  QString loadErrorKey() const;
  RoomComposerState* composer() const { return composer_; }
  RoomMentions* mentions() const { return mentions_; }
  RoomThread* shownThread() const { return shownThread_; }
  QString noticeKey() const { return noticeKey_; }
  RoomUploads* uploads() const { return uploads_; }
  RoomVoicePlayback* playback() const { return playback_; }
  RoomBanners* banners() const { return banners_; }
  QObject* emptyKeyNoticesObject() { return keyChanges_.emptyNotices(); }
  const std::shared_ptr<ChatRoomState>& room() const { return state_; }
  // A line over the composer until it is closed (clearNotice).
  void showNotice(const QString& key);
  const QString& myUserId() const { return myUserId_; }
  const ChatMessage* messageById(const QString& id) const;
  // An edit reaches the server as plain text: only one's own plain messages in a room known to be plain.
  bool editable(const ChatMessage& m) const;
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
  Q_INVOKABLE void loadOlder();
  Q_INVOKABLE int rowOf(const QString& id) const;
  Q_INVOKABLE void clearNotice();
  Q_INVOKABLE QString textOf(const QString& id) const;
  // The user's read mark when the room was opened: the room list's, else the first detail's.
  std::optional<qint64> readSeqAtOpen() const;

  // Whether the row of this message, made now, enters with its arrival: true once for a message
  // that came after the room's first rows were shown (a send of this device, or one that
  // arrived), never for those the room opened with or paged in.
  Q_INVOKABLE bool takeArrival(const QString& id) { return appear_.remove(id); }
  // Hands the forward sheet's state (a ForwardState) these messages of the room, in room order,
  // with the texts this device read of the encrypted ones.
  Q_INVOKABLE void pickForForward(QObject* forwardState, const QStringList& ids) const;
  RoomMessageActions* actions() const { return actions_; }
  RoomJump* jump() const { return jump_; }
  RoomSendLine* sendLine() const { return sendLine_; }

  bool direct() const { return direct_; }
  bool encrypted() const;
  bool showing() const { return showing_; }
  void setShowing(bool on);
  // Whether this device holds the encrypted room's group: none until the device's session
  // answered for the room (asked once per opening, again when keys for it arrive).
  std::optional<bool> holdsGroup() const { return keyChanges_.holdsGroup(); }
  RoomCalling* calling() const { return calling_; }
  RoomSelection* selection() const { return selection_; }
  // How long after its send a message may be deleted for everyone, as the company rules it.
  int deleteWindowHours() const { return deleteWindowHours_; }
  // A direct room's peer, as the room list or its detail names it.
  const std::optional<QString>& peerUserId() const { return peerUserId_; }

 signals:
  void started();
  void showingChanged();
  void changed();
  // A toast for the window: its text key and the key's arguments.
  void toastRequested(const QString& key, const QVariantMap& args);

 private:
  QCoro::Task<void> open(QString roomId);
  QCoro::Task<void> loadChatDeleteWindow();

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
  std::unique_ptr<platform::KeyedListModel<RoomRow>> rows_;
  platform::Subscription roomList_;
  // The ids whose rows enter animated (takeArrival); the newest seq the shown rows had (-1 before
  // the first rows), and the pending sends already seen, whose server copies keep their rows.
  QSet<QString> appear_;
  qint64 arrivedUpTo_ = -1;
  QSet<QString> seenPending_;
  void noteArrivals(const QList<ChatMessage>& shown, const QHash<QString, QString>& echoes);
  std::shared_ptr<ChatRoomState> state_;
  platform::Lifetime lifetime_;
  QString roomId_;
  QString myUserId_;
  bool mayPost_ = true;
  bool archived_ = false;
  bool loadingOlder_ = false;
  bool ended_ = false;
  bool showing_ = true;
  QString countedOpen_;  // the room key this screen counts as open, "" for none
  void countOpen();
  int deleteWindowHours_ = 48;  // until the company's rule is read
  bool watchingJumps_ = false;
  QString startError_;
  bool direct_ = false;
  std::optional<QString> peerUserId_;
  QString noticeKey_;
  std::optional<qint64> readAtOpen_;
  RowStamps stamps_;
  RowMemo rowMemo_;
  // What the shown rows were built from: the same again (a flag, the header, typing) builds none.
  struct RowsBasis {
    quint64 content = 0;
    QList<ChatMessage> beyondLoaded;  // pending and failed sends after the loaded messages
    QSet<QString> failedIds;
    std::optional<ChatRoomDetail> detail;
    QString myUserId;
    std::optional<qint64> lastReadSeqAtOpen;
    QHash<QString, QString> keys;
    QString highlightId;
    QSet<QString> heard;
    QHash<QString, QString> previews;
    QSet<QString> gifHosts;
    QDate today;
    bool e2e = false;
    QList<E2eChange> keyChanges;
    bool hasOlder = false;
    QString locale;
    bool operator==(const RowsBasis&) const = default;
  };
  std::optional<RowsBasis> rowsBasis_;
  bool rebuildQueued_ = false;
  QHash<QString, QString> rowKeys_;  // server id -> the pending row's key it took over
};

}  // namespace tarn::chat
