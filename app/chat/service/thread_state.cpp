/*
 * Loads one thread through the collab service, splits the answer into root and replies, and keeps
 * the follow flag, the running send and the last error for the view. open() subscribes to the feed
 * and starts the first load; matching room events start further loads, which may overlap. Two
 * generation counters decide what a late answer may still change: one drops outdated loads whole,
 * the other protects only the follow flag. Each task re-checks disposed_ after its await, because
 * a running task keeps the object alive beyond dispose().
 */
#include "app/chat/service/thread_state.h"

#include "app/chat/model/chat_error.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"
#include "app/platform/state/provider.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tarn::chat {

// The mention must follow the start of the text or whitespace, and be followed by the end,
// whitespace or one of the listed marks: "hi @All!" gives "all", while "me@all" and "@allison"
// give none. With both mentions present, "all" wins because it is tested first.
std::optional<QString> mentionScopeOf(const QString& text) {
  static const QRegularExpression all(QStringLiteral(R"((^|\s)@all(?=$|[\s.,!?;:]))"),
                                      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression here(QStringLiteral(R"((^|\s)@here(?=$|[\s.,!?;:]))"),
                                       QRegularExpression::CaseInsensitiveOption);
  if (all.match(text).hasMatch()) return QStringLiteral("all");
  if (here.match(text).hasMatch()) return QStringLiteral("here");
  return std::nullopt;
}

QList<ChatMember> mentionCandidates(const QList<ChatMember>& members, const QString& query, const QString& myUserId) {
  static const QRegularExpression blanks(QStringLiteral(R"(\s+)"));
  const QString q = query.trimmed().toLower();
  QList<ChatMember> out;
  for (const ChatMember& m : members) {
    if (out.size() == 6) break;
    if (m.userId == myUserId) continue;
    const QString name = m.displayName.toLower();
    const QStringList words = name.split(blanks, Qt::SkipEmptyParts);
    // The whole name is tested as well as its words, since a query with a space, such as "mary a",
    // can't be the start of any single word. For "Mary Ann", "an" matches by the second word and
    // "nn" doesn't match.
    if (q.isEmpty() || name.startsWith(q) ||
        std::any_of(words.begin(), words.end(), [&](const QString& w) { return w.startsWith(q); }))
      out.append(m);
  }
  return out;
}

QStringList scopeCandidates(const QString& query, bool mayMentionAll) {
  if (!mayMentionAll) return {};
  const QString q = query.trimmed().toLower();
  QStringList out;
  // An empty query is a prefix of both names, so it offers both; "h" leaves only "here".
  for (const QString& scope : {QStringLiteral("all"), QStringLiteral("here")})
    if (scope.startsWith(q)) out.append(scope);
  return out;
}

std::shared_ptr<ThreadState> ThreadState::create(QString roomId, QString rootId,
                                                 std::shared_ptr<ChatCollabService> collab,
                                                 std::shared_ptr<ChatEventFeed> feed) {
  // The constructor is private, so std::make_shared can't reach it. Shared ownership is required,
  // as the tasks call shared_from_this().
  return std::shared_ptr<ThreadState>(
      new ThreadState(std::move(roomId), std::move(rootId), std::move(collab), std::move(feed)));
}

std::shared_ptr<ThreadState> ThreadState::create(platform::ProviderContainer& container, QString roomId,
                                                 QString rootId) {
  return create(std::move(roomId), std::move(rootId), container.read(collabServiceProvider),
                container.read(chatEventFeedProvider));
}

ThreadState::ThreadState(QString roomId, QString rootId, std::shared_ptr<ChatCollabService> collab,
                         std::shared_ptr<ChatEventFeed> feed)
    : roomId_(std::move(roomId)),
      rootId_(std::move(rootId)),
      collab_(std::move(collab)),
      feed_(std::move(feed)),
      clientIds_(std::make_unique<ClientIdSource>(platform::RandomSource::secure())) {}

// Defined here because the header only forward-declares ClientIdSource, and destroying the
// unique_ptr needs the complete type.
ThreadState::~ThreadState() = default;

void ThreadState::open() {
  if (feed_) {
    // A weak pointer, since this object holds the subscription: a strong one in the callback could
    // keep it alive through its own member. Without a feed the thread is still loaded once.
    std::weak_ptr<ThreadState> weak = weak_from_this();
    subscription_ = feed_->open([weak](const ChatStreamItem& item) {
      if (auto self = weak.lock()) self->onEvent(item);
    });
  }
  platform::detach(load(true), QStringLiteral("chat thread"));
}

void ThreadState::dispose() {
  disposed_ = true;
  subscription_.cancel();
}

void ThreadState::changed() {
  if (!disposed_ && changed_) changed_();
}

void ThreadState::onEvent(const ChatStreamItem& item) {
  if (disposed_ || item.kind != ChatStreamItem::Kind::event || item.text("room_id") != roomId_) return;
  // The event isn't checked for this thread's root, so a new message anywhere in the room reloads
  // the thread.
  if (item.type == u"chat.message_created" ||
      (item.type == u"chat.room_updated" && item.text("change") == QStringLiteral("messages_changed")))
    platform::detach(load(true), QStringLiteral("chat thread reload"));
}

QCoro::Task<void> ThreadState::load(bool markRead) {
  auto self = shared_from_this();
  auto collab = collab_;
  // Reloads overlap (each new message asks one): an answer is older than what is shown once a
  // later read has been asked, and its follow flag once a follow change was made here.
  const platform::Generation::Value ticket = loads_.next();
  const platform::Generation::Value followAtAsk = followChanges_.current();
  QList<ChatMessage> items;
  bool ok = true;
  try {
    QCoro::Task<QList<ChatMessage>> fetching = collab->fetchThread(roomId_, rootId_);
    items = co_await std::move(fetching);
  } catch (const core::ApiFailure&) {
    ok = false;
  }
  // With loads 1 and 2 running, the answer to 1 is dropped whenever it comes, even if 2 then
  // fails.
  if (disposed_ || !loads_.isCurrent(ticket)) co_return;
  loaded_ = true;
  failed_ = !ok;
  // A failed load leaves the root and replies of the last good one in place; only the flags
  // change.
  if (!ok) {
    changed();
    co_return;
  }
  root_.reset();
  replies_.clear();
  for (const ChatMessage& m : items) {
    // The first message with the root's id becomes the root; whatever else came is kept as a
    // reply. The root stays empty if the answer lacks it.
    if (!root_ && m.id == rootId_)
      root_ = m;
    else
      replies_.append(m);
  }
  std::stable_sort(replies_.begin(), replies_.end(),
                   [](const ChatMessage& a, const ChatMessage& b) { return a.seq < b.seq; });
  if (root_ && root_->thread && followChanges_.isCurrent(followAtAsk)) following_ = root_->thread->following;
  changed();
  if (markRead && !replies_.isEmpty()) {
    // The lambda captures locals by reference, which holds because load() awaits the attempt
    // before its frame ends. A failed mark leaves failed_ untouched, as the messages are already
    // shown.
    QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
      QCoro::Task<ChatThreadState> marking = collab->markThreadRead(roomId_, rootId_);
      const ChatThreadState read = co_await std::move(marking);
      if (!disposed_ && markedRead_) markedRead_(read);
    });
    const platform::Outcome<void> ran = co_await std::move(attempt);
    if (!ran) {
      platform::noteHandledFailure("chat.service", "The next load marks again.", ran.failure());
    }
  }
}

