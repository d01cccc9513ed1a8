/*
 * Builds the room screen's menu as plain data and carries out what its entries ask for. Free
 * functions decide the entries, the name a rename sends and the title's route; RoomMenuState feeds
 * them from the screen's room, the room list and a few flags. A change of the screen, the list or
 * a flag ends in recompute, which rebuilds the entries and tells the view. Actions run as detached
 * coroutines that take a lifetime guard before they wait and, where they change something on the
 * server, hold busy_ meanwhile.
 */
#include "app/chat/room/room_menu.h"

#include "app/chat/hub/room_list_actions.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/public/chat_block_calls.h"
#include "app/chat/public/chat_room_admin_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/public/room_screen_part.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/room_extras_api.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QDebug>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

namespace tarn::chat {
namespace {

// Counted in QString's UTF-16 units, so a character outside the basic multilingual plane uses two
// of the hundred.
constexpr int kMaxRoomName = 100;

// "mentionRule" -> "chat-room-menu-mention-rule".
QString keyOf(const QString& value) {
  QString out = QStringLiteral("chat-room-menu-");
  for (const QChar c : value) {
    // Digits are not upper case and pass through unchanged: "e2eOff" becomes
    // "chat-room-menu-e2e-off".
    if (c.isUpper()) {
      out += u'-';
      out += c.toLower();
    } else {
      out += c;
    }
  }
  return out;
}

// The control's key is derived from the value, so the two cannot drift apart. Both literals are
// read as Latin-1 and must stay within it.
void addItem(QList<RoomMenuItem>& out, const char* value, const char* label, bool destructive = false) {
  const QString v = QString::fromLatin1(value);
  out.append({v, QString::fromLatin1(label), keyOf(v), destructive});
}

// The name is also what perform takes: hub::roomActionNamed turns it back into the action.
QString actionName(RoomAction a) { return types::memberName(a); }

}  // namespace

// The order of the appends is the order of the entries. The function reads no state of its own,
// the time included, so the caller decides everything. A direct room with a peer, `blocked` false
// and no other flag set gives voiceCall, videoCall, block and then the row's actions.
QList<RoomMenuItem> roomScreenMenu(const ChatRoom& room, const RoomMenuInputs& in, const QDateTime& now) {
  QList<RoomMenuItem> out;
  const bool group = room.kind == u"group";
  const bool direct = room.kind == u"direct";
  addItem(out, "voiceCall", "app.chat.call_voice");
  addItem(out, "videoCall", "app.chat.call_video");
  if (in.narrow) addItem(out, "shared", "app.chat_media.shared_open");
  // Encryption outranks the offer: an encrypted room gets no summary entry even when the device
  // could make one.
  if (in.summaryOffered && !in.e2eOn) addItem(out, "summary", "app.chat_collab.ai_summary");
  if (group && in.canManage) addItem(out, "mentionRule", "app.chat_collab.mention_rule");
  if (in.adminRetention) addItem(out, "adminRetention", "app.chat_adm.retention");
  // The last test asks whether the answer is known, not what it is: a known false passes and gives
  // "block", a known true gives "unblock", and an empty optional leaves the entry out.
  if (direct && room.peerUserId && in.blocked)
    addItem(out, *in.blocked ? "unblock" : "block", *in.blocked ? "app.chat_x.unblock" : "app.chat_x.block");
  if (group) addItem(out, "members", "app.chat_files.members");
  if (group && in.canManage) {
    addItem(out, "addMembers", "app.chat_extras.add_members");
    addItem(out, "rename", "app.chat_x.rename");
  }
  if (in.e2eOn) addItem(out, "e2eOff", "app.chat_x.e2e_off_title");
  // The room list's own actions, as its row's menu shows them.
  for (const hub::RoomMenuEntry& e : hub::roomRowMenu(room, now)) {
    // Label and destructive flag come from the hub as they are. The key is made here, so these
    // entries follow the same pattern as the ones above.
    const QString v = actionName(e.action);
    out.append({v, e.labelKey, keyOf(v), e.destructive});
  }
  return out;
}

// The cut comes after the trim, so leading blanks do not use up the limit: three blanks and 100
// letters give the 100 letters. The comparison heeds case: with "Sales" as the current name, "
// Sales " sends nothing and "sales" is sent.
std::optional<QString> renamedRoomName(const QString& typed, const QString& current) {
  const QString name = typed.trimmed().left(kMaxRoomName);
  if (name.isEmpty() || name == current.trimmed()) return std::nullopt;
  return name;
}

QString roomTitleTarget(const ChatRoom& room, bool peerIsColleague) {
  if (room.kind == u"direct") {
    // Tested before the colleague flag, so a direct room without a peer has no target whatever the
    // caller passes.
    if (!room.peerUserId || room.peerUserId->isEmpty()) return {};
    if (peerIsColleague) return QStringLiteral("/team/") + QString::fromUtf8(QUrl::toPercentEncoding(*room.peerUserId));
  }
  // A direct room whose peer is no colleague falls through to here. The id is percent-encoded
  // because it has to stay one path segment: "a/b" becomes "a%2Fb".
  return QStringLiteral("/chat/") + QString::fromUtf8(QUrl::toPercentEncoding(room.id)) + QStringLiteral("/details");
}

// The members part makes itself a child of this object, so it is not deleted here. people_ is the
// last member declared, so the others are ready when it is handed *this.
RoomMenuState::RoomMenuState(QObject* parent) : ViewModel(parent), people_(new RoomMenuMembers(*this)) {}

// The lifetime ends first, so a coroutine that resumes later finds its guard false and stops. The
// provider watches go next, because their callbacks call recompute on this object.
RoomMenuState::~RoomMenuState() {
  lifetime_.end();
  releaseSubscriptions();
}

QObject* RoomMenuState::screen() const { return screen_.data(); }

ChatRoomScreen* RoomMenuState::roomScreen() const { return screen_.data(); }

void RoomMenuState::setScreen(QObject* screen) {
  // An object of another type casts to null and is treated as no screen.
  auto* s = qobject_cast<ChatRoomScreen*>(screen);
  if (s == screen_) return;
  // Without this the former screen would go on calling follow after the menu has moved to another
  // one.
  disconnect(screenChanged_);
  screen_ = s;
  if (s) screenChanged_ = connect(s, &ChatRoomScreen::changed, this, &RoomMenuState::follow);
  // The user's own marks (pinned, muted, archived) change in the room list.
  if (s && !watchingList_) {
    // Stays set when the screen changes: the watches belong to this object, and a second pair
    // would run recompute twice for one change.
    watchingList_ = true;
    watch(chatRoomsProvider, [this](const ChatRoomsState&) { recompute(); });
    // The retention entry waits for the profile's grants.
    watch(hub::hubSettingsWriteProvider, [this](bool) { recompute(); });
  }
  emit screenChanged();
  // Runs for a null screen too: the entries become empty, and the properties that depend on the
  // room are told again.
  follow();
}

void RoomMenuState::setNarrow(bool narrow) {
  if (narrow == narrow_) return;
  narrow_ = narrow;
  // No signal of its own is needed, as recompute emits `changed` whether or not the entries
  // differ.
  recompute();
}

void RoomMenuState::setDeviceSummary(bool can) {
  if (can == deviceSummary_) return;
  deviceSummary_ = can;
  recompute();
}

// Empty until the screen has a room state and the list or the detail knows the room. With both at
// hand the list's copy is the base and the detail replaces just the fields assigned below; with
// one, that copy is used whole.
std::optional<ChatRoom> RoomMenuState::currentRoom() const {
  ChatRoomScreen* s = roomScreen();
  const std::shared_ptr<ChatRoomState> state = s ? s->room() : nullptr;
  if (!state) return std::nullopt;
  // The list's entry carries the user's own marks (pinned, muted, archived); the detail's room
  // is newer after a change this screen made.
  std::optional<ChatRoom> room;
  const ChatRoomsState list = const_cast<RoomMenuState*>(this)->container().read(chatRoomsProvider);
  if (const int at = list.indexOf(state->roomId()); at >= 0) room = list.rooms.at(at);
  if (state->detail()) {
    const ChatRoom& d = state->detail()->room;
    if (!room) {
      room = d;
    } else {
      room->name = d.name;
      // An empty role in the detail means it was not given: "" over the list's "owner" leaves
      // "owner", while "member" replaces it.
      room->myRole = d.myRole.isEmpty() ? room->myRole : d.myRole;
      room->canManage = d.canManage;
      room->mentionPolicy = d.mentionPolicy;
    }
  }
  // Whether it is encrypted is the room state's one answer, whichever copy is newer.
  if (room) room->e2eEnabled = state->e2eEnabled();
  return room;
}

void RoomMenuState::follow() {
  const std::optional<ChatRoom> room = currentRoom();
  // A direct room's peer: whether the user blocked them, asked once per room screen.
  if (room && room->kind == u"direct" && room->peerUserId && !room->peerUserId->isEmpty() &&
      blockedAskedFor_ != room->id) {
    // Written before the load starts, because the screen may report further changes while it runs
    // and each would start another request. The id stays after a failed load, so the same room is
    // not asked again unless another direct room came in between.
    blockedAskedFor_ = room->id;
    // The former peer's answer must not stand for this one, so the block entry is absent until the
    // new answer arrives.
    blocked_.reset();
    platform::detach(loadBlocked(*room->peerUserId), QStringLiteral("chat room blocked"));
  }
  recompute();
}

void RoomMenuState::recompute() {
  QVariantList items = menuItems();
  // The rows are brought up to date before `changed` goes out, because the members part passes
  // that signal on and its readers should find them current.
  people_->followRoom();
  if (items != items_) {
    items_ = std::move(items);
    emit itemsChanged();
  }
  // Sent even when the entries are equal, since the role, the name, the blocked flag or busy may
  // differ without changing the menu.
  emit changed();
}

QVariantList RoomMenuState::menuItems() const {
  const std::optional<ChatRoom> room = currentRoom();
  if (!room) return {};
  RoomMenuInputs in;
  in.blocked = blocked_;
  in.isOwner = isOwner();
  // The kind test comes first, so a direct room is never managed, even for a user whose role there
  // is "owner".
  in.canManage = room->kind == u"group" && (in.isOwner || room->myRole == u"admin" || room->canManage);
  in.narrow = narrow_;
  // A room whose encryption is not known counts as not encrypted.
  in.e2eOn = room->e2eEnabled.value_or(false);
  // The provider says that the assists are off, hence the negation: when it is true, the device's
  // own summary is all that keeps the offer.
  in.summaryOffered = deviceSummary_ || !const_cast<RoomMenuState*>(this)->container().read(roomAssistsOffProvider);
  in.adminRetention = const_cast<RoomMenuState*>(this)->container().read(hub::hubSettingsWriteProvider);
  QVariantList out;
  for (const RoomMenuItem& i : roomScreenMenu(*room, in, core::nowFor(*this).toUTC()))
    out.append(QVariantMap{{QStringLiteral("value"), i.value},
                           {QStringLiteral("labelKey"), i.labelKey},
                           {QStringLiteral("key"), i.key},
                           {QStringLiteral("destructive"), i.destructive}});
  return out;
}

// The detail's role decides when it is given: "member" there gives false even if the list still
// says "owner". With no detail or an empty role the merged room is asked.
bool RoomMenuState::isOwner() const {
  ChatRoomScreen* s = roomScreen();
  const std::shared_ptr<ChatRoomState> state = s ? s->room() : nullptr;
  if (!state) return false;
  if (state->detail() && !state->detail()->room.myRole.isEmpty()) return state->detail()->room.myRole == u"owner";
  const std::optional<ChatRoom> room = currentRoom();
  return room && room->myRole == u"owner";
}

QString RoomMenuState::roomName() const {
  const std::optional<ChatRoom> room = currentRoom();
  if (!room) return {};
  // A name of blanks counts as missing, and the heading's title takes its place. Otherwise the
  // name is returned as stored, untrimmed.
  if (!room->name.trimmed().isEmpty()) return room->name;
  ChatRoomScreen* s = roomScreen();
  return s ? s->heading()->title() : QString();
}

// The peer's id is taken by value because the task is detached and outlives the caller's string. A
// failed read leaves blocked_ empty and is noted instead of shown.
QCoro::Task<void> RoomMenuState::loadBlocked(QString peerId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomsService> rooms = container().read(roomServiceProvider);
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QStringList> reading = rooms->blocks().blockedUserIds();
    const QStringList ids = co_await std::move(reading);
    // The wait may outlast this object, so the guard is read before blocked_ is written.
    if (!alive) co_return;
    blocked_ = ids.contains(peerId);
    recompute();
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.room", "blocked people not known: the menu offers no block entry",
                                 ran.failure());
  }
}

