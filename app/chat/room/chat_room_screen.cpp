#include "app/chat/room/chat_room_screen.h"

#include "app/chat/message/gif_view.h"
#include "app/chat/message/message_bubble.h"
#include "app/chat/message/message_text.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_events.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/model/message_list.h"
#include "app/chat/model/open_rooms.h"
#include "app/chat/model/pending_jump.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/room_extras_api.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/message_actions.h"
#include "app/chat/service/room_encrypted_texts.h"
#include "app/chat/service/room_history.h"
#include "app/chat/service/room_outgoing.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QTimer>

#include <utility>

namespace tarn::chat {

ChatRoomScreen::ChatRoomScreen(QObject* parent)
    : ViewModel(parent),
      timeline_(new RoomTimeline(*this)),
      standing_(new RoomStanding(*this)),
      composer_(new RoomComposerState(*this)),
      mentions_(new RoomMentions(*this)),
      calling_(new RoomCalling(*this)),
      selection_(new RoomSelection(*this)),
      playback_(new RoomVoicePlayback(*this)),
      scroll_(new RoomScrollPosition(*this)),
      banners_(new RoomBanners(*this)),
      shownThread_(new RoomThread(*this)),
      heading_(new RoomHeading(*this)),
      uploads_(new RoomUploads(*this)),
      actions_(new RoomMessageActions(*this)),
      jump_(new RoomJump(*this)),
      sendLine_(new RoomSendLine(*this)),
      pictures_(*this),
      keyChanges_(*this) {}

ChatRoomScreen::~ChatRoomScreen() { end(); }

void ChatRoomScreen::start(const QString& roomId) {
  if (roomId.isEmpty() || roomId == roomId_) return;
  end();
  ended_ = false;
  roomId_ = roomId;
  countOpen();
  composer_->begin();
  emit started();
  platform::detach(open(roomId), QStringLiteral("chat room screen"));
  platform::detach(standing_->loadDeleteWindow(), QStringLiteral("chat room delete window"));
}

QCoro::Task<void> ChatRoomScreen::open(QString roomId) {
  platform::AliveGuard alive = lifetime_.guard();
  platform::ProviderContainer* c = &container();
  std::shared_ptr<core::ApiClient> api = c->read(core::apiClientProvider);
  QString me;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QString> asking = api->group<RoomExtrasApi>().myUserId();
    me = co_await std::move(asking);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    if (!alive) co_return;
    qWarning().noquote() << "[chat room] the signed-in user is not known:"
                         << qUtf8Printable(platform::describeError(ran.failure()));
    timeline_->failStart(QStringLiteral("app.chat.load_failed"));
    emit changed();
    co_return;
  }
  if (!alive || ended_ || roomId != roomId_) co_return;
  myUserId_ = me;
  ChatRoomDeps deps = chatRoomDepsFrom(*c, me, platform::systemClock());
  deps.changed = [this, alive] {
    if (alive) scheduleRebuild();
  };
  deps.settled = [this, alive](const QString& clientId, const QString& serverId) {
    if (!alive) return;
    timeline_->keepRow(clientId, serverId);
    if (const ChatMessage* sent = messageById(serverId)) composer_->tellOutOfOffice(*sent);
  };
  // Who types here is the typing holder's, which the room list fills from the chat events; the
  // list is held while the room is open so that the holder follows them. A room turned encrypted
  // (here or elsewhere) reaches the list first: what the screen offers follows at once.
  roomList_ = c->listen(platform::select(chatRoomsProvider,
                                         [roomId](const ChatRoomsState& s) {
                                           const int at = s.indexOf(roomId);
                                           return at >= 0 && s.rooms.at(at).e2eEnabled == true;
                                         }),
                        [this, alive](const bool&) {
                          if (alive) scheduleRebuild();
                        });
  heading_->watch(roomId);
  banners_->watch(roomId);
  if (!watchingJumps_) {
    watchingJumps_ = true;
    watch(pendingJumpProvider, [this](const std::optional<PendingJump>& jump) {
      if (jump && jump->roomId == roomId_) scheduleRebuild();
    });
  }
  state_ = ChatRoomState::create(roomId, std::move(deps));
  timeline_->forgetBuilt();
  state_->open();
  rebuild();
  composer_->restore(roomId);
  platform::detach(playback_->loadHeard(), QStringLiteral("chat heard voice messages"));
}

void ChatRoomScreen::end() {
  ended_ = true;
  countOpen();
  heading_->end();
  banners_->end();
  roomList_.cancel();
  keyChanges_.end();
  shownThread_->end();
  composer_->end();
  selection_->end();
  calling_->end();
  if (state_) {
    state_->dispose();
    state_.reset();
  }
}

