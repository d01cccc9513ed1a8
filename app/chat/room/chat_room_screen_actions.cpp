// What the room does to one message: retry, reply, edit, delete, react, jump, threads, polls, pins,
// reminders, stars and receipts.
#include "app/chat/room/chat_room_screen.h"

#include "app/chat/hub/forward_state.h"
#include "app/chat/hub/room_list_actions.h"
#include "app/chat/message/reactors_sheet.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/message_list.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/collab_lists.h"
#include "app/chat/room/room_collab.h"
#include "app/chat/room/room_extras_api.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/message_actions.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/state/me_profile_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/models/first_of_each_key.h"

namespace tarn::chat {

namespace {

constexpr int kMaxJumpPages = 40;
constexpr platform::Millis kHighlightMs{1200};

}  // namespace

void ChatRoomScreen::retry(const QString& id) {
  if (!state_ || !isLocalId(id) || uploads_->retry(id)) return;
  state_->retryPending(id.mid(6));
}

void ChatRoomScreen::removePending(const QString& id) {
  if (!state_ || !isLocalId(id) || uploads_->remove(id)) return;
  state_->deletePending(id.mid(6));
}

bool ChatRoomScreen::editable(const ChatMessage& m) const {
  return !m.isDeleted() && m.senderUserId.value_or(QString()) == myUserId_ && !m.encrypted.value_or(false) && state_ &&
         state_->e2eEnabled() == false;
}

void ChatRoomScreen::deleteMessage(const QString& id) {
  if (!state_) return;
  if (isLocalId(id)) {
    removePending(id);
    return;
  }
  const ChatMessage* m = messageById(id);
  if (!m || m->senderUserId.value_or(QString()) != myUserId_) return;
  platform::detach(state_->deleteMessage(id), QStringLiteral("chat delete"));
}

void ChatRoomScreen::toggleReaction(const QString& id, const QString& emoji) {
  const ChatMessage* m = messageById(id);
  if (!m || m->isDeleted() || emoji.isEmpty()) return;
  bool mine = false;
  for (const ChatReaction& r : m->reactions)
    if (r.emoji == emoji && r.mine) mine = true;
  platform::detach(runReaction(id, emoji, !mine), QStringLiteral("chat reaction"));
}

QCoro::Task<void> ChatRoomScreen::runReaction(QString id, QString emoji, bool on) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = state_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  try {
    QCoro::Task<QList<ChatReaction>> setting = api->group<RoomExtrasApi>().setReaction(roomId_, id, emoji, on);
    co_await std::move(setting);
  } catch (const ChatError& e) {
    if (!alive) co_return;
    noticeKey_ = roomErrorKey(e);
    emit changed();
    co_return;
  }
  if (!alive || s->disposed()) co_return;
  // The server raised the message's version: the loaded window is read again.
  QCoro::Task<void> syncing = s->resync();
  co_await std::move(syncing);
}

void ChatRoomScreen::jumpTo(const QString& id) {
  if (!state_ || id.isEmpty()) return;
  platform::detach(runJump(id), QStringLiteral("chat jump"));
}

QCoro::Task<void> ChatRoomScreen::runJump(QString id, bool thread) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = state_;
  for (int page = 0; page < kMaxJumpPages && !messageById(id) && s->hasOlder(); ++page) {
    QCoro::Task<void> loading = s->loadOlder();
    co_await std::move(loading);
    if (!alive || s->disposed()) co_return;
  }
  if (!messageById(id)) {
    noticeKey_ = QStringLiteral("app.msg3a.jump_missing");
    emit changed();
    co_return;
  }
  // An answer kept in its thread has no row in the room: the jump opens its thread.
  QString root;
  if (const ChatMessage* target = messageById(id); !thread && target && !inRoomTimeline(*target))
    root = target->parentId.value_or(QString());
  for (int page = 0; page < kMaxJumpPages && !root.isEmpty() && !messageById(root) && s->hasOlder(); ++page) {
    QCoro::Task<void> loading = s->loadOlder();
    co_await std::move(loading);
    if (!alive || s->disposed()) co_return;
  }
  highlightId_ = id;
  highlightTimer_ = container().read(core::timersProvider)->singleShot(kHighlightMs, [this] {
    highlightId_.clear();
    rebuild();
  });
  rebuild();
  if (!root.isEmpty()) {
    shownThread_->open(root);
    co_return;
  }
  emit jumpReady(rowOf(id));
  if (thread) shownThread_->open(id);
}

