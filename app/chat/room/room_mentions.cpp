/*
 * Turns the "@query" before the caret into suggestions, and a chosen suggestion into text with a
 * new caret. Picked members are remembered by id and matched against the text again when asked
 * for, so edits to the text need no bookkeeping here. Whether the user may call on the whole room
 * is fetched in the background and counts as no until the answer comes; it gates the scopes
 * suggested, picked and reported. followRoom supplies the rule and starts that request, and a
 * successful change of the rule makes it due again.
 */
#include "app/chat/room/room_mentions.h"

#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/public/chat_room_admin_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/room/emoji_picker_state.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/thread_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/models/first_of_each_key.h"

namespace tarn::chat {

namespace {

// The "@query" that ends at the caret: the position of its "@", or -1.
int mentionStart(const QString& text, int caret) {
  // In "hi @an" with the caret at 6 the result is 3. In "a@b" it is -1, since the "@" must open
  // the text or follow a space. A space met before any "@" also gives -1, so a query is a single
  // word.
  caret = std::clamp(caret, 0, int(text.size()));
  for (int i = caret - 1; i >= 0; --i) {
    const QChar c = text.at(i);
    if (c == u'@') return (i == 0 || text.at(i - 1).isSpace()) ? i : -1;
    if (c.isSpace()) return -1;
  }
  return -1;
}

QVariantMap textAndCaret(const QString& text, int caret) {
  return {{QStringLiteral("text"), text}, {QStringLiteral("caret"), caret}};
}

}  // namespace

RoomMentions::RoomMentions(ChatRoomScreen& screen)
    : QObject(&screen),
      screen_(screen),
      rows_(std::make_unique<platform::KeyedListModel<MentionRow>>(
          [](const MentionRow& r) { return r.key; },
          std::vector<platform::ListRole<MentionRow>>{
              platform::listRole("mentionKey", &MentionRow::key), platform::listRole("memberId", &MentionRow::userId),
              platform::listRole("scope", &MentionRow::scope), platform::listRole("memberName", &MentionRow::name)})) {}

RoomMentions::~RoomMentions() = default;

void RoomMentions::followRoom(const ChatRoom& latest) {
  mayChangeRule_ =
      latest.kind == u"group" && (latest.myRole == u"owner" || latest.myRole == u"admin" || latest.canManage);
  rule_ = latest.mentionPolicy.value_or(QStringLiteral("company"));
  // The false is stored before the request starts, so rebuilds that come while it runs do not send
  // another.
  if (latest.kind == u"group" && !mayMentionAll_) {
    mayMentionAll_ = false;  // asked once
    platform::detach(loadMayMentionAll(), QStringLiteral("chat mention all"));
  }
}

void RoomMentions::setRule(const QString& rule) {
  static const QStringList kRules{QStringLiteral("company"), QStringLiteral("everyone"), QStringLiteral("admins")};
  // Unknown rules and the rule already in force are dropped here without a request.
  if (!screen_.room() || !mayChangeRule_ || !kRules.contains(rule) || rule == rule_) return;
  platform::detach(runRule(rule), QStringLiteral("chat mention rule"));
}

QCoro::Task<void> RoomMentions::runRule(QString rule) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomState> s = screen_.room();
  const std::shared_ptr<ChatRoomsService> rooms = screen_.container().read(roomServiceProvider);
  // The company default goes as no rule of the room's own.
  const std::optional<QString> policy = rule == u"company" ? std::nullopt : std::optional<QString>(rule);
  try {
    QCoro::Task<std::optional<QString>> setting = rooms->admin().setMentionPolicy(screen_.roomId(), policy);
    co_await std::move(setting);
  } catch (const ChatError& e) {
    // A refused change leaves rule_ as it was, so the screen goes on showing the rule in force.
    if (alive && !screen_.ended()) emit screen_.toastRequested(chatActionErrorKey(e), {});
    co_return;
  }
  if (!alive || screen_.ended() || s->disposed()) co_return;
  // The new rule may change who calls on everyone: asked again at the next rebuild.
  mayMentionAll_.reset();
  // rule_ is not assigned here: the room list and the detail are read again, and the new rule
  // arrives through followRoom.
  screen_.container().readNotifier(chatRoomsProvider).refreshHead();
  QCoro::Task<void> loading = s->loadDetail();
  co_await std::move(loading);
  if (alive && !screen_.ended()) screen_.scheduleRebuild();
}

QList<QString> RoomMentions::idsIn(const QString& text) const {
  QList<QString> ids = pickedIn(text).keys();
  std::sort(ids.begin(), ids.end());
  return ids;
}

