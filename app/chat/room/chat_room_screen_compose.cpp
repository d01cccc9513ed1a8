// The composer's side of the room: sending (now, urgent, later, in a thread), mentions, polls and drafts.
#include "app/chat/room/chat_room_screen.h"

#include "app/chat/composer/composer_rules.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/model/draft_store.h"
#include "app/chat/model/message_list.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/collab_lists.h"
#include "app/chat/room/emoji_picker_state.h"
#include "app/chat/room/room_collab.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/message_actions.h"
#include "app/chat/service/thread_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"
#include "app/platform/models/first_of_each_key.h"

namespace tarn::chat {

namespace {

// The "@query" that ends at the caret: the position of its "@", or -1.
int mentionStart(const QString& text, int caret) {
  // Keeps text.at(i) inside the text for a caret outside it. With an empty text or a caret at 0
  // the loop does not run and the answer is -1.
  caret = std::clamp(caret, 0, int(text.size()));
  for (int i = caret - 1; i >= 0; --i) {
    const QChar c = text.at(i);
    // The "@" must open a word: "hi @an" with the caret at 6 gives 3, while "mail a@b" with the
    // caret at 8 gives -1, since a letter stands before the "@".
    if (c == u'@') return (i == 0 || text.at(i - 1).isSpace()) ? i : -1;
    // Whitespace ends the query, so the space that a pick adds after the name also ends the
    // mention.
    if (c.isSpace()) return -1;
  }
  return -1;
}

}  // namespace

// Tries three ways in order: saving an edit, an urgent send, an ordinary send. True means the text
// was taken over, not that the server has it, since the edit and the urgent send run on detached.
bool ChatRoomScreen::send(const QString& text) {
  if (!state_ || !mayPost_) return false;
  actionError_.reset();
  mediaError_.reset();
  if (!editId_.isEmpty()) {
    const ChatMessage* target = messageById(editId_);
    // An edit whose message has left the list, or whose text cannot be sent, is refused with
    // editId_ unchanged, so the screen stays in edit mode.
    if (!target || !isSendableText(text)) return false;
    platform::detach(state_->editMessage(*target, text), QStringLiteral("chat edit"));
    editId_.clear();
    emit composerChanged();
    return true;
  }
  // Held as a copy, because messageById points into the room's own list. The message restored with
  // a draft is the fallback when the list does not hold it, and its id must still equal replyId_;
  // with neither, the text goes out as no reply.
  std::optional<ChatMessage> replyTarget;
  if (const ChatMessage* target = messageById(replyId_))
    replyTarget = *target;
  else if (draftReply_ && draftReply_->id == replyId_)
    replyTarget = draftReply_;
  // An urgent message goes straight to the server (the pending queue sends only plain ones);
  // encrypted rooms carry no urgent mark.
  if (urgentNext_ && state_->e2eEnabled() == false) {
    // This branch needs a definite false from e2eEnabled(). While encryption is unknown the text
    // takes the ordinary way below, and the urgent mark stays set.
    if (!isSendableText(text)) return false;
    std::optional<QString> parentId;
    if (replyTarget) parentId = replyTarget->id;
    // The mention ids are worked out here, before picked_ is cleared below; read later inside the
    // task they would be empty.
    platform::detach(runSendUrgent(text, parentId, mentionIdsIn(text)), QStringLiteral("chat urgent send"));
    urgentNext_ = false;
    replyId_.clear();
    draftReply_.reset();
    picked_.clear();
    emit composerChanged();
    return true;
  }
  // The reply target and the picked members are dropped only when the text was accepted, so a
  // refused send can be tried again with both in place.
  const bool sent = state_->sendComposer(text, replyTarget, mentionIdsIn(text), mentionScopeIn(text));
  if (sent) {
    replyId_.clear();
    draftReply_.reset();
    picked_.clear();
    emit composerChanged();
  }
  return sent;
}

void ChatRoomScreen::setMentionRule(const QString& rule) {
  static const QStringList kRules{QStringLiteral("company"), QStringLiteral("everyone"), QStringLiteral("admins")};
  if (!state_ || !mayChangeMentionRule_ || !kRules.contains(rule) || rule == mentionRule_) return;
  platform::detach(runMentionRule(rule), QStringLiteral("chat mention rule"));
}

QCoro::Task<void> ChatRoomScreen::runMentionRule(QString rule) {
  platform::AliveGuard alive = lifetime_.guard();
  // end() lets go of state_ while a call may still be running. This copy keeps the room's object
  // valid across the awaits, and disposed() then tells that the room was left.
  const std::shared_ptr<ChatRoomState> s = state_;
  const std::shared_ptr<ChatRoomsService> rooms = container().read(roomServiceProvider);
  // The company default goes as no rule of the room's own.
  const std::optional<QString> policy = rule == u"company" ? std::nullopt : std::optional<QString>(rule);
  try {
    QCoro::Task<std::optional<QString>> setting = rooms->setMentionPolicy(roomId_, policy);
    co_await std::move(setting);
  } catch (const ChatError& e) {
    // mentionRule_ is not changed ahead of the answer, so a failure has nothing to undo and needs
    // just the toast.
    if (alive && !ended_) emit toastRequested(chatActionErrorKey(e), {});
    co_return;
  }
  if (!alive || ended_ || s->disposed()) co_return;
  // The new rule may change who calls on everyone: asked again at the next rebuild.
  mayMentionAll_.reset();
  container().readNotifier(chatRoomsProvider).refreshHead();
  // rebuild() gives the mentions the detail's room when there is one, so the detail is awaited
  // before the rebuild is asked for. The list's refresh above is not waited for.
  QCoro::Task<void> loading = s->loadDetail();
  co_await std::move(loading);
  if (alive && !ended_) scheduleRebuild();
}

void ChatRoomScreen::toggleUrgent() {
  if (!state_ || !mayPost_) return;
  urgentNext_ = !urgentNext_;
  emit composerChanged();
}

// The parameters are taken by value because send() returns while this task is suspended;
// references to its arguments would dangle after the first await.
QCoro::Task<void> ChatRoomScreen::runSendUrgent(QString text, std::optional<QString> parentId,
                                                QList<QString> mentionIds) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomState> s = state_;
  const std::shared_ptr<ChatCollabService> collab = container().read(collabServiceProvider);
  ChatCollabService::SendOptions options;
  options.mentionIds = mentionIds;
  options.urgent = true;
  options.alsoInChat = true;  // an answer written in the room stands in it
  // The same text to the same target keeps its client id, so a retry is not filed twice.
  if (!urgentIds_) urgentIds_ = std::make_unique<ClientIdSource>(platform::RandomSource::secure());
  // The key joins kind, target, mentions and text, for example "urgent|m1|u1,u2|Hello". A change
  // to one of these makes it another message with another client id.
  const QString clientId = urgentIds_->idFor(
      roomId_, QStringLiteral("urgent|") + parentId.value_or(QString()) + u'|' + mentionIds.join(u',') + u'|' + text);
  try {
    QCoro::Task<ChatMessage> sending =
        collab->sendFull(roomId_, text, clientId, mentionScopeIn(text), parentId, options);
    const ChatMessage sent = co_await std::move(sending);
    if (!alive || ended_ || s->disposed()) co_return;
    // Reset only once the server has answered with the message, so the same words sent again on
    // purpose count as a new message, while a failed send keeps its id for the retry.
    urgentIds_->reset();
    s->upsertMessage(sent);
    tellOutOfOffice(sent);
    scheduleRebuild();
  } catch (const ChatError& e) {
    if (!alive || ended_) co_return;
    // The text and the mark come back so that nothing typed is lost.
    urgentNext_ = true;
    emit composerChanged();
    emit draftRestored(text);
    emit toastRequested(chatActionErrorKey(e), {});
  }
}