void ChatRoomScreen::pickForForward(QObject* forwardState, const QStringList& ids) const {
  auto* sheet = qobject_cast<hub::ForwardState*>(forwardState);
  if (!sheet) return;
  QList<ChatMessage> picked;
  QHash<QString, QString> plaintexts;
  for (const QString& id : ids) {
    const ChatMessage* m = messageById(id);
    if (!m) continue;
    picked.append(*m);
    if (const std::optional<QString> text = state_ ? state_->plaintextOf(id) : std::nullopt)
      plaintexts.insert(id, *text);
  }
  std::stable_sort(picked.begin(), picked.end(),
                   [](const ChatMessage& a, const ChatMessage& b) { return a.seq < b.seq; });
  sheet->setPicked(roomId_, picked, plaintexts);
}

QStringList ChatRoomScreen::actionsFor(const QString& id) const {
  if (isLocalId(id)) {
    const int row = rows_->indexOf(rowKeys_.value(id, id));
    if (row >= 0 && rows_->at(row).delivery == u"failed") return {QStringLiteral("retry"), QStringLiteral("remove")};
    return {};
  }
  const ChatMessage* m = messageById(id);
  if (!m) return {};
  // A deleted message can still be hidden, and nothing else.
  if (m->isDeleted()) return {QStringLiteral("hide")};
  QStringList out;
  if (mayPost_) out.append(QStringLiteral("reply"));
  out.append(QStringLiteral("react"));
  // A direct room has no threads.
  if (!direct_) out.append(QStringLiteral("thread"));
  const bool hasText = !m->encrypted.value_or(false) || (state_ && state_->plaintextOf(id));
  if (hasText && !m->body.isEmpty()) out.append(QStringLiteral("copy"));
  // An encrypted message goes on only as the text this device read of it.
  if (!m->encrypted.value_or(false) || (state_ && state_->plaintextOf(id))) out.append(QStringLiteral("forward"));
  if (editable(*m)) out.append(QStringLiteral("edit"));
  for (const ChatReaction& r : m->reactions) {
    if (r.count <= 0) continue;
    out.append(QStringLiteral("reactors"));
    break;
  }
  if (banners_->mayPin()) out.append(banners_->pins().contains(id) ? QStringLiteral("unpin") : QStringLiteral("pin"));
  out.append(m->starred.value_or(false) ? QStringLiteral("unstar") : QStringLiteral("star"));
  out.append(QStringLiteral("remind"));
  out.append(QStringLiteral("task"));
  if (isSelectableMessage(*m)) out.append(QStringLiteral("select"));
  if (m->senderUserId.value_or(QString()) == myUserId_ && !m->bot) out.append(QStringLiteral("seen"));
  out.append(QStringLiteral("hide"));
  if (canDeleteForEveryone(*m, myUserId_, moderates(), core::nowFor(*this), deleteWindowHours_))
    out.append(QStringLiteral("delete"));
  return out;
}

// Owners and admins of a group delete any message; in an announcement room so does whoever may
// change the company's settings.
bool ChatRoomScreen::moderates() const {
  if (!state_ || !state_->detail()) return false;
  const ChatRoom& room = state_->detail()->room;
  if (isRoomAdmin(room)) return true;
  if (room.roomType != u"announcement") return false;
  // Reading a holder does not change the screen.
  return hub::canAdministerChat(const_cast<ChatRoomScreen*>(this)->container().read(types::meProfileProvider));
}

void ChatRoomScreen::votePoll(const QString& id, int optionIndex) {
  const ChatMessage* m = messageById(id);
  if (!state_ || !m || !m->poll) return;
  platform::detach(runPollAction(*m, optionIndex), QStringLiteral("chat poll vote"));
}

void ChatRoomScreen::closePoll(const QString& id) {
  const ChatMessage* m = messageById(id);
  if (!state_ || !m || !m->poll) return;
  platform::detach(runPollAction(*m, -1), QStringLiteral("chat poll close"));
}

QCoro::Task<void> ChatRoomScreen::runPollAction(ChatMessage message, int optionIndex) {
  platform::AliveGuard alive = lifetime_.guard();
  MessageActions actions = MessageActions::forRoom(container(), state_);
  ActionNotice notice;
  if (optionIndex >= 0) {
    QCoro::Task<ActionNotice> voting = actions.votePoll(std::move(message), optionIndex);
    notice = co_await std::move(voting);
  } else {
    QCoro::Task<ActionNotice> closing = actions.closePoll(std::move(message));
    notice = co_await std::move(closing);
  }
  if (!alive) co_return;
  if (notice.error) {
    noticeKey_ = roomErrorKey(*notice.error);
    emit changed();
  }
  scheduleRebuild();
}

