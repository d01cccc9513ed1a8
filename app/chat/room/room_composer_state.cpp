/*
 * Turns what the user types in a chat room into a sent, edited, urgent or scheduled message or a
 * poll, and keeps the unsent text as the room's draft. replyId_ and editId_ say what the text
 * belongs to: reply() and beginEdit() each clear the other's id, and send() looks at the edit
 * first. The sending calls check the right to post, then hand the work on; the coroutines here
 * check the lifetime guard and the screen after their wait. begin() has to come before restore(),
 * which fills only an empty composer.
 */
#include "app/chat/room/room_composer_state.h"

#include "app/chat/composer/composer_rules.h"
#include "app/chat/message/message_text.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/model/draft_store.h"
#include "app/chat/model/message_list.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/collab_lists.h"
#include "app/chat/room/emoji_picker_state.h"
#include "app/chat/room/room_collab.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/message_actions.h"
#include "app/chat/service/room_encrypted_texts.h"
#include "app/chat/service/room_outgoing.h"
#include "app/chat/service/thread_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"
#include "app/platform/models/first_of_each_key.h"

#include <QtCore/QDebug>

namespace tarn::chat {

namespace {

QVariantMap textAndCaret(const QString& text, int caret) {
  return {{QStringLiteral("text"), text}, {QStringLiteral("caret"), caret}};
}

}  // namespace

RoomComposerState::RoomComposerState(ChatRoomScreen& screen) : QObject(&screen), screen_(screen) {}

// Defined here, where ClientIdSource is a complete type: the header only declares it, and the
// unique_ptr in urgentIds_ needs the full type to delete it.
RoomComposerState::~RoomComposerState() = default;

void RoomComposerState::toast(const QString& key, const QVariantMap& args) { emit screen_.toastRequested(key, args); }

// Clears what restoreDraft() tests: with text_ left over from the room before, the new room's
// draft would be taken for typed text and not come back. The reply and edit ids are left to
// dropTargets().
void RoomComposerState::begin() {
  text_.clear();
  draftReply_.reset();
}

void RoomComposerState::restore(const QString& roomId) {
  platform::detach(restoreDraft(roomId), QStringLiteral("chat room draft"));
}

void RoomComposerState::dropTargets() {
  replyId_.clear();
  editId_.clear();
}

// The actions were built for the room open at the time, so the next poll has to build its own. A
// poll still being created holds a shared copy and runs on.
void RoomComposerState::end() { pollActions_.reset(); }

// The loaded message comes first; the draft's copy stands in only for the same id, so a reply
// chosen later is not answered with the old target.
std::optional<ChatMessage> RoomComposerState::replyTarget() const {
  if (const ChatMessage* target = screen_.messageById(replyId_)) return *target;
  if (draftReply_ && draftReply_->id == replyId_) return draftReply_;
  return std::nullopt;
}

// Three ways out, tried in this order: the edit, the urgent message, the plain one. An edit leaves
// the urgent mark alone, so a mark set before it still counts for the next new message. For an
// edit or an urgent send, true means the work was started, not that the server has taken it.
bool RoomComposerState::send(const QString& text) {
  const std::shared_ptr<ChatRoomState>& room = screen_.room();
  if (!room || !screen_.standing()->mayPost()) return false;
  screen_.sendLine()->clear();
  if (!editId_.isEmpty()) {
    const ChatMessage* target = screen_.messageById(editId_);
    if (!target || !isSendableText(text)) return false;
    platform::detach(room->outgoing().editMessage(*target, text), QStringLiteral("chat edit"));
    editId_.clear();
    emit changed();
    return true;
  }
  const std::optional<ChatMessage> target = replyTarget();
  // An urgent message goes straight to the server (the pending queue sends only plain ones);
  // encrypted rooms carry no urgent mark.
  if (urgentNext_ && room->e2eEnabled() == false) {
    if (!isSendableText(text)) return false;
    std::optional<QString> parentId;
    if (target) parentId = target->id;
    // The task starts running at once, as QCoro tasks do, up to its first wait. It therefore reads
    // the mention scope before forget() is called below; the ids are passed in by value.
    platform::detach(runSendUrgent(text, parentId, screen_.mentions()->idsIn(text)),
                     QStringLiteral("chat urgent send"));
    urgentNext_ = false;
    replyId_.clear();
    draftReply_.reset();
    screen_.mentions()->forget();
    emit changed();
    return true;
  }
  const bool sent =
      room->outgoing().sendComposer(text, target, screen_.mentions()->idsIn(text), screen_.mentions()->scopeIn(text));
  if (sent) {
    replyId_.clear();
    draftReply_.reset();
    screen_.mentions()->forget();
    emit changed();
  }
  return sent;
}

void RoomComposerState::toggleUrgent() {
  if (!screen_.room() || !screen_.standing()->mayPost()) return;
  urgentNext_ = !urgentNext_;
  emit changed();
}

QCoro::Task<void> RoomComposerState::runSendUrgent(QString text, std::optional<QString> parentId,
                                                   QList<QString> mentionIds) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomState> s = screen_.room();
  const QString roomId = screen_.roomId();
  const std::shared_ptr<ChatCollabService> collab = screen_.container().read(collabServiceProvider);
  ChatCollabService::SendOptions options;
  options.mentionIds = mentionIds;
  options.urgent = true;
  options.alsoInChat = true;  // an answer written in the room stands in it
  // The same text to the same target keeps its client id, so a retry is not filed twice.
  if (!urgentIds_) urgentIds_ = std::make_unique<ClientIdSource>(platform::RandomSource::secure());
  // The key joins the target, the mentions and the text: answering m7 with "hi" and mentioning u1
  // and u2 gives "urgent|m7|u1,u2|hi". A change in one of them makes a different key.
  const QString clientId = urgentIds_->idFor(
      roomId, QStringLiteral("urgent|") + parentId.value_or(QString()) + u'|' + mentionIds.join(u',') + u'|' + text);
  try {
    QCoro::Task<ChatMessage> sending =
        collab->sendFull(roomId, text, clientId, screen_.mentions()->scopeIn(text), parentId, options);
    const ChatMessage sent = co_await std::move(sending);
    // alive comes first: once this object is gone, screen_ may not be touched, and || stops there.
    // Holding s keeps the room state in memory but not open, hence the check of disposed().
    if (!alive || screen_.ended() || s->disposed()) co_return;
    // Reached only after a success. A failed send leaves the source as it is, so a retry asks it
    // with the same key.
    urgentIds_->reset();
    s->upsertMessage(sent);
    tellOutOfOffice(sent);
    screen_.scheduleRebuild();
  } catch (const ChatError& e) {
    if (!alive || screen_.ended()) co_return;
    // The text and the mark come back so that nothing typed is lost.
    urgentNext_ = true;
    emit changed();
    emit draftRestored(text);
    toast(chatActionErrorKey(e));
  }
}