QCoro::Task<bool> ThreadState::sendReply(QString text) {
  if (sending_ || !isSendableText(text)) co_return false;
  auto self = shared_from_this();
  auto collab = collab_;
  sending_ = true;
  error_.reset();
  changed();
  // The flag and the text are part of the key, so changing either asks for an id under another
  // key. The source is reset only after a successful send.
  const QString key = QStringLiteral("thread|") + rootId_ + u'|' +
                      (alsoInChat_ ? QStringLiteral("true") : QStringLiteral("false")) + u'|' + text;
  const QString clientId = clientIds_->idFor(roomId_, key);
  ChatCollabService::SendOptions options;
  options.alsoInChat = alsoInChat_;
  try {
    QCoro::Task<ChatMessage> sending =
        collab->sendFull(roomId_, text, clientId, mentionScopeOf(text), rootId_, options);
    const ChatMessage sent = co_await std::move(sending);
    clientIds_->reset();
    if (disposed_) co_return true;
    // A reload during the send may already have brought this message, so its copy is removed
    // before the reply is appended.
    replies_.removeIf([&](const ChatMessage& m) { return m.id == sent.id; });
    replies_.append(sent);
    sending_ = false;
    following_ = true;
    // Keeps a load asked before this point from overwriting the follow flag just set.
    followChanges_.next();
    changed();
  } catch (const ChatError& e) {
    sending_ = false;
    error_ = e;
    changed();
  }
  // Also reached after a ChatError, so true means a send was tried; error() tells whether it
  // failed.
  co_return true;
}

QCoro::Task<void> ThreadState::toggleFollow() {
  auto self = shared_from_this();
  auto collab = collab_;
  // Advanced here and again on the answer. If a load asks at 4, the toggle moves to 5, a second
  // load asks at 5 and the answer moves to 6, neither load may set following_.
  followChanges_.next();
  try {
    QCoro::Task<ChatThreadState> setting = collab->setThreadFollow(roomId_, rootId_, !following_);
    const ChatThreadState state = co_await std::move(setting);
    if (disposed_) co_return;
    // Takes the server's answer rather than the negated flag; until then, and after a ChatError,
    // the old value stands.
    following_ = state.following;
    followChanges_.next();
  } catch (const ChatError& e) {
    error_ = e;
  }
  changed();
}

}  // namespace tarn::chat