void ChatRoomScreen::setShowing(bool on) {
  if (on == showing_) return;
  showing_ = on;
  countOpen();
  emit showingChanged();
}

// The notices of new messages skip the rooms counted open: this one while it is started and on screen.
void ChatRoomScreen::countOpen() {
  const QString key = !ended_ && showing_ && !roomId_.isEmpty() ? chatRoomKey(roomId_) : QString();
  if (key == countedOpen_) return;
  if (!countedOpen_.isEmpty()) markRoomClosed(countedOpen_);
  countedOpen_ = key;
  if (!countedOpen_.isEmpty()) markRoomOpen(countedOpen_);
}

const ChatMessage* ChatRoomScreen::messageById(const QString& id) const {
  if (!state_) return nullptr;
  for (const ChatMessage& m : state_->messages())
    if (m.id == id) return &m;
  return nullptr;
}

void ChatRoomScreen::scheduleRebuild() {
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    if (rebuildQueued_) rebuild();
  });
}

void ChatRoomScreen::rebuild() {
  rebuildQueued_ = false;
  if (!state_) {
    emit changed();
    return;
  }
  // A message picked elsewhere (the chat finder) for this room: jumped to once it is loaded.
  if (state_->history().loaded())
    if (const std::optional<PendingJump> jump = takePendingJump(container(), roomId_)) jump_->to(jump->messageId);
  if (state_->history().loaded())
    if (QString root = shownThread_->takeRootOnLoad(); !root.isEmpty()) jump_->toThread(root);
  // The room's header: the list's entry, else the detail's room.
  std::optional<ChatRoom> room;
  const ChatRoomsState list = container().read(chatRoomsProvider);
  if (const int at = list.indexOf(roomId_); at >= 0) room = list.rooms.at(at);
  if (!room && state_->detail()) room = state_->detail()->room;
  if (room) {
    standing_->followRoom(*room);
    // The detail is read again after a change; the list's entry may still be the older one.
    const ChatRoom& latest = state_->detail() ? state_->detail()->room : *room;
    mentions_->followRoom(latest);
  }
  banners_->followRoom(room);
  heading_->followRoom(room);

  RoomRowInputs in;
  in.messages = state_->visibleMessages();
  for (const PendingChatMessage& p : state_->outgoing().pending())
    if (p.failed) in.failedIds.insert(localId(p.clientId));
  for (const ChatMessage& m : uploads_->failedMessages()) {
    in.messages.append(m);
    in.failedIds.insert(m.id);
  }
  const QHash<QString, QString> echoes = state_->outgoing().matchPendingEchoes();
  in.detail = state_->detail();
  in.myUserId = myUserId_;
  std::weak_ptr<ChatRoomState> weak = state_;
  in.plaintext = [weak](const QString& id) -> std::optional<QString> {
    auto s = weak.lock();
    return s ? s->encryptedTexts().plaintextOf(id) : std::nullopt;
  };
  in.senderMismatch = [weak](const QString& id) {
    auto s = weak.lock();
    return s && s->encryptedTexts().senderMismatch(id);
  };
  in.highlightId = jump_->highlightId();
  in.today = core::nowFor(*this).date();
  const QStringList& heard = playback_->heard();
  in.heard = QSet<QString>(heard.cbegin(), heard.cend());
  // What the shown rows were built with, before the new rows' pictures are asked for.
  const QHash<QString, QString> previewsBefore = pictures_.urls();
  in.gifHosts = gifPictureHosts(container().read(gifApiBaseProvider));
  pictures_.askFor(in.messages, in.gifHosts);
  in.previews = pictures_.urls();
  const ChatRoomState* loaded = state_.get();  // read only while the rows are built, below
  in.revision = [loaded](const QString& id) { return loaded->history().revisionOf(id); };
  in.e2e = state_->e2eEnabled() == true;
  in.hasOlder = state_->history().hasOlder();
  if (in.e2e) keyChanges_.follow(roomId_);
  in.keyChanges = keyChanges_.changes();
  shownThread_->addUnlisted(in.messages);
  in.roomTimeline = true;
  // The keys, the read mark, the memo and the stamps are the timeline's, filled as it builds.
  timeline_->show(in, previewsBefore, echoes);
  // Without messages the changes have nothing to stand between: listed on their own.
  keyChanges_.showAlone(in.e2e && timeline_->count() == 0 && !in.hasOlder && state_->history().loaded(), in.detail);
  // Messages gone from the list leave the selection.
  selection_->followRoom();
  emit changed();
  banners_->redraw();
  // The composer's reply line reads the rows.
  composer_->redraw();
}

void ChatRoomScreen::reopen() {
  const QString id = roomId_;
  if (id.isEmpty()) return;
  end();
  roomId_.clear();
  timeline_->clear();
  start(id);
}

}  // namespace tarn::chat