bool ChatRoomScreen::sendInThread(const QString& text) {
  const ChatMessage* root = messageById(threadId_);
  if (!state_ || !mayPost_ || !root) return false;
  // The thread's own composer: the answer stays in the thread unless its switch says the room
  // too. An encrypted room (or one not known to be plain) answers through the room's composer,
  // which encrypts.
  if (state_->e2eEnabled() == false) {
    // The thread takes one reply at a time and only after it has loaded; a refusal here returns
    // false before anything is started.
    if (!thread_ || !thread_->loaded() || text.trimmed().isEmpty() || thread_->sending()) return false;
    thread_->setAlsoInChat(threadAlsoInRoom_);
    // The thread and the room are kept alive by shared pointers, the screen is not: the QPointer
    // turns null when it is destroyed. All of them go in as parameters, because captures would
    // live in the temporary lambda, which is gone once this statement ends, while parameters live
    // in the coroutine's frame.
    QPointer<ChatRoomScreen> self = this;
    platform::detach(
        [](std::shared_ptr<ThreadState> t, std::shared_ptr<ChatRoomState> room, QPointer<ChatRoomScreen> screen,
           QString text) -> QCoro::Task<void> {
          QCoro::Task<bool> sending = t->sendReply(text);
          co_await std::move(sending);
          if (!screen) co_return;
          // The result of sendReply is not read; the thread's error decides. On failure the text
          // travels with the signal, so that it can be put back.
          if (t->error()) {
            screen->showActionError(*t->error());
            emit screen->threadReplyFailed(text);
            co_return;
          }
          // The room's list holds the answer (under its root, and in the room when marked so).
          if (!room->disposed()) platform::detach(room->fetchNewer(), QStringLiteral("chat room newer"));
        }(thread_, state_, self, text),
        QStringLiteral("chat thread reply"));
    return true;
  }
  // The thread's root goes along as the reply target. replyId_ belongs to the room's composer and
  // is left alone, so a reply begun there survives.
  const bool sent = state_->sendComposer(text, *root, mentionIdsIn(text), mentionScopeIn(text));
  if (sent) picked_.clear();
  return sent;
}