void RoomMenuState::toggleBlock() {
  const std::optional<ChatRoom> room = currentRoom();
  // The toggle needs a known answer: while blocked_ is empty there is no telling which of the two
  // calls would reverse it.
  if (!room || !room->peerUserId || room->peerUserId->isEmpty() || !blocked_ || busy_) return;
  platform::detach(runBlock(*room->peerUserId, !*blocked_), QStringLiteral("chat room block"));
}

QCoro::Task<void> RoomMenuState::runBlock(QString peerId, bool block) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomsService> rooms = container().read(roomServiceProvider);
  busy_ = true;
  emit changed();
  try {
    QCoro::Task<void> sending = block ? rooms->blocks().blockUser(peerId) : rooms->blocks().unblockUser(peerId);
    co_await std::move(sending);
    if (!alive) co_return;
    // Set after the server has agreed. A ChatError skips this line, so the menu goes on offering
    // the same choice as before.
    blocked_ = block;
  } catch (const ChatError&) {
    if (!alive) co_return;
    if (ChatRoomScreen* s = roomScreen()) s->showToast(QStringLiteral("app.chat_ctl.failed"));
  }
  busy_ = false;
  // A plain `changed` would not do here, as the entry itself swaps between block and unblock.
  recompute();
}

QCoro::Task<void> RoomMenuState::reloadRoom(std::shared_ptr<ChatRoomState> state) {
  platform::AliveGuard alive = lifetime_.guard();
  if (!alive || state->disposed()) co_return;
  // The list's refresh is started and not waited for; the caller's busy time ends with the detail.
  container().readNotifier(chatRoomsProvider).refreshHead();
  QCoro::Task<void> loading = state->loadDetail();
  co_await std::move(loading);
}

