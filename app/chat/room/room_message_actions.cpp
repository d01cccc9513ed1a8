// What the room does to one message: its sheet's actions, failed sends, deletion, reactions, polls,
// reminders, stars and receipts.
#include "app/chat/room/room_message_actions.h"

#include "app/chat/hub/room_list_actions.h"
#include "app/chat/message/reactors_sheet.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/message_list.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/collab_lists.h"
#include "app/chat/room/room_collab.h"
#include "app/chat/room/room_extras_api.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/message_actions.h"
#include "app/chat/service/room_encrypted_texts.h"
#include "app/chat/service/room_history.h"
#include "app/chat/service/room_outgoing.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/state/me_profile_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/models/first_of_each_key.h"

namespace tarn::chat {

// The screen is the parent, so the reference to it holds as long as this object is in use. The
// receipts are keyed by user id, which is why runReceipts passes one line a person.
RoomMessageActions::RoomMessageActions(ChatRoomScreen& screen)
    : QObject(&screen),
      screen_(screen),
      receipts_(std::make_unique<platform::KeyedListModel<ReceiptLine>>(
          [](const ReceiptLine& r) { return r.userId; },
          std::vector<platform::ListRole<ReceiptLine>>{platform::listRole("userId", &ReceiptLine::userId),
                                                       platform::listRole("receiptName", &ReceiptLine::name),
                                                       platform::listRole("lineKey", &ReceiptLine::lineKey),
                                                       platform::listRole("lineArgs", &ReceiptLine::args)})) {}

RoomMessageActions::~RoomMessageActions() = default;

void RoomMessageActions::retry(const QString& id) {
  // The uploads are asked first, and a true answer ends it there; otherwise the id is looked for
  // among the pending messages.
  if (!screen_.room() || !isLocalId(id) || screen_.uploads()->retry(id)) return;
  // The outgoing side takes the id without its first six characters: an id of ten characters is
  // passed on as its last four. removePending cuts it the same way.
  screen_.room()->outgoing().retryPending(id.mid(6));
}

void RoomMessageActions::removePending(const QString& id) {
  if (!screen_.room() || !isLocalId(id) || screen_.uploads()->remove(id)) return;
  screen_.room()->outgoing().deletePending(id.mid(6));
}

void RoomMessageActions::deleteMessage(const QString& id) {
  if (!screen_.room()) return;
  if (isLocalId(id)) {
    // A local id goes to the uploads or the pending messages and starts no server task.
    removePending(id);
    return;
  }
  const ChatMessage* m = screen_.messageById(id);
  if (!m || m->senderUserId.value_or(QString()) != screen_.myUserId()) return;
  platform::detach(screen_.room()->outgoing().deleteMessage(id), QStringLiteral("chat delete"));
}

void RoomMessageActions::toggleReaction(const QString& id, const QString& emoji) {
  const ChatMessage* m = screen_.messageById(id);
  if (!m || m->isDeleted() || emoji.isEmpty()) return;
  // The new state is the opposite of what the loaded message says: a reaction the user already
  // gave is sent as off. It goes out as an explicit on or off, not as a toggle.
  bool mine = false;
  for (const ChatReaction& r : m->reactions)
    if (r.emoji == emoji && r.mine) mine = true;
  platform::detach(runReaction(id, emoji, !mine), QStringLiteral("chat reaction"));
}

QCoro::Task<void> RoomMessageActions::runReaction(QString id, QString emoji, bool on) {
  platform::AliveGuard alive = lifetime_.guard();
  // Held from before the wait, so the resync below goes to the room the message is in even if the
  // screen shows another by then.
  std::shared_ptr<ChatRoomState> s = screen_.room();
  // The shared pointer in this frame keeps the client alive while the request made through its
  // group is running.
  std::shared_ptr<core::ApiClient> api = screen_.container().read(core::apiClientProvider);
  try {
    QCoro::Task<QList<ChatReaction>> setting = api->group<RoomExtrasApi>().setReaction(screen_.roomId(), id, emoji, on);
    co_await std::move(setting);
  } catch (const ChatError& e) {
    if (!alive) co_return;
    screen_.sendLine()->showNotice(roomErrorKey(e));
    co_return;
  }
  if (!alive || s->disposed()) co_return;
  // The server raised the message's version: the loaded window is read again.
  QCoro::Task<void> syncing = s->history().resync();
  co_await std::move(syncing);
}

// The names are listed in a fixed order, and what is offered depends on the state at the time of
// the call. A local row offers something just when its delivery failed; one still being sent, or
// not found, gives an empty list.
QStringList RoomMessageActions::offered(const QString& id) const {
  if (isLocalId(id)) {
    const int row = screen_.timeline()->rowOf(id);
    if (row >= 0 && screen_.timeline()->rows().at(row).delivery == u"failed")
      return {QStringLiteral("retry"), QStringLiteral("remove")};
    return {};
  }
  const ChatMessage* m = screen_.messageById(id);
  if (!m) return {};
  // A deleted message can still be hidden, and nothing else.
  if (m->isDeleted()) return {QStringLiteral("hide")};
  QStringList out;
  if (screen_.standing()->mayPost()) out.append(QStringLiteral("reply"));
  out.append(QStringLiteral("react"));
  // A direct room has no threads.
  if (!screen_.standing()->direct()) out.append(QStringLiteral("thread"));
  // A missing encrypted flag counts as plain. An encrypted message has text here just when this
  // device holds its plaintext. The forward test further down is the same but does not ask for a
  // body, so a plain message with an empty body can be forwarded and not copied.
  const bool hasText =
      !m->encrypted.value_or(false) || (screen_.room() && screen_.room()->encryptedTexts().plaintextOf(id));
  if (hasText && !m->body.isEmpty()) out.append(QStringLiteral("copy"));
  // An encrypted message goes on only as the text this device read of it.
  if (!m->encrypted.value_or(false) || (screen_.room() && screen_.room()->encryptedTexts().plaintextOf(id)))
    out.append(QStringLiteral("forward"));
  if (screen_.standing()->editable(*m)) out.append(QStringLiteral("edit"));
  // One entry, however many reactions there are. Those with a count of zero are passed over, so a
  // message left with nothing but these has no reactors entry.
  for (const ChatReaction& r : m->reactions) {
    if (r.count <= 0) continue;
    out.append(QStringLiteral("reactors"));
    break;
  }
  // Whether the message is pinned is read from the banners' list of pins, not from the message
  // itself.
  if (screen_.banners()->mayPin())
    out.append(screen_.banners()->pins().contains(id) ? QStringLiteral("unpin") : QStringLiteral("pin"));
  out.append(m->starred.value_or(false) ? QStringLiteral("unstar") : QStringLiteral("star"));
  out.append(QStringLiteral("remind"));
  out.append(QStringLiteral("task"));
  if (isSelectableMessage(*m)) out.append(QStringLiteral("select"));
  if (m->senderUserId.value_or(QString()) == screen_.myUserId() && !m->bot) out.append(QStringLiteral("seen"));
  out.append(QStringLiteral("hide"));
  // The window is measured against the time of this call, so the same message may offer "delete"
  // now and no longer do so later.
  if (canDeleteForEveryone(*m, screen_.myUserId(), moderates(), core::nowFor(screen_),
                           screen_.standing()->deleteWindowHours()))
    out.append(QStringLiteral("delete"));
  return out;
}

// Owners and admins of a group delete any message; in an announcement room so does whoever may
// change the company's settings.
bool RoomMessageActions::moderates() const {
  // Until the detail is loaded the role is not known here, and the user counts as no moderator.
  if (!screen_.room() || !screen_.room()->detail()) return false;
  const ChatRoom& room = screen_.room()->detail()->room;
  if (isRoomAdmin(room)) return true;
  if (room.roomType != u"announcement") return false;
  // Reading a holder does not change the screen.
  return hub::canAdministerChat(screen_.container().read(types::meProfileProvider));
}

void RoomMessageActions::votePoll(const QString& id, int optionIndex) {
  const ChatMessage* m = screen_.messageById(id);
  if (!screen_.room() || !m || !m->poll) return;
  platform::detach(runPollAction(*m, optionIndex), QStringLiteral("chat poll vote"));
}

void RoomMessageActions::closePoll(const QString& id) {
  const ChatMessage* m = screen_.messageById(id);
  if (!screen_.room() || !m || !m->poll) return;
  // An index below zero tells runPollAction to close the poll; votes use the option's index from 0
  // upwards.
  platform::detach(runPollAction(*m, -1), QStringLiteral("chat poll close"));
}

// The message is taken by value, so the task does not hold the screen's pointer while it waits.
QCoro::Task<void> RoomMessageActions::runPollAction(ChatMessage message, int optionIndex) {
  platform::AliveGuard alive = lifetime_.guard();
  MessageActions actions = MessageActions::forRoom(screen_.container(), screen_.room());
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
    screen_.sendLine()->showNotice(roomErrorKey(*notice.error));
  }
  // Done after an error as well, so the rows are built again from what the room holds in either
  // case.
  screen_.scheduleRebuild();
}