void RoomComposerState::tellOutOfOffice(const ChatMessage& sent) {
  const std::shared_ptr<ChatRoomState>& room = screen_.room();
  if (!room) return;
  if (const std::optional<HeaderLine> answer = outOfOfficeAnswer(sent, room->detail()))
    toast(answer->key, answer->args);
}

bool RoomComposerState::sendable(const QString& text) const { return isSendableText(text); }

int RoomComposerState::sizeNearLimit(const QString& text) const { return sizeNearLimitUsedKiB(text).value_or(0); }

// Blank text sends no ping. The first one goes out at once since lastTypingPing_ starts at 0;
// after a ping at 10000 ms a keystroke at 12999 is dropped and one at 13000 sends again.
void RoomComposerState::edited(const QString& text) {
  if (!screen_.room() || text.trimmed().isEmpty()) return;
  const qint64 now = core::nowFor(screen_).toMSecsSinceEpoch();
  if (now - lastTypingPing_ < 3000) return;
  // Set before the send, not after it, so keystrokes while the request is under way are held to
  // the 3 s, and so is the next try after a lost ping.
  lastTypingPing_ = now;
  std::shared_ptr<ChatRoomsService> service = screen_.container().read(roomServiceProvider);
  // Captures nothing and takes its values as parameters, which a coroutine keeps in its own frame.
  // Captures would live in the lambda, which is gone once edited() returns while the ping may
  // still be running. The inner lambda may capture by reference because this frame waits for it.
  auto ping = [](std::shared_ptr<ChatRoomsService> s, QString room) -> QCoro::Task<void> {
    QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
      QCoro::Task<void> sending = s->sendTyping(std::move(room));
      co_await std::move(sending);
    });
    const platform::Outcome<void> ran = co_await std::move(attempt);
    if (!ran) {
      platform::noteHandledFailure("chat.room", "the typing ping was lost; the next keystroke after 3 s sends another",
                                   ran.failure());
    }
  };
  platform::detach(ping(service, screen_.roomId()), QStringLiteral("chat typing"));
}

