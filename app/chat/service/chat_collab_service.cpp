/*
 * Puts the chat REST groups behind calls that take plain values and give back records, normalizing
 * input on the way. A method cleans its arguments, copies them into a lambda and awaits that
 * lambda under a guard. Requests that change something use guardChatCallCodeOnly, while reads use
 * mapHttpFailures with e2eReadFailure; taskProviders is the exception and handles HTTP failures
 * itself. The personal lists share one paging loop, collectRecordPages. The providers at the end
 * build the service from the account's client and offer the task providers as a list that can be
 * watched.
 */
#include "app/chat/public/chat_collab_service.h"

#include "app/chat/public/chat_guards.h"
#include "app/chat/service/chat_api.h"
#include "app/chat/service/chat_collab_api.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonArray>

namespace tarn::chat {

// Callers store the address of this group in their lambdas instead of the service itself, so the
// group has to stay alive until the request has ended.
ChatApi& ChatCollabService::api() { return api_->group<ChatApi>(); }

// Reads one page for one emoji; the caller passes the cursor of the page before to go on, and none
// to start. The page size is fixed by kReactorsPageSize.
QCoro::Task<ReactorsPage> ChatCollabService::reactorsPage(QString roomId, QString messageId, QString emoji,
                                                          std::optional<QString> cursor) {
  ChatApi* a = &api();
  QCoro::Task<ReactorsPage> guarded = core::detail::mapHttpFailures<ReactorsPage>(
      [a, roomId, messageId, emoji, cursor] {
        return a->reactors(roomId, messageId, emoji, cursor, kReactorsPageSize);
      },
      &e2eReadFailure);
  co_return co_await std::move(guarded);
}

// Gives back the state from the server's reply, not the flag asked for, so a caller should show
// the result and not assume its own request.
QCoro::Task<bool> ChatCollabService::setStar(QString roomId, QString messageId, bool starred) {
  ChatApi* a = &api();
  QCoro::Task<StarState> guarded = guardChatCallCodeOnly<StarState>([a, roomId, messageId, starred] {
    return starred ? a->putStar(roomId, messageId) : a->deleteStar(roomId, messageId);
  });
  const StarState state = co_await std::move(guarded);
  co_return state.starred;
}

namespace {

// Keeps blank input from being sent as a value: "  Fix door " becomes "Fix door", while "   " and
// a missing text both become none.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString t = text->trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Times from callers may be in any zone; this one step brings them to UTC before they are written.
// 14:00 at UTC+2 becomes 12:00 UTC.
ChatTime utc(const QDateTime& t) { return ChatTime::fromDateTime(t.toUTC()); }

}  // namespace

QCoro::Task<ChatMessage> ChatCollabService::createPoll(QString roomId, PollCreateRequest request) {
  ChatCollabApi* a = &api_->group<ChatCollabApi>();
  // The request is a by-value copy, so the caller's poll keeps its own closing time. This must
  // come before the lambda below, which copies the request as it stands then.
  if (request.closesAt) request.closesAt = utc(request.closesAt->dateTime());
  QCoro::Task<ChatMessage> guarded =
      guardChatCallCodeOnly<ChatMessage>([a, roomId, request] { return a->createPoll(roomId, request); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatPoll> ChatCollabService::votePoll(QString roomId, QString pollId, QList<qint64> options) {
  ChatCollabApi* a = &api_->group<ChatCollabApi>();
  QCoro::Task<ChatPoll> guarded =
      guardChatCallCodeOnly<ChatPoll>([a, roomId, pollId, options] { return a->votePoll(roomId, pollId, options); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatPoll> ChatCollabService::closePoll(QString roomId, QString pollId) {
  ChatCollabApi* a = &api_->group<ChatCollabApi>();
  QCoro::Task<ChatPoll> guarded =
      guardChatCallCodeOnly<ChatPoll>([a, roomId, pollId] { return a->closePoll(roomId, pollId); });
  co_return co_await std::move(guarded);
}

// The contact number and the title are trimmed, and blank ones dropped, but the provider goes out
// exactly as given. The braces fill TaskCreateRequest by position, so their order must follow its
// fields.
QCoro::Task<ChatTask> ChatCollabService::createTask(QString roomId, QString messageId,
                                                    std::optional<QString> contactNumber, QString provider,
                                                    std::optional<QString> title) {
  ChatCollabApi* a = &api_->group<ChatCollabApi>();
  const TaskCreateRequest request{trimmedOrNone(contactNumber), provider, trimmedOrNone(title)};
  QCoro::Task<ChatTask> guarded = guardChatCallCodeOnly<ChatTask>(
      [a, roomId, messageId, request] { return a->createTask(roomId, messageId, request); });
  co_return co_await std::move(guarded);
}

// Copies over whichever of the two times is set and does not choose between them. The tests ask
// whether a value is present, so inMinutes of 0 is still sent as 0.
QCoro::Task<Reminder> ChatCollabService::remindMessage(QString roomId, QString messageId, std::optional<QDateTime> at,
                                                       std::optional<int> inMinutes) {
  ChatCollabApi* a = &api_->group<ChatCollabApi>();
  ReminderRequest request;
  if (at) request.at = utc(*at);
  if (inMinutes) request.inMinutes = *inMinutes;
  QCoro::Task<Reminder> guarded = guardChatCallCodeOnly<Reminder>(
      [a, roomId, messageId, request] { return a->remindMessage(roomId, messageId, request); });
  co_return co_await std::move(guarded);
}

namespace {

// A REST group for a single GET, kept local because just taskProviders needs it. It returns the
// raw object and leaves the checking of its keys to that method.
class TaskProvidersGroup : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QJsonObject> get() const {
    platform::RequestOptions request =
        compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/task-providers")));
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return objectOf(reply);
  }
};

}  // namespace

// Separates two kinds of failure: an HttpException means no providers and gives an empty list,
// while a reply of the wrong shape throws DecodeError.
QCoro::Task<QList<QString>> ChatCollabService::taskProviders() {
  // Declared outside the try so that the checks on the reply run after it; the catch then covers
  // the request alone.
  QJsonObject reply;
  try {
    QCoro::Task<QJsonObject> getting = api_->group<TaskProvidersGroup>().get();
    const QJsonObject got = co_await std::move(getting);
    reply = got;
  } catch (const platform::HttpException&) {
    co_return {};
  }
  const QJsonValue providers = reply.value(QLatin1String("providers"));
  if (!providers.isArray()) throw core::DecodeError("TaskProviders: \"providers\" is missing");
  QList<QString> out;
  for (const QJsonValue& v : providers.toArray()) {
    // One element of another kind fails the whole list: none is skipped.
    if (!v.isString()) throw core::DecodeError("TaskProviders: a provider is not a text");
    out.append(v.toString());
  }
  co_return out;
}

// The query turns into a set optional on its way to ChatApi, so an empty text is passed on as an
// empty query and not as none.
QCoro::Task<MentionCandidates> ChatCollabService::mentionCandidates(QString roomId, QString query, int limit) {
  ChatApi* a = &api();
  QCoro::Task<MentionCandidates> guarded = core::detail::mapHttpFailures<MentionCandidates>(
      [a, roomId, query, limit] { return a->mentionCandidates(roomId, query, limit); }, &e2eReadFailure);
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatCall> ChatCollabService::getChatCall(QString callId) {
  ChatApi* a = &api();
  QCoro::Task<ChatCall> guarded =
      core::detail::mapHttpFailures<ChatCall>([a, callId] { return a->getChatCall(callId); }, &e2eReadFailure);
  co_return co_await std::move(guarded);
}

// Starting a call creates something on the server, so it takes the guard of the changing requests,
// unlike getChatCall, which only reads.
QCoro::Task<ChatCall> ChatCollabService::startRoomCall(QString roomId, bool video) {
  ChatApi* a = &api();
  QCoro::Task<ChatCall> guarded =
      guardChatCallCodeOnly<ChatCall>([a, roomId, video] { return a->startRoomCall(roomId, video); });
  co_return co_await std::move(guarded);
}

QCoro::Task<QList<ForwardResult>> ChatCollabService::forwardMessages(QString roomId, QList<QString> messageIds,
                                                                     QList<QString> toRoomIds,
                                                                     QList<QString> toUserIds) {
  ChatApi* a = &api();
  // Filled by position: source messages, source room, target rooms, target users. The two target
  // lists have the same type, so swapping them would still compile and send room ids as user ids.
  const ForwardRequest request{messageIds, roomId, toRoomIds, toUserIds};
  QCoro::Task<ForwardReply> guarded =
      guardChatCallCodeOnly<ForwardReply>([a, request] { return a->forwardMessages(request); });
  const ForwardReply reply = co_await std::move(guarded);
  co_return reply.items;
}

// Builds the JSON by hand and writes all five keys each time: no mentions gives an empty array,
// and no parent gives null. Without a parent the message is not a thread reply.
QCoro::Task<ScheduledMessage> ChatCollabService::scheduleMessage(QString roomId, QString body,
                                                                 QList<QString> mentionIds,
                                                                 std::optional<QString> parentId, QDateTime sendAt) {
  ChatCollabApi* a = &api_->group<ChatCollabApi>();
  QJsonArray mentions;
  for (const QString& id : mentionIds) mentions.append(id);
  const QJsonObject request{
      {QStringLiteral("body"), body},
      {QStringLiteral("mention_ids"), mentions},
      {QStringLiteral("parent_id"), parentId ? QJsonValue(*parentId) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("room_id"), roomId},
      {QStringLiteral("send_at"), utc(sendAt).text()}};
  QCoro::Task<ScheduledMessage> guarded =
      guardChatCallCodeOnly<ScheduledMessage>([a, request] { return a->scheduleMessage(request); });
  co_return co_await std::move(guarded);
}

namespace {

// Together these bound a list at 20 pages of 50, or 1000 entries; with 120 entries the loop makes
// three requests, of 50, 50 and 20. The cap also ends the loop if the server never stops sending
// cursors.
inline constexpr int kListPages = 20;
inline constexpr int kListPageSize = 50;

// Every page of one list, read strictly into T; it stops only when a page has no next cursor.
template <typename T>
QCoro::Task<QList<T>> collectRecordPages(ChatCollabApi* a, QString list) {
  QList<T> out;
  std::optional<QString> cursor;
  for (int page = 0; page < kListPages; ++page) {
    // The guard wraps each page on its own, and the lambda copies the cursor as it is now. If a
    // page fails, the exception leaves the loop and the pages already gathered are lost with it:
    // callers get a whole result or none.
    QCoro::Task<ChatCollabApi::RawPage> guarded = core::detail::mapHttpFailures<ChatCollabApi::RawPage>(
        [a, list, cursor] { return a->listPage(list, cursor, kListPageSize); }, &e2eReadFailure);
    const ChatCollabApi::RawPage got = co_await std::move(guarded);
    for (const QJsonValue& v : got.items) {
      // toObject would turn a number or a text into an empty object, and T would then be decoded
      // from nothing; the check makes such an entry fail the whole list.
      if (!v.isObject()) throw core::DecodeError("a list entry is not an object");
      out.append(T::fromJson(v.toObject()));
    }
    // No cursor marks the last page. The test is on presence alone, so an empty page that still
    // has a cursor does not end the reading.
    if (!got.nextCursor) break;
    cursor = got.nextCursor;
  }
  co_return out;
}

}  // namespace

// The five list methods differ in two things that must agree: the path segment and the record type
// its entries are decoded into. A new list needs both, and the segment must be one the server
// knows.
QCoro::Task<QList<MessageRefItem>> ChatCollabService::listStarred() {
  QCoro::Task<QList<MessageRefItem>> collecting =
      collectRecordPages<MessageRefItem>(&api_->group<ChatCollabApi>(), QStringLiteral("starred"));
  co_return co_await std::move(collecting);
}

QCoro::Task<QList<MessageRefItem>> ChatCollabService::listMentions() {
  QCoro::Task<QList<MessageRefItem>> collecting =
      collectRecordPages<MessageRefItem>(&api_->group<ChatCollabApi>(), QStringLiteral("mentions"));
  co_return co_await std::move(collecting);
}

QCoro::Task<QList<ThreadListItem>> ChatCollabService::listThreads() {
  QCoro::Task<QList<ThreadListItem>> collecting =
      collectRecordPages<ThreadListItem>(&api_->group<ChatCollabApi>(), QStringLiteral("threads"));
  co_return co_await std::move(collecting);
}

QCoro::Task<QList<Reminder>> ChatCollabService::listReminders() {
  QCoro::Task<QList<Reminder>> collecting =
      collectRecordPages<Reminder>(&api_->group<ChatCollabApi>(), QStringLiteral("reminders"));
  co_return co_await std::move(collecting);
}

QCoro::Task<QList<ScheduledMessage>> ChatCollabService::listScheduled() {
  QCoro::Task<QList<ScheduledMessage>> collecting =
      collectRecordPages<ScheduledMessage>(&api_->group<ChatCollabApi>(), QStringLiteral("scheduled"));
  co_return co_await std::move(collecting);
}

// The version must be the one the caller last read, since it becomes the If-Match tag. The result
// carries the server's new state, which the next edit or deletion should start from.
QCoro::Task<ScheduledMessage> ChatCollabService::updateScheduled(QString id, std::optional<QString> body,
                                                                 QDateTime sendAt, qint64 version) {
  ChatCollabApi* a = &api_->group<ChatCollabApi>();
  const ChatTime at = utc(sendAt);
  QCoro::Task<ScheduledMessage> guarded = guardChatCallCodeOnly<ScheduledMessage>(
      [a, id, body, at, version] { return a->updateScheduled(id, body, at, version); });
  co_return co_await std::move(guarded);
}

// Needs the version as updateScheduled does, and gives nothing back: the task ending without an
// exception is the sign that it worked.
QCoro::Task<void> ChatCollabService::deleteScheduled(QString id, qint64 version) {
  ChatCollabApi* a = &api_->group<ChatCollabApi>();
  QCoro::Task<void> guarded = guardChatCallCodeOnly<void>([a, id, version] { return a->deleteScheduled(id, version); });
  co_await std::move(guarded);
}

QCoro::Task<void> ChatCollabService::deleteReminder(QString id) {
  ChatCollabApi* a = &api_->group<ChatCollabApi>();
  QCoro::Task<void> guarded = guardChatCallCodeOnly<void>([a, id] { return a->deleteReminder(id); });
  co_await std::move(guarded);
}

// Unwraps the reply to its items, in the order they were received, without sorting or filtering.
QCoro::Task<QList<ChatMessage>> ChatCollabService::fetchThread(QString roomId, QString rootId) {
  ChatApi* a = &api();
  QCoro::Task<ThreadReplies> guarded = core::detail::mapHttpFailures<ThreadReplies>(
      [a, roomId, rootId] { return a->getThread(roomId, rootId); }, &e2eReadFailure);
  const ThreadReplies replies = co_await std::move(guarded);
  co_return replies.items;
}

QCoro::Task<ChatThreadState> ChatCollabService::markThreadRead(QString roomId, QString rootId) {
  ChatApi* a = &api();
  QCoro::Task<ChatThreadState> guarded =
      guardChatCallCodeOnly<ChatThreadState>([a, roomId, rootId] { return a->markThreadRead(roomId, rootId); });
  co_return co_await std::move(guarded);
}

// One method for both directions: the flag is handed down, and ChatApi picks PUT to follow or
// DELETE to stop following.
QCoro::Task<ChatThreadState> ChatCollabService::setThreadFollow(QString roomId, QString rootId, bool follow) {
  ChatApi* a = &api();
  QCoro::Task<ChatThreadState> guarded = guardChatCallCodeOnly<ChatThreadState>(
      [a, roomId, rootId, follow] { return a->setThreadFollow(roomId, rootId, follow); });
  co_return co_await std::move(guarded);
}

// Fills only the fields a text message needs; card, gif and location stay unset and encrypted
// stays false.
QCoro::Task<ChatMessage> ChatCollabService::sendFull(QString roomId, QString body, QString clientId,
                                                     std::optional<QString> mentionScope,
                                                     std::optional<QString> parentId, SendOptions options) {
  ChatApi* a = &api();
  SendMessageRequest request;
  request.body = body;
  request.clientId = clientId;
  request.mentionIds = options.mentionIds;
  request.mentionScope = mentionScope;
  request.parentId = parentId;
  // The copy to the main chat makes sense just for a thread reply, so alsoInChat without a parent
  // is ignored. Both flags are left unset instead of being written as false, so a plain message
  // carries neither.
  if (parentId && options.alsoInChat) request.alsoSendToChat = true;
  if (options.urgent) request.urgent = true;
  QCoro::Task<ChatMessage> guarded =
      guardChatCallCodeOnly<ChatMessage>([a, roomId, request] { return a->sendMessage(roomId, request); });
  co_return co_await std::move(guarded);
}

// The service gets an ApiClient of its own, made from the account client's HTTP client and base
// URL. Watching apiClientProvider ties the service to the current account's client.
const platform::Provider<std::shared_ptr<ChatCollabService>> collabServiceProvider(
    QStringLiteral("collabServiceProvider"), [](platform::Ref& ref) {
      const std::shared_ptr<core::ApiClient> account = ref.watch(core::apiClientProvider);
      return std::make_shared<ChatCollabService>(
          std::make_shared<core::ApiClient>(account->httpClient(), account->baseUrl()));
    });

namespace {
// A free coroutine taking the shared_ptr by value: its frame owns a reference, so the service
// stays alive while the request is pending even if the provider lets go of it. The empty list
// given to valueOr is the fallback answer, so a malformed reply need not reach the watchers as an
// error.
QCoro::Task<QList<QString>> readTaskProviders(std::shared_ptr<ChatCollabService> collab) {
  QCoro::Task<QList<QString>> answer = platform::valueOr([collab] { return collab->taskProviders(); }, QList<QString>(),
                                                         "chat.service", "no task providers");
  co_return co_await std::move(answer);
}
}  // namespace

const platform::FutureProvider<QList<QString>> taskProvidersProvider(QStringLiteral("taskProvidersProvider"),
                                                                     [](platform::Ref& ref) {
                                                                       return readTaskProviders(
                                                                           ref.watch(collabServiceProvider));
                                                                     });

}  // namespace tarn::chat