QObject* ChatRoomScreen::openReactors(const QString& id, const QString& emoji) {
  const ChatMessage* m = messageById(id);
  if (!state_ || !m) return nullptr;
  if (reactors_) {
    reactors_->close();
    reactors_->deleteLater();
  }
  const std::shared_ptr<ChatCollabService> collab = container().read(collabServiceProvider);
  const QString roomId = roomId_;
  const QString messageId = m->id;
  ReactorsSheet::Fetch fetch = [collab, roomId, messageId](QString e, std::optional<QString> cursor) {
    return collab->reactorsPage(roomId, messageId, std::move(e), std::move(cursor));
  };
  reactors_ = new ReactorsSheet(m->reactions, std::move(fetch), myUserId_,
                                emoji.isEmpty() ? std::nullopt : std::optional<QString>(emoji), this);
  reactors_->loadSelection();
  return reactors_.data();
}

void ChatRoomScreen::remind(const QString& id, const QString& choice, double at) {
  const ChatMessage* m = messageById(id);
  if (!state_ || !m || isLocalId(id)) return;
  static const QStringList choices{QStringLiteral("minutes20"), QStringLiteral("hour1"), QStringLiteral("tomorrow"),
                                   QStringLiteral("custom")};
  const int index = int(choices.indexOf(choice));
  if (index < 0) return;
  std::optional<QDateTime> picked;
  if (at > 0) picked = QDateTime::fromMSecsSinceEpoch(qint64(at));
  platform::detach(runRemind(*m, index, picked), QStringLiteral("chat reminder"));
}

QCoro::Task<void> ChatRoomScreen::runRemind(ChatMessage message, int choice, std::optional<QDateTime> picked) {
  platform::AliveGuard alive = lifetime_.guard();
  // A custom time not ahead of now when the picker closed sends nothing.
  const std::optional<ReminderTime> when = reminderTime(types::RemindChoice(choice), core::nowFor(*this), picked);
  if (!when) co_return;
  MessageActions actions = MessageActions::forRoom(container(), state_);
  QCoro::Task<ActionNotice> setting = actions.remindMessage(std::move(message), *when);
  const ActionNotice notice = co_await std::move(setting);
  if (!alive || ended_) co_return;
  if (notice.error) {
    emit toastRequested(chatActionErrorKey(*notice.error), {});
    co_return;
  }
  const QString time = notice.remindAt ? collabTime(notice.remindAt->dateTime()) : QString();
  emit toastRequested(notice.toastKey.value_or(QStringLiteral("app.chat_collab.reminder_set")),
                      {{QStringLiteral("time"), time}});
}

void ChatRoomScreen::setStarred(const QString& id, bool starred) {
  const ChatMessage* m = messageById(id);
  if (!state_ || !m || isLocalId(id)) return;
  platform::detach(runStar(*m, starred), QStringLiteral("chat star"));
}

QCoro::Task<void> ChatRoomScreen::runStar(ChatMessage message, bool starred) {
  platform::AliveGuard alive = lifetime_.guard();
  MessageActions actions = MessageActions::forRoom(container(), state_);
  QCoro::Task<ActionNotice> setting = actions.setStarred(std::move(message), starred);
  const ActionNotice notice = co_await std::move(setting);
  if (!alive || ended_) co_return;
  if (notice.error)
    emit toastRequested(chatActionErrorKey(*notice.error), {});
  else if (notice.toastKey)
    emit toastRequested(*notice.toastKey, {});
}

void ChatRoomScreen::showReceipts(const QString& id) {
  const ChatMessage* m = messageById(id);
  if (!state_ || !m || isLocalId(id)) return;
  platform::detach(runReceipts(*m), QStringLiteral("chat receipts"));
}

QCoro::Task<void> ChatRoomScreen::runReceipts(ChatMessage message) {
  platform::AliveGuard alive = lifetime_.guard();
  MessageActions actions = MessageActions::forRoom(container(), state_);
  QCoro::Task<MessageActions::Receipts> loading = actions.showReceipts(std::move(message), myUserId_);
  const MessageActions::Receipts got = co_await std::move(loading);
  if (!alive || ended_) co_return;
  if (!got.rows) {
    emit toastRequested(QStringLiteral("app.chat.err.generic"), {});
    co_return;
  }
  QList<ReceiptLine> lines;
  // One line a person, the first the server gives.
  for (const ReceiptRow& r : platform::firstOfEachKey(*got.rows, &ReceiptRow::userId)) {
    QVariantMap args;
    if (r.at) args.insert(QStringLiteral("time"), collabTime(r.at->dateTime()));
    lines.append({r.userId, r.displayName, r.lineKey, args});
  }
  receipts_->setItems(lines);
  emit receiptsReady();
}

}  // namespace tarn::chat