QList<QString> ChatRoomScreen::mentionIdsIn(const QString& text) const {
  QList<QString> ids;
  // A member picked and then deleted from the text is not mentioned: with Ann (u1) and Bo (u2)
  // picked, "Hi @Bo" gives just u2.
  for (auto it = picked_.constBegin(); it != picked_.constEnd(); ++it)
    if (text.contains(u'@' + it.value())) ids.append(it.key());
  // The fixed order matters to runSendUrgent, which joins the ids into the key for the client id;
  // the same picks must give the same key.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Until the server has said whether this user may call on everyone, the answer counts as no and
// the text is sent without a scope.
std::optional<QString> ChatRoomScreen::mentionScopeIn(const QString& text) const {
  // The server refuses a scope from a user who may not call on everyone.
  return mayMentionAll_.value_or(false) ? mentionScopeOf(text) : std::nullopt;
}

void ChatRoomScreen::setMentionQuery(const QString& text, int caret) {
  // Text and caret are remembered so that loadMayMentionAll can run the same query again once the
  // answer is in. A negative caret means no query: it empties the suggestions and prevents that
  // second run.
  mentionText_ = text;
  mentionCaret_ = caret;
  QList<MentionRow> rows;
  const int at = caret < 0 ? -1 : mentionStart(text, caret);
  if (at >= 0 && state_ && state_->detail()) {
    // Takes what lies between the "@" and the caret: for "hi @an" with the caret at 6, at is 3 and
    // two characters from position 4 give "an". Text after the caret does not count.
    const QString query = text.mid(at + 1, std::clamp(caret, 0, int(text.size())) - at - 1);
    // Scopes come before members. The prefixes "scope:" and "user:" keep a user id from having the
    // same key as a scope, which would make the duplicate filter below drop one of them.
    for (const QString& scope : scopeCandidates(query, mayMentionAll_.value_or(false)))
      rows.append({QStringLiteral("scope:") + scope, QString(), scope, scope});
    for (const ChatMember& m : mentionCandidates(state_->detail()->members, query, myUserId_))
      rows.append({QStringLiteral("user:") + m.userId, m.userId, QString(), m.displayName});
  }
  // A member the room lists twice is suggested once.
  mentions_->setItems(platform::firstOfEachKey(std::move(rows), &MentionRow::key));
}

QVariantMap ChatRoomScreen::pickScope(const QString& text, int caret, const QString& scope) {
  const int at = mentionStart(text, caret);
  // The scope is checked against the candidates again, so one that the user may not use leaves
  // text and caret as they were.
  if (at < 0 || !scopeCandidates(scope, mayMentionAll_.value_or(false)).contains(scope))
    return {{QStringLiteral("text"), text}, {QStringLiteral("caret"), caret}};
  const QString inserted = u'@' + scope + u' ';
  const QString out = text.left(at) + inserted + text.mid(std::clamp(caret, 0, int(text.size())));
  return {{QStringLiteral("text"), out}, {QStringLiteral("caret"), at + int(inserted.size())}};
}

QCoro::Task<void> ChatRoomScreen::loadMayMentionAll() {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatCollabService> collab = container().read(collabServiceProvider);
  bool allowed = false;
  // The lambda captures by reference, which holds because the attempt is awaited in this same
  // coroutine: its frame, with collab and allowed in it, outlives the call.
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<MentionCandidates> asking = collab->mentionCandidates(roomId_);
    const MentionCandidates reply = co_await std::move(asking);
    allowed = reply.allAllowed;
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.room",
                                 "whether everyone may be mentioned is unknown; @all and @here stay hidden");
  }
  if (!alive || ended_) co_return;
  // A failed request is stored as false rather than left unset, so the question counts as answered
  // until mayMentionAll_ is reset.
  mayMentionAll_ = allowed;
  // The scopes join or leave the suggestions shown.
  if (mentionCaret_ >= 0) setMentionQuery(mentionText_, mentionCaret_);
  emit composerChanged();
}