// A poll needs a group room whose detail is loaded; later and urgent need a room known to be
// unencrypted, which is why e2eEnabled() is compared with false. Only later depends on the text
// typed.
QVariantList RoomComposerState::attachExtras(const QString& composerText) const {
  QVariantList out;
  const std::shared_ptr<ChatRoomState>& room = screen_.room();
  if (!room || !screen_.standing()->mayPost()) return out;
  if (screen_.heading()->groupLike() && room->detail() && room->detail()->room.kind == u"group")
    out.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("poll")},
                           {QStringLiteral("label"), QStringLiteral("app.chat_collab.poll_new")}});
  if (isSendableText(composerText) && room->e2eEnabled() == false)
    out.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("later")},
                           {QStringLiteral("label"), QStringLiteral("app.chat_collab.send_later")}});
  if (room->e2eEnabled() == false)
    out.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("urgent")},
                           {QStringLiteral("label"), urgentNext_ ? QStringLiteral("app.chat_collab.urgent_off")
                                                                 : QStringLiteral("app.chat_collab.urgent_mark")}});
  return out;
}

QVariantList RoomComposerState::laterPresets() const {
  QVariantList out;
  for (const LaterPreset& p : sendLaterPresets(core::nowFor(screen_)))
    out.append(QVariantMap{{QStringLiteral("key"), p.key},
                           {QStringLiteral("rowKey"), p.rowKey},
                           {QStringLiteral("subtitle"), collabTime(p.at)},
                           {QStringLiteral("at"), double(p.at.toMSecsSinceEpoch())}});
  return out;
}

// Strictly ahead: the present millisecond counts as past, the same border sendLater() draws.
bool RoomComposerState::isAhead(double at) const { return qint64(at) > core::nowFor(screen_).toMSecsSinceEpoch(); }

void RoomComposerState::sendLater(const QString& text, double at) {
  if (!screen_.room() || !screen_.standing()->mayPost()) return;
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(at));
  // A custom time already gone by the time the picker closed sends nothing.
  if (when <= core::nowFor(screen_)) return;
  std::optional<QString> parent;
  if (screen_.messageById(replyId_)) parent = replyId_;
  platform::detach(runSendLater(text, when, parent, screen_.mentions()->idsIn(text)),
                   QStringLiteral("chat send later"));
}

// Only the later_set notice empties the composer. After an error or another toast the text, the
// reply and the mentions stay, so nothing has to be typed again.
QCoro::Task<void> RoomComposerState::runSendLater(QString text, QDateTime at, std::optional<QString> parentId,
                                                  QList<QString> mentions) {
  platform::AliveGuard alive = lifetime_.guard();
  MessageActions actions = MessageActions::forRoom(screen_.container(), screen_.room());
  QCoro::Task<ActionNotice> scheduling = actions.sendLater(text, at, parentId, mentions);
  const ActionNotice notice = co_await std::move(scheduling);
  if (!alive || screen_.ended()) co_return;
  if (notice.error) {
    toast(chatActionErrorKey(*notice.error));
    co_return;
  }
  if (notice.toastKey == u"app.chat_collab.later_set") {
    replyId_.clear();
    screen_.mentions()->forget();
    emit cleared();
    emit changed();
    toast(*notice.toastKey, {{QStringLiteral("time"), collabTime(at)}});
  } else if (notice.toastKey) {
    toast(*notice.toastKey);
  }
}