// The screen and its room must be there when this is called, which rename and the members part
// test first. The reload runs inside the same try, so a ChatError from it is reported like a
// refused change.
QCoro::Task<void> RoomMenuState::runRoomChange(std::function<QCoro::Task<void>()> send) {
  platform::AliveGuard alive = lifetime_.guard();
  // Taken before the wait: the screen may show another room by the time the server answers, and
  // the reload belongs to the room that was changed.
  const std::shared_ptr<ChatRoomState> state = roomScreen()->room();
  busy_ = true;
  emit changed();
  try {
    // `send` is held by value in this frame, so what its closure captured lives until the task it
    // returned is done.
    QCoro::Task<void> sending = send();
    co_await std::move(sending);
    if (!alive) co_return;
    QCoro::Task<void> reloading = reloadRoom(state);
    co_await std::move(reloading);
  } catch (const ChatError& e) {
    if (!alive) co_return;
    if (ChatRoomScreen* s = roomScreen()) s->sendLine()->showActionError(e);
  }
  if (!alive) co_return;
  busy_ = false;
  emit changed();
}

// True means that the request was started, not that the server accepted it; a refusal shows up
// later on the send line.
bool RoomMenuState::rename(const QString& name) {
  ChatRoomScreen* s = roomScreen();
  const std::optional<ChatRoom> room = currentRoom();
  if (!s || !s->room() || !room) return false;
  const std::optional<QString> next = renamedRoomName(name, room->name);
  if (!next) return false;
  const std::shared_ptr<ChatRoomsService> rooms = container().read(roomServiceProvider);
  // Read now and copied into the closure, so the request keeps its room even if the screen moves
  // on.
  const QString roomId = s->room()->roomId();
  platform::detach(runRoomChange([rooms, roomId, name = *next]() -> QCoro::Task<void> {
                     QCoro::Task<ChatRoomDetail> renaming = rooms->admin().renameRoom(roomId, name);
                     co_await std::move(renaming);
                   }),
                   QStringLiteral("chat room rename"));
  return true;
}