QVariantMap ChatRoomScreen::pickMention(const QString& text, int caret, const QString& userId) {
  const int at = mentionStart(text, caret);
  QString name;
  if (state_ && state_->detail()) {
    for (const ChatMember& m : state_->detail()->members)
      if (m.userId == userId) name = m.displayName;
  }
  if (at < 0 || name.isEmpty()) return {{QStringLiteral("text"), text}, {QStringLiteral("caret"), caret}};
  // The text carries the name and the server gets the id; this entry ties the two together for
  // mentionIdsIn and for the saved draft.
  picked_.insert(userId, name);
  const QString inserted = u'@' + name + u' ';
  // Replaces the stretch from the "@" to the caret and keeps the rest: "hi @an" with Ann picked
  // becomes "hi @Ann " and the caret moves to 3 + 5 = 8.
  const QString out = text.left(at) + inserted + text.mid(std::clamp(caret, 0, int(text.size())));
  return {{QStringLiteral("text"), out}, {QStringLiteral("caret"), at + int(inserted.size())}};
}

void ChatRoomScreen::tellOutOfOffice(const ChatMessage& sent) {
  if (!state_) return;
  if (const std::optional<HeaderLine> answer = outOfOfficeAnswer(sent, state_->detail()))
    emit toastRequested(answer->key, answer->args);
}

bool ChatRoomScreen::sendable(const QString& text) const { return isSendableText(text); }

int ChatRoomScreen::sizeNearLimit(const QString& text) const { return sizeNearLimitUsedKiB(text).value_or(0); }

void ChatRoomScreen::composerEdited(const QString& text) {
  if (!state_ || text.trimmed().isEmpty()) return;
  const qint64 now = core::nowFor(*this).toMSecsSinceEpoch();
  // At most one ping in 3 seconds: after one at 10000 ms, an edit at 12999 sends nothing and one
  // at 13000 does. The time is noted before the ping goes out, so a lost ping is not repeated
  // sooner.
  if (now - lastTypingPing_ < 3000) return;
  lastTypingPing_ = now;
  std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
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
  platform::detach(ping(service, roomId_), QStringLiteral("chat typing"));
}