// Checks the right to post, the form and then the closing time, and returns the first problem. An
// empty result means these checks passed and the request was started; an error from the request
// itself comes later as a toast.
QString RoomComposerState::createPoll(const QString& question, const QStringList& options, bool multiple,
                                      bool anonymous, double closesAt) {
  if (!screen_.room() || !screen_.standing()->mayPost()) return QStringLiteral("app.chat.err.forbidden");
  const PollDraft draft = pollDraftOf(question, options);
  if (!draft.problemKey.isEmpty()) return draft.problemKey;
  std::optional<QDateTime> closes;
  // 0 or less stands for no closing time; a time equal to now is refused like a past one.
  if (closesAt > 0) {
    closes = QDateTime::fromMSecsSinceEpoch(qint64(closesAt));
    if (*closes <= core::nowFor(screen_)) return QStringLiteral("app.chat_collab.poll_closes_past");
  }
  platform::detach(runCreatePoll(draft.question, draft.options, multiple, anonymous, closes),
                   QStringLiteral("chat poll"));
  return {};
}

QCoro::Task<void> RoomComposerState::runCreatePoll(QString question, QStringList options, bool multiple, bool anonymous,
                                                   std::optional<QDateTime> closesAt) {
  platform::AliveGuard alive = lifetime_.guard();
  if (!pollActions_)
    pollActions_ = std::make_shared<MessageActions>(MessageActions::forRoom(screen_.container(), screen_.room()));
  // Kept by this task too: the screen may end (and drop its copy) while the call runs.
  const std::shared_ptr<MessageActions> actions = pollActions_;
  MessageActions::PollForm form;
  form.question = question;
  form.options = options;
  form.multiple = multiple;
  form.anonymous = anonymous;
  form.closesAt = closesAt;
  QCoro::Task<ActionNotice> creating = actions->createPoll(std::move(form));
  const ActionNotice notice = co_await std::move(creating);
  if (!alive || screen_.ended()) co_return;
  if (notice.error) toast(chatActionErrorKey(*notice.error));
  screen_.scheduleRebuild();
}

QVariantMap RoomComposerState::insertText(const QString& text, int start, int end, const QString& insert) const {
  const TextInsertion r = insertAtCursor(text, start, end, insert);
  return textAndCaret(r.text, r.caret);
}

// While a sent message is edited the composer holds that message's text, and saving it would
// overwrite the room's unsent draft. text_ keeps the text as typed, so that reply() and
// cancelReply() can save the context without being handed it.
void RoomComposerState::saveDraft(const QString& text) {
  if (!screen_.room() || !editId_.isEmpty()) return;
  text_ = text;
  DraftStore& store = screen_.container().readNotifier(draftStoreProvider);
  store.putDraft(chatRoomKey(screen_.roomId()), text.trimmed().isEmpty() ? QString() : text);
  saveDraftContext(text);
}

// Passes on the whole answered message, not only its id, so that restoreDraft() can show the reply
// before the message is loaded again.
void RoomComposerState::saveDraftContext(const QString& text) {
  if (!screen_.room() || !editId_.isEmpty()) return;
  screen_.container()
      .readNotifier(draftStoreProvider)
      .putContext(chatRoomKey(screen_.roomId()),
                  draftContextFor(replyTarget(), text, screen_.mentions()->pickedIn(text)));
}

QString RoomComposerState::draftText() const {
  if (screen_.roomId().isEmpty()) return {};
  return screen_.container().readNotifier(draftStoreProvider).draft(chatRoomKey(screen_.roomId()));
}