void RoomMenuState::perform(const QString& action) {
  const std::optional<ChatRoom> room = currentRoom();
  // Dropping unknown names here is what lets runPerform dereference the lookup without testing it
  // again.
  if (!room || busy_ || !hub::roomActionNamed(action)) return;
  platform::detach(runPerform(*room, action), QStringLiteral("chat room action"));
}

QCoro::Task<void> RoomMenuState::runPerform(ChatRoom room, QString action) {
  platform::AliveGuard alive = lifetime_.guard();
  busy_ = true;
  emit changed();
  hub::RoomListActions actions(container());
  // A ChatError leaves this at none, so a failed action neither closes nor reopens the room below.
  RoomOutcome outcome = RoomOutcome::none;
  try {
    QCoro::Task<RoomOutcome> running = actions.perform(*hub::roomActionNamed(action), std::move(room));
    outcome = co_await std::move(running);
  } catch (const ChatError& e) {
    if (!alive) co_return;
    if (ChatRoomScreen* s = roomScreen()) emit s->toastRequested(chatActionErrorKey(e), {});
  }
  if (!alive) co_return;
  busy_ = false;
  emit changed();
  // Looked up again after the wait, since the screen may have gone or been replaced while the
  // server worked.
  ChatRoomScreen* s = roomScreen();
  if (!s) co_return;
  if (outcome == RoomOutcome::gone)
    emit closeRoom();
  else if (outcome == RoomOutcome::cleared)
    s->reopen();
}