QVariantList ChatRoomScreen::attachExtras(const QString& composerText) const {
  QVariantList out;
  if (!state_ || !mayPost_) return out;
  if (groupLike_ && state_->detail() && state_->detail()->room.kind == u"group")
    out.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("poll")},
                           {QStringLiteral("label"), QStringLiteral("app.chat_collab.poll_new")}});
  // Sending later needs a text that could be sent now, while the urgent mark below can be set
  // before anything is typed. Both stay hidden while the room's encryption is unknown.
  if (isSendableText(composerText) && state_->e2eEnabled() == false)
    out.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("later")},
                           {QStringLiteral("label"), QStringLiteral("app.chat_collab.send_later")}});
  if (state_->e2eEnabled() == false)
    out.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("urgent")},
                           {QStringLiteral("label"), urgentNext_ ? QStringLiteral("app.chat_collab.urgent_off")
                                                                 : QStringLiteral("app.chat_collab.urgent_mark")}});
  return out;
}

QVariantList ChatRoomScreen::laterPresets() const {
  QVariantList out;
  // The time goes to QML as a double, since JavaScript numbers are doubles; milliseconds since the
  // epoch fit in one exactly. isAhead and sendLater turn it back into whole milliseconds.
  for (const LaterPreset& p : sendLaterPresets(core::nowFor(*this)))
    out.append(QVariantMap{{QStringLiteral("key"), p.key},
                           {QStringLiteral("rowKey"), p.rowKey},
                           {QStringLiteral("subtitle"), collabTime(p.at)},
                           {QStringLiteral("at"), double(p.at.toMSecsSinceEpoch())}});
  return out;
}

bool ChatRoomScreen::isAhead(double at) const { return qint64(at) > core::nowFor(*this).toMSecsSinceEpoch(); }

void ChatRoomScreen::sendLater(const QString& text, double at) {
  if (!state_ || !mayPost_) return;
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(at));
  // A custom time already gone by the time the picker closed sends nothing.
  if (when <= core::nowFor(*this)) return;
  std::optional<QString> parent;
  if (messageById(replyId_)) parent = replyId_;
  // Nothing is cleared here: the composer keeps its text until runSendLater knows that the message
  // was scheduled.
  platform::detach(runSendLater(text, when, parent, mentionIdsIn(text)), QStringLiteral("chat send later"));
}

QCoro::Task<void> ChatRoomScreen::runSendLater(QString text, QDateTime at, std::optional<QString> parentId,
                                               QList<QString> mentions) {
  platform::AliveGuard alive = lifetime_.guard();
  MessageActions actions = MessageActions::forRoom(container(), state_);
  QCoro::Task<ActionNotice> scheduling = actions.sendLater(text, at, parentId, mentions);
  const ActionNotice notice = co_await std::move(scheduling);
  if (!alive || ended_) co_return;
  if (notice.error) {
    emit toastRequested(chatActionErrorKey(*notice.error), {});
    co_return;
  }
  // This one notice means the message was scheduled, and only then is the composer emptied. An
  // error or another notice leaves the text where it is.
  if (notice.toastKey == u"app.chat_collab.later_set") {
    replyId_.clear();
    picked_.clear();
    emit composerCleared();
    emit composerChanged();
    emit toastRequested(*notice.toastKey, {{QStringLiteral("time"), collabTime(at)}});
  } else if (notice.toastKey) {
    emit toastRequested(*notice.toastKey, {});
  }
}

QString ChatRoomScreen::createPoll(const QString& question, const QStringList& options, bool multiple, bool anonymous,
                                   double closesAt) {
  // The result is a text key for the form to show, or an empty string when the poll was handed on.
  // A failure at the server comes later, as a toast from runCreatePoll.
  if (!state_ || !mayPost_) return QStringLiteral("app.chat.err.forbidden");
  const PollDraft draft = pollDraftOf(question, options);
  if (!draft.problemKey.isEmpty()) return draft.problemKey;
  std::optional<QDateTime> closes;
  // Zero or less means a poll without a closing time; a time equal to now is refused like a past
  // one.
  if (closesAt > 0) {
    closes = QDateTime::fromMSecsSinceEpoch(qint64(closesAt));
    if (*closes <= core::nowFor(*this)) return QStringLiteral("app.chat_collab.poll_closes_past");
  }
  platform::detach(runCreatePoll(draft.question, draft.options, multiple, anonymous, closes),
                   QStringLiteral("chat poll"));
  return {};
}