// roomId is a value: the reference restore() was given need not outlive the wait for load(). When
// the draft's text is empty, its context is not restored either.
QCoro::Task<void> RoomComposerState::restoreDraft(QString roomId) {
  platform::AliveGuard alive = lifetime_.guard();
  DraftStore* store = &screen_.container().readNotifier(draftStoreProvider);
  QCoro::Task<void> loading = store->load();
  co_await std::move(loading);
  // The user may have moved to another room while the store loaded; this draft would then land in
  // the wrong composer.
  if (!alive || screen_.ended() || roomId != screen_.roomId()) co_return;
  store = &screen_.container().readNotifier(draftStoreProvider);
  const QString key = chatRoomKey(roomId);
  const QString text = store->draft(key);
  // Only into an empty composer: what was typed since the screen opened stays.
  if (text.isEmpty() || !text_.isEmpty() || !editId_.isEmpty()) co_return;
  if (const std::optional<QJsonObject> context = store->context(key)) {
    const QJsonValue reply = context->value(QLatin1String("reply"));
    if (reply.isObject()) {
      // A reply that cannot be parsed is logged and left out: fromJson() throws before the
      // assignment, so both reply fields keep their values and the text is still restored.
      try {
        draftReply_ = ChatMessage::fromJson(reply.toObject());
        replyId_ = draftReply_->id;
      } catch (const std::exception& e) {
        qWarning().noquote() << "[chat room] the draft's reply target is not readable:" << e.what();
      }
    }
    const QJsonObject mentions = context->value(QLatin1String("mentions")).toObject();
    for (auto it = mentions.constBegin(); it != mentions.constEnd(); ++it)
      if (it.value().isString()) screen_.mentions()->remember(it.key(), it.value().toString());
  }
  // The reply and the mentions are in place before the text goes out, so a saveDraft() made in
  // answer to draftRestored finds them instead of saving the draft without them.
  emit changed();
  emit draftRestored(text);
}

void RoomComposerState::reply(const QString& id) {
  if (!screen_.messageById(id)) return;
  // Cleared before the save below, since saveDraftContext() returns early while an edit is set.
  // text_ is the draft as last saved, not the text of the edit just left.
  editId_.clear();
  replyId_ = id;
  saveDraftContext(text_);
  emit changed();
}

// Saving the context again takes the reply out of the kept draft too; otherwise it would be back
// the next time the draft is restored.
void RoomComposerState::cancelReply() {
  replyId_.clear();
  draftReply_.reset();
  saveDraftContext(text_);
  emit changed();
}

QString RoomComposerState::beginEdit(const QString& id) {
  const ChatMessage* m = screen_.messageById(id);
  if (!m || !screen_.standing()->editable(*m)) return {};
  replyId_.clear();
  editId_ = id;
  emit changed();
  return m->body;
}

void RoomComposerState::cancelEdit() {
  editId_.clear();
  emit changed();
}

QString RoomComposerState::replyName() const {
  const int row = screen_.timeline()->rowOf(replyId_);
  if (row >= 0) return screen_.timeline()->rows().at(row).senderName;
  // A restored draft's target further up than the loaded messages: its sender by the members.
  const std::shared_ptr<ChatRoomState>& room = screen_.room();
  // The id check keeps an old draft's sender from being shown for a newer reply.
  if (draftReply_ && draftReply_->id == replyId_ && room && room->detail())
    for (const ChatMember& m : room->detail()->members)
      if (m.userId == draftReply_->senderUserId.value_or(QString())) return m.displayName;
  return {};
}

// The composer's one-line preview of the message answered (never cut inside a character).
QString RoomComposerState::replyText() const {
  const ChatMessage* m = screen_.messageById(replyId_);
  if (!m && draftReply_ && draftReply_->id == replyId_) m = &*draftReply_;
  if (!m) return screen_.timeline()->textOf(replyId_);
  const std::shared_ptr<ChatRoomState>& room = screen_.room();
  // The plaintext the room holds for an encrypted message is handed to the preview along with it;
  // without a room there is none to ask for.
  return messagePreviewText(*m, room ? room->encryptedTexts().plaintextOf(m->id) : std::nullopt);
}

}  // namespace tarn::chat