// picked_ is not pruned when a mention is deleted from the text. The entry is merely left out
// here, and counts again if the name is typed back after an "@".
QMap<QString, QString> RoomMentions::pickedIn(const QString& text) const {
  QMap<QString, QString> named;
  for (auto it = picked_.constBegin(); it != picked_.constEnd(); ++it)
    if (text.contains(u'@' + it.value())) named.insert(it.key(), it.value());
  return named;
}

std::optional<QString> RoomMentions::scopeIn(const QString& text) const {
  // The server refuses a scope from a user who may not call on everyone.
  return mayMentionAll_.value_or(false) ? mentionScopeOf(text) : std::nullopt;
}

void RoomMentions::setQuery(const QString& text, int caret) {
  text_ = text;
  caret_ = caret;
  QList<MentionRow> rows;
  // A negative caret means no query and empties the list.
  const int at = caret < 0 ? -1 : mentionStart(text, caret);
  const std::shared_ptr<ChatRoomState>& room = screen_.room();
  if (at >= 0 && room && room->detail()) {
    // For "hi @an" with the caret at 6, at is 3 and the query is the 2 characters from position 4,
    // "an".
    const QString query = text.mid(at + 1, std::clamp(caret, 0, int(text.size())) - at - 1);
    // Scopes come before members. The key prefixes keep a scope and a user id of the same spelling
    // apart.
    for (const QString& scope : scopeCandidates(query, mayMentionAll_.value_or(false)))
      rows.append({QStringLiteral("scope:") + scope, QString(), scope, scope});
    for (const ChatMember& m : mentionCandidates(room->detail()->members, query, screen_.myUserId()))
      rows.append({QStringLiteral("user:") + m.userId, m.userId, QString(), m.displayName});
  }
  // A member the room lists twice is suggested once.
  rows_->setItems(platform::firstOfEachKey(std::move(rows), &MentionRow::key));
}

QVariantMap RoomMentions::pickScope(const QString& text, int caret, const QString& scope) {
  const int at = mentionStart(text, caret);
  // The permission is tested again at the pick, with the scope as its own query; a scope not
  // offered leaves the text and caret unchanged.
  if (at < 0 || !scopeCandidates(scope, mayMentionAll_.value_or(false)).contains(scope))
    return textAndCaret(text, caret);
  const QString inserted = u'@' + scope + u' ';
  // Picking "all" in "hi @al" with the caret at 6 gives "hi @all " and a caret of 3 + 5 = 8. Text
  // after the caret is kept.
  const QString out = text.left(at) + inserted + text.mid(std::clamp(caret, 0, int(text.size())));
  return textAndCaret(out, at + int(inserted.size()));
}

QCoro::Task<void> RoomMentions::loadMayMentionAll() {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatCollabService> collab = screen_.container().read(collabServiceProvider);
  const QString roomId = screen_.roomId();
  bool allowed = false;
  // The lambda writes to locals of this coroutine by reference; they outlive it because the
  // attempt is awaited below.
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<MentionCandidates> asking = collab->mentionCandidates(roomId);
    const MentionCandidates reply = co_await std::move(asking);
    allowed = reply.allAllowed;
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.room",
                                 "whether everyone may be mentioned is unknown; @all and @here stay hidden");
  }
  if (!alive || screen_.ended()) co_return;
  // A failed request stores false as well, so it is not repeated until a change of rule resets the
  // value.
  mayMentionAll_ = allowed;
  // The scopes join or leave the suggestions shown.
  if (caret_ >= 0) setQuery(text_, caret_);
  emit changed();
}

QVariantMap RoomMentions::pick(const QString& text, int caret, const QString& userId) {
  const int at = mentionStart(text, caret);
  QString name;
  const std::shared_ptr<ChatRoomState>& room = screen_.room();
  if (room && room->detail()) {
    for (const ChatMember& m : room->detail()->members)
      if (m.userId == userId) name = m.displayName;
  }
  // Without a query, or with an id the loaded detail does not name, the input comes back unchanged
  // and nobody is remembered.
  if (at < 0 || name.isEmpty()) return textAndCaret(text, caret);
  // Keyed by user id, so picking the same member twice keeps one entry with the latest name.
  picked_.insert(userId, name);
  const QString inserted = u'@' + name + u' ';
  const QString out = text.left(at) + inserted + text.mid(std::clamp(caret, 0, int(text.size())));
  return textAndCaret(out, at + int(inserted.size()));
}

}  // namespace tarn::chat