QCoro::Task<void> ChatRoomScreen::runCreatePoll(QString question, QStringList options, bool multiple, bool anonymous,
                                                std::optional<QDateTime> closesAt) {
  platform::AliveGuard alive = lifetime_.guard();
  if (!pollActions_) pollActions_ = std::make_shared<MessageActions>(MessageActions::forRoom(container(), state_));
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
  if (!alive || ended_) co_return;
  if (notice.error) emit toastRequested(chatActionErrorKey(*notice.error), {});
  scheduleRebuild();
}

QVariantMap ChatRoomScreen::insertText(const QString& text, int start, int end, const QString& insert) const {
  const TextInsertion r = insertAtCursor(text, start, end, insert);
  return {{QStringLiteral("text"), r.text}, {QStringLiteral("caret"), r.caret}};
}

void ChatRoomScreen::saveDraft(const QString& text) {
  // During an edit the composer holds the text of an existing message, which must not replace the
  // room's draft.
  if (!state_ || !editId_.isEmpty()) return;
  composerText_ = text;
  DraftStore& store = container().readNotifier(draftStoreProvider);
  // A text of nothing but whitespace is stored as an empty draft; other text is stored as typed,
  // with its outer spaces.
  store.putDraft(chatRoomKey(roomId_), text.trimmed().isEmpty() ? QString() : text);
  saveDraftContext(text);
}

void ChatRoomScreen::saveDraftContext(const QString& text) {
  if (!state_ || !editId_.isEmpty()) return;
  std::optional<ChatMessage> reply;
  if (const ChatMessage* target = messageById(replyId_))
    reply = *target;
  else if (draftReply_ && draftReply_->id == replyId_)
    reply = draftReply_;
  QMap<QString, QString> mentions;
  for (auto it = picked_.constBegin(); it != picked_.constEnd(); ++it)
    if (text.contains(u'@' + it.value())) mentions.insert(it.key(), it.value());
  container().readNotifier(draftStoreProvider).putContext(chatRoomKey(roomId_), draftContextFor(reply, text, mentions));
}

QString ChatRoomScreen::draftText() const {
  if (roomId_.isEmpty()) return {};
  return const_cast<ChatRoomScreen*>(this)->container().readNotifier(draftStoreProvider).draft(chatRoomKey(roomId_));
}

QCoro::Task<void> ChatRoomScreen::restoreDraft(QString roomId) {
  platform::AliveGuard alive = lifetime_.guard();
  DraftStore* store = &container().readNotifier(draftStoreProvider);
  QCoro::Task<void> loading = store->load();
  co_await std::move(loading);
  // The guard comes first because the members may be gone. Comparing the room is needed besides
  // ended_: start() for another room sets ended_ back to false while this load is still waiting.
  if (!alive || ended_ || roomId != roomId_) co_return;
  // Looked up anew rather than using the pointer from before the await, which the container need
  // not have kept valid in the meantime.
  store = &container().readNotifier(draftStoreProvider);
  const QString key = chatRoomKey(roomId);
  const QString text = store->draft(key);
  // Only into an empty composer: what was typed since the screen opened stays.
  if (text.isEmpty() || !composerText_.isEmpty() || !editId_.isEmpty()) co_return;
  if (const std::optional<QJsonObject> context = store->context(key)) {
    const QJsonValue reply = context->value(QLatin1String("reply"));
    if (reply.isObject()) {
      try {
        // If the stored message cannot be read, the exception leaves draftReply_ and replyId_
        // untouched, and the draft's text and mentions are still restored. The two are set
        // together because send() uses draftReply_ only when its id equals replyId_.
        draftReply_ = ChatMessage::fromJson(reply.toObject());
        replyId_ = draftReply_->id;
      } catch (const std::exception& e) {
        qWarning().noquote() << "[chat room] the draft's reply target is not readable:" << e.what();
      }
    }
    const QJsonObject mentions = context->value(QLatin1String("mentions")).toObject();
    for (auto it = mentions.constBegin(); it != mentions.constEnd(); ++it)
      if (it.value().isString()) picked_.insert(it.key(), it.value().toString());
  }
  // The signals come last, so that a handler which reads the reply target or saves the draft again
  // finds the reply and the mentions already in place.
  emit composerChanged();
  emit draftRestored(text);
}

}  // namespace tarn::chat