QObject* RoomMessageActions::openReactors(const QString& id, const QString& emoji) {
  const ChatMessage* m = screen_.messageById(id);
  if (!screen_.room() || !m) return nullptr;
  // One sheet at a time: the former one is closed before it is replaced. deleteLater keeps it
  // valid until control is back in the event loop, in case a handler of its own led here.
  if (reactors_) {
    reactors_->close();
    reactors_->deleteLater();
  }
  const std::shared_ptr<ChatCollabService> collab = screen_.container().read(collabServiceProvider);
  const QString roomId = screen_.roomId();
  const QString messageId = m->id;
  // The sheet may ask for further pages long after this call, so the fetch owns its ids and a
  // share of the service and does not refer to `m`.
  ReactorsSheet::Fetch fetch = [collab, roomId, messageId](QString e, std::optional<QString> cursor) {
    return collab->reactorsPage(roomId, messageId, std::move(e), std::move(cursor));
  };
  // An empty emoji means that none was chosen and is passed as nullopt.
  reactors_ = new ReactorsSheet(m->reactions, std::move(fetch), screen_.myUserId(),
                                emoji.isEmpty() ? std::nullopt : std::optional<QString>(emoji), this);
  reactors_->loadSelection();
  return reactors_.data();
}

void RoomMessageActions::remind(const QString& id, const QString& choice, double at) {
  const ChatMessage* m = screen_.messageById(id);
  if (!screen_.room() || !m || isLocalId(id)) return;
  // The position in this list is cast to types::RemindChoice in runRemind, so the order has to
  // match that enum: "tomorrow" is passed as 2.
  static const QStringList choices{QStringLiteral("minutes20"), QStringLiteral("hour1"), QStringLiteral("tomorrow"),
                                   QStringLiteral("custom")};
  const int index = int(choices.indexOf(choice));
  if (index < 0) return;
  std::optional<QDateTime> picked;
  // `at` is in milliseconds since the epoch, a double because that is the number type of QML. Zero
  // or less means that no time was picked.
  if (at > 0) picked = QDateTime::fromMSecsSinceEpoch(qint64(at));
  platform::detach(runRemind(*m, index, picked), QStringLiteral("chat reminder"));
}