void RoomMenuState::mute(const QString& choice) {
  const std::optional<ChatRoom> room = currentRoom();
  if (!room || busy_) return;
  // The empty choice is valid and means unmute, so just a non-empty one has to be a known name.
  if (!choice.isEmpty() && !hub::muteChoiceNamed(choice)) return;
  platform::detach(runMute(*room, choice), QStringLiteral("chat room mute"));
}

QCoro::Task<void> RoomMenuState::runMute(ChatRoom room, QString choice) {
  platform::AliveGuard alive = lifetime_.guard();
  busy_ = true;
  emit changed();
  hub::MuteSelection selection;
  selection.kind = choice.isEmpty() ? std::nullopt : hub::muteChoiceNamed(choice);
  // Read before `room` is moved into the call below. It sends the present mention setting along,
  // so that a mute does not alter it.
  selection.mentionsNotify = room.myMentionsNotify;
  hub::RoomListActions actions(container());
  try {
    QCoro::Task<RoomOutcome> running = actions.mute(std::move(room), selection);
    co_await std::move(running);
  } catch (const ChatError& e) {
    if (!alive) co_return;
    if (ChatRoomScreen* s = roomScreen()) emit s->toastRequested(chatActionErrorKey(e), {});
  }
  if (!alive) co_return;
  busy_ = false;
  emit changed();
}

void RoomMenuState::openTitle() {
  const std::optional<ChatRoom> room = currentRoom();
  if (!room) return;
  platform::detach(runOpenTitle(*room), QStringLiteral("chat room title"));
}

QCoro::Task<void> RoomMenuState::runOpenTitle(ChatRoom room) {
  platform::AliveGuard alive = lifetime_.guard();
  bool colleague = false;
  // The directory is loaded for a direct room with a peer and nothing else; for other rooms the
  // route does not depend on it.
  if (room.kind == u"direct" && room.peerUserId && !room.peerUserId->isEmpty()) {
    // A failed directory read counts as not found.
    QCoro::Task<QList<contacts::DirectoryEntry>> loading = contacts::loadColleaguesOrEmpty(container());
    const QList<contacts::DirectoryEntry> people = co_await std::move(loading);
    if (!alive) co_return;
    for (const contacts::DirectoryEntry& p : people)
      if (p.userId == *room.peerUserId) colleague = true;
  }
  const QString target = roomTitleTarget(room, colleague);
  if (!target.isEmpty()) emit openRequested(target);
}

}  // namespace tarn::chat