QCoro::Task<void> RoomMessageActions::runRemind(ChatMessage message, int choice, std::optional<QDateTime> picked) {
  platform::AliveGuard alive = lifetime_.guard();
  // A custom time not ahead of now when the picker closed sends nothing.
  const std::optional<ReminderTime> when = reminderTime(types::RemindChoice(choice), core::nowFor(screen_), picked);
  if (!when) co_return;
  MessageActions actions = MessageActions::forRoom(screen_.container(), screen_.room());
  QCoro::Task<ActionNotice> setting = actions.remindMessage(std::move(message), *when);
  const ActionNotice notice = co_await std::move(setting);
  // Two separate ends are tested: this object's, and that of the screen, on which the toast would
  // appear.
  if (!alive || screen_.ended()) co_return;
  if (notice.error) {
    emit screen_.toastRequested(chatActionErrorKey(*notice.error), {});
    co_return;
  }
  // Stays empty when the answer names no time, so the toast still gets its "time" argument.
  const QString time = notice.remindAt ? collabTime(notice.remindAt->dateTime()) : QString();
  emit screen_.toastRequested(notice.toastKey.value_or(QStringLiteral("app.chat_collab.reminder_set")),
                              {{QStringLiteral("time"), time}});
}

void RoomMessageActions::setStarred(const QString& id, bool starred) {
  const ChatMessage* m = screen_.messageById(id);
  // Local ids are turned away here, as in remind and showReceipts.
  if (!screen_.room() || !m || isLocalId(id)) return;
  platform::detach(runStar(*m, starred), QStringLiteral("chat star"));
}

QCoro::Task<void> RoomMessageActions::runStar(ChatMessage message, bool starred) {
  platform::AliveGuard alive = lifetime_.guard();
  MessageActions actions = MessageActions::forRoom(screen_.container(), screen_.room());
  QCoro::Task<ActionNotice> setting = actions.setStarred(std::move(message), starred);
  const ActionNotice notice = co_await std::move(setting);
  if (!alive || screen_.ended()) co_return;
  // With neither an error nor a toast key in the notice the change goes by without a word.
  if (notice.error)
    emit screen_.toastRequested(chatActionErrorKey(*notice.error), {});
  else if (notice.toastKey)
    emit screen_.toastRequested(*notice.toastKey, {});
}

void RoomMessageActions::showReceipts(const QString& id) {
  const ChatMessage* m = screen_.messageById(id);
  if (!screen_.room() || !m || isLocalId(id)) return;
  platform::detach(runReceipts(*m), QStringLiteral("chat receipts"));
}

QCoro::Task<void> RoomMessageActions::runReceipts(ChatMessage message) {
  platform::AliveGuard alive = lifetime_.guard();
  MessageActions actions = MessageActions::forRoom(screen_.container(), screen_.room());
  QCoro::Task<MessageActions::Receipts> loading = actions.showReceipts(std::move(message), screen_.myUserId());
  const MessageActions::Receipts got = co_await std::move(loading);
  if (!alive || screen_.ended()) co_return;
  // Missing rows mean that the receipts could not be had and lead to the toast. An empty list is
  // an answer: it goes on, empties the model and still emits receiptsReady.
  if (!got.rows) {
    emit screen_.toastRequested(QStringLiteral("app.chat.err.generic"), {});
    co_return;
  }
  QList<ReceiptLine> lines;
  // One line a person, the first the server gives.
  for (const ReceiptRow& r : platform::firstOfEachKey(*got.rows, &ReceiptRow::userId)) {
    QVariantMap args;
    // Without a time the argument is left out altogether, not passed as an empty text.
    if (r.at) args.insert(QStringLiteral("time"), collabTime(r.at->dateTime()));
    lines.append({r.userId, r.displayName, r.lineKey, args});
  }
  // The model is filled before the signal, so whoever opens the sheet on receiptsReady finds this
  // message's lines and not the previous one's.
  receipts_->setItems(lines);
  emit receiptsReady();
}

}  // namespace tarn::chat
