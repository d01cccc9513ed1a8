/*
 * Carries the calls of the team inbox in two layers. InboxApi composes the HTTP request and
 * decodes the reply; InboxRepository calls it and decides how a failure looks to the caller.
 * Guarded reads end in a core::ApiFailure, actions the user started in an InboxException, and
 * calls the screen can go on without (typing, media capabilities, route targets) in a default
 * value. Both guards translate only platform::HttpException; other exceptions pass through
 * unchanged. QCoro tasks start when they are called, not when they are awaited, so a request is
 * under way before its task is awaited.
 */
#include "app/inbox/team/inbox_repository.h"

#include "app/core/directory/routing_lists.h"
#include "app/core/directory/users_api.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonDocument>

#include <QCoro/QCoroTask>

#include <algorithm>

namespace tarn::inbox {

namespace {

// Common start of the calls about one conversation. It returns a fresh path that the caller
// extends, and the order of the calls is the order of the segments: seg("messages"),
// id(messageId), seg("media") gives inbox/conversations/{id}/messages/{messageId}/media.
core::ApiPath conversationPath(const QString& id) {
  core::ApiPath p(QStringLiteral("inbox/conversations"));
  p.id(id);
  return p;
}

std::optional<QString> some(const QString& v) { return v; }

// Wraps an action the user started and turns its HTTP status into an InboxProblem. An
// HttpException without a response has no status and ends as generic. The retry flag picks what a
// 409 means.
template <typename T>
QCoro::Task<T> actionGuard(QCoro::Task<T> task, bool retry) {
  try {
    // The await has to stay inside the try: returning the task itself would let the exception
    // surface at the caller's await, past this handler.
    co_return co_await std::move(task);
  } catch (const platform::HttpException& e) {
    throw InboxException(
        problemOfStatus(e.response ? std::optional<int>(e.response->statusCode) : std::nullopt, retry));
  }
}

template <typename T>
QCoro::Task<T> readGuard(QCoro::Task<T> task) {
  try {
    co_return co_await std::move(task);
  } catch (const platform::HttpException& e) {
    // A 403 sets forbidden; a 500 or a missing response leaves it false, so this flag does not
    // tell those two apart.
    core::ApiFailure f;
    f.forbidden = e.response && e.response->statusCode == 403;
    throw f;
  }
}

}  // namespace

// Maps by the status alone, without the error body. A 400 reads as a file problem whichever action
// was sent, and a 409 as notRetryable when the caller passes retry, else as conflict. Statuses not
// listed, such as 404 or 500, are generic. noLine does not come from here; deliveryCall sets it.
InboxProblem problemOfStatus(std::optional<int> status, bool retry) {
  if (!status) return InboxProblem::generic;
  switch (*status) {
    case 400:
      return InboxProblem::file;
    case 403:
      return InboxProblem::forbidden;
    case 409:
      return retry ? InboxProblem::notRetryable : InboxProblem::conflict;
    case 429:
      return InboxProblem::busy;
    default:
      return InboxProblem::generic;
  }
}

// Compares lower-cased text, not numbers: "1000 Desk" sorts before "200 Door".
bool compareRouteTargets(const RouteTarget& a, const RouteTarget& b) { return a.label.toLower() < b.label.toLower(); }

QList<RouteTarget> sortRouteTargets(QList<RouteTarget> targets) {
  // Stable, so targets whose labels differ only in case, such as Sales and sales, keep the order
  // the server sent them in.
  std::stable_sort(targets.begin(), targets.end(), compareRouteTargets);
  return targets;
}

// The kinds are matched exactly, and an unknown one gives an empty list rather than an error. A
// new route kind therefore needs a line here as well as a list in RouteTargets.
QList<RouteTarget> RouteTargets::ofKind(const QString& kind) const {
  if (kind == u"user") return users;
  if (kind == u"queue") return queues;
  if (kind == u"ring_group") return ringGroups;
  if (kind == u"extension") return extensions;
  return {};
}

// ---- InboxApi ----

QCoro::Task<InboxConversationPage> InboxApi::listConversations(QString status, std::optional<QString> beforeAt,
                                                               std::optional<QString> beforeId, int limit) const {
  // Only the status, the cursor and the limit can carry a value here; the other filters are passed
  // as unset. before_at and before_id belong together, and the repository leaves both unset for
  // the first page.
  const core::OptionalPairs query{{QStringLiteral("status"), status},
                                  {QStringLiteral("channel_id"), std::nullopt},
                                  {QStringLiteral("assignee"), std::nullopt},
                                  {QStringLiteral("route_kind"), std::nullopt},
                                  {QStringLiteral("route_target_id"), std::nullopt},
                                  {QStringLiteral("before_at"), beforeAt},
                                  {QStringLiteral("before_id"), beforeId},
                                  {QStringLiteral("limit"), QString::number(limit)}};
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("inbox/conversations")), query));
  const platform::Response reply = co_await std::move(sending);
  co_return InboxConversationPage::fromJson(objectOf(reply));
}

QCoro::Task<InboxConversation> InboxApi::getConversation(QString id) const {
  const core::ApiPath path = conversationPath(id);
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), path));
  const platform::Response reply = co_await std::move(sending);
  co_return InboxConversation::fromJson(objectOf(reply));
}

QCoro::Task<InboxMessagePage> InboxApi::listMessages(QString id, core::OptionalPairs cursor, int limit) const {
  core::ApiPath path = conversationPath(id);
  path.seg(QStringLiteral("messages"));
  // cursor is this coroutine's own copy, so adding the limit does not change the caller's pairs.
  cursor.append({QStringLiteral("limit"), QString::number(limit)});
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), path, cursor));
  const platform::Response reply = co_await std::move(sending);
  co_return InboxMessagePage::fromJson(objectOf(reply));
}

// Shared by read, take, archive, assign and transfer. Each reply is decoded as a whole
// conversation, so the caller gets a full record back and not just a confirmation. Without a body
// the POST carries an empty RequestBody.
QCoro::Task<InboxConversation> InboxApi::conversationAction(QString id, QString action,
                                                            std::optional<QJsonObject> body) const {
  core::ApiPath path = conversationPath(id);
  path.seg(action);
  QCoro::Task<platform::Response> sending = send(
      compose(QStringLiteral("POST"), path, {}, body ? platform::RequestBody::json(*body) : platform::RequestBody()));
  const platform::Response reply = co_await std::move(sending);
  co_return InboxConversation::fromJson(objectOf(reply));
}

QCoro::Task<InboxMessage> InboxApi::sendMessage(QString id, InboxSendRequest request) const {
  core::ApiPath path = conversationPath(id);
  path.seg(QStringLiteral("messages"));
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), path, {}, platform::RequestBody::json(request.toJson())));
  const platform::Response reply = co_await std::move(sending);
  co_return InboxMessage::fromJson(objectOf(reply));
}

QCoro::Task<InboxMessage> InboxApi::uploadMedia(QString id, core::OptionalPairs query, QByteArray bytes,
                                                platform::ProgressCallback progress) const {
  core::ApiPath path = conversationPath(id);
  path.seg(QStringLiteral("media"));
  // The file travels as the raw request body, with its name and caption in the query; no multipart
  // form is built. The progress callback is set on the composed request, so this must happen
  // before send takes the request over.
  platform::RequestOptions request =
      compose(QStringLiteral("POST"), path, query, platform::RequestBody::bytes(bytes),
              {{QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")}});
  request.onSendProgress = std::move(progress);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return InboxMessage::fromJson(objectOf(reply));
}

QCoro::Task<QByteArray> InboxApi::downloadMedia(QString id, QString messageId) const {
  core::ApiPath path = conversationPath(id);
  path.seg(QStringLiteral("messages")).id(messageId).seg(QStringLiteral("media"));
  platform::RequestOptions request = compose(QStringLiteral("GET"), path);
  // Asks for the body as raw bytes, which is why the result is taken from reply.bytes and not
  // decoded through objectOf.
  request.responseType = platform::ResponseType::bytes;
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return reply.bytes;
}

QCoro::Task<InboxMessage> InboxApi::messageAction(QString id, QString messageId, QString action) const {
  core::ApiPath path = conversationPath(id);
  path.seg(QStringLiteral("messages")).id(messageId).seg(action);
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("POST"), path));
  const platform::Response reply = co_await std::move(sending);
  co_return InboxMessage::fromJson(objectOf(reply));
}

// Both verbs are answered with the same record, so a POST also tells whether the visitor is
// typing.
QCoro::Task<InboxTyping> InboxApi::typing(QString id, bool post) const {
  core::ApiPath path = conversationPath(id);
  path.seg(QStringLiteral("typing"));
  QCoro::Task<platform::Response> sending = send(compose(post ? QStringLiteral("POST") : QStringLiteral("GET"), path));
  const platform::Response reply = co_await std::move(sending);
  co_return InboxTyping::fromJson(objectOf(reply));
}

QCoro::Task<std::optional<InboxMediaCapabilities>> InboxApi::mediaCapabilities(QString id) const {
  core::ApiPath path = conversationPath(id);
  path.seg(QStringLiteral("media-capabilities"));
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), path));
  const platform::Response reply = co_await std::move(sending);
  // Must come before fromJson, which rejects an object that lacks a required key. A reply that is
  // no object, or is {}, counts as no capabilities and not as a decoding failure.
  if (!reply.data.isObject() || reply.data.toObject().isEmpty()) co_return std::nullopt;
  co_return InboxMediaCapabilities::fromJson(reply.data.toObject());
}

QCoro::Task<QuickReplyList> InboxApi::quickReplies(std::optional<QString> channelKind) const {
  const core::OptionalPairs query{{QStringLiteral("channel_kind"), channelKind},
                                  {QStringLiteral("kind"), std::nullopt}};
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("inbox/templates")), query));
  const platform::Response reply = co_await std::move(sending);
  co_return QuickReplyList::fromJson(objectOf(reply));
}

QCoro::Task<MessageTemplateList> InboxApi::messageTemplates(QString channelId, bool refresh) const {
  core::ApiPath path(QStringLiteral("inbox/channels"));
  path.id(channelId).seg(QStringLiteral("message-templates"));
  // Without refresh the key stays unset; "false" is not sent.
  const core::OptionalPairs query{
      {QStringLiteral("refresh"), refresh ? std::optional<QString>(QStringLiteral("true")) : std::nullopt}};
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), path, query));
  const platform::Response reply = co_await std::move(sending);
  co_return MessageTemplateList::fromJson(objectOf(reply));
}

QCoro::Task<QJsonObject> InboxApi::deliveryCall(QString id) const {
  core::ApiPath path = conversationPath(id);
  path.seg(QStringLiteral("delivery-call"));
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("POST"), path));
  const platform::Response reply = co_await std::move(sending);
  co_return reply.data.toObject();  // an empty reply counts as {}
}

// ---- InboxRepository ----

InboxRepository::InboxRepository(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

// Both halves of the cursor come from the same conversation, or both stay unset. Only the items
// are returned; the page's reconnectChannels are not passed on.
QCoro::Task<QList<InboxConversation>> InboxRepository::listConversations(
    QString status, std::optional<InboxConversation> before) const {
  std::optional<QString> at, id;
  if (before) at = cursorTime(before->lastMessageAt), id = before->id;
  InboxConversationPage page =
      co_await readGuard(group().listConversations(status, std::move(at), std::move(id), kConversationPage));
  co_return page.items;
}

QCoro::Task<InboxConversation> InboxRepository::getConversation(QString id) const {
  auto guarded = readGuard(group().getConversation(std::move(id)));
  co_return co_await std::move(guarded);
}

QCoro::Task<QList<InboxMessage>> InboxRepository::listMessagesBefore(QString id,
                                                                     std::optional<InboxMessage> before) const {
  // Without a message to start from, both keys still get a value, the two sentinels, so the first
  // page is asked for with the same query shape as later ones.
  const core::OptionalPairs cursor{
      {QStringLiteral("before_at"), before ? cursorTime(before->createdAt) : kBeforeAtSentinel},
      {QStringLiteral("before_id"), before ? before->id : kBeforeIdSentinel}};
  auto guarded = readGuard(group().listMessages(std::move(id), cursor, kMessagePage));
  InboxMessagePage page = co_await std::move(guarded);
  co_return page.items;
}

// Reads forward page by page until a page comes back short. Two full pages and a short one take
// three calls; when the last page is exactly full, one more call finds an empty page and ends the
// loop. A failure on a later page drops the messages read so far, since the exception leaves
// before the result is returned.
QCoro::Task<QList<InboxMessage>> InboxRepository::listMessagesAfter(QString id,
                                                                    std::optional<InboxMessage> after) const {
  QList<InboxMessage> result;
  std::optional<InboxMessage> cursor = std::move(after);
  // The cap is tested before each call and not after the append, so the result can exceed
  // kAfterCap by up to one page less one message.
  while (result.size() < kAfterCap) {
    core::OptionalPairs query;
    if (cursor)
      query = {{QStringLiteral("after_at"), cursorTime(cursor->createdAt)}, {QStringLiteral("after_id"), cursor->id}};
    // id is copied here, not moved as in the single calls, because the next round needs it again.
    auto guarded = readGuard(group().listMessages(id, query, kMessagePage));
    InboxMessagePage page = co_await std::move(guarded);
    const bool full = page.items.size() >= kMessagePage;
    // The next call goes on from the last item, which relies on each page being ordered from old
    // to new. An empty page leaves the cursor alone, as last() must not be called on an empty
    // list.
    if (!page.items.isEmpty()) cursor = page.items.last();
    result.append(page.items);
    if (!full) break;
  }
  co_return result;
}

QCoro::Task<InboxConversation> InboxRepository::markRead(QString id) const {
  auto guarded = actionGuard(group().conversationAction(std::move(id), QStringLiteral("read")), false);
  co_return co_await std::move(guarded);
}

QCoro::Task<InboxMessage> InboxRepository::sendText(QString id, QString text) const {
  InboxSendRequest r;
  r.body = std::move(text);
  auto guarded = actionGuard(group().sendMessage(std::move(id), std::move(r)), false);
  co_return co_await std::move(guarded);
}

// Sends the text only when it is not already in the conversation. It first reads what came after
// the given message; outbound texts equal to this one are returned as they are, without a new
// POST. If that reading fails, its ApiFailure leaves from here and nothing is sent, so a caller
// has to expect an ApiFailure as well as an InboxException.
QCoro::Task<QList<InboxMessage>> InboxRepository::sendTextAgain(QString id, QString text,
                                                                std::optional<InboxMessage> after) const {
  QCoro::Task<QList<InboxMessage>> reading = listMessagesAfter(id, std::move(after));
  const QList<InboxMessage> newer = co_await std::move(reading);
  QList<InboxMessage> stored;
  // A message with an attachment is passed over even when its body equals the text, because a
  // plain text send has no attachment.
  for (const InboxMessage& m : newer)
    if (m.outbound() && !m.attachment && m.body == text) stored.append(m);
  if (!stored.isEmpty()) co_return stored;
  // id and text can be moved only now: the reading above took a copy of id, and the comparison
  // still needed text.
  QCoro::Task<InboxMessage> sending = sendText(std::move(id), std::move(text));
  stored.append(co_await std::move(sending));
  co_return stored;
}

QCoro::Task<InboxMessage> InboxRepository::sendTemplate(QString id, TemplateSendRequest request) const {
  InboxSendRequest r;
  r.templ = std::move(request);
  auto guarded = actionGuard(group().sendMessage(std::move(id), std::move(r)), false);
  co_return co_await std::move(guarded);
}

QCoro::Task<InboxMessage> InboxRepository::uploadMedia(QString id, QString fileName, QByteArray bytes,
                                                       std::optional<QString> caption, bool asLink,
                                                       platform::ProgressCallback progress) const {
  // An empty caption is treated like none at all, and fallback has a value only when the file goes
  // out as a link.
  const core::OptionalPairs query{
      {QStringLiteral("file_name"), fileName},
      {QStringLiteral("caption"), caption && !caption->isEmpty() ? caption : std::nullopt},
      {QStringLiteral("fallback"), asLink ? std::optional<QString>(QStringLiteral("link")) : std::nullopt}};
  QCoro::Task<InboxMessage> upload = group().uploadMedia(std::move(id), query, std::move(bytes), std::move(progress));
  QCoro::Task<InboxMessage> guarded = actionGuard(std::move(upload), false);
  co_return co_await std::move(guarded);
}

QCoro::Task<QByteArray> InboxRepository::downloadMedia(QString id, QString messageId) const {
  auto guarded = readGuard(group().downloadMedia(std::move(id), std::move(messageId)));
  co_return co_await std::move(guarded);
}

QCoro::Task<InboxMessage> InboxRepository::retryMessage(QString id, QString messageId) const {
  auto guarded = actionGuard(group().messageAction(std::move(id), std::move(messageId), QStringLiteral("retry")), true);
  co_return co_await std::move(guarded);
}

QCoro::Task<InboxMessage> InboxRepository::markDelivered(QString id, QString messageId) const {
  // Passes retry as true although this is no retry, so a 409 ends as notRetryable here too and not
  // as conflict.
  auto guarded =
      actionGuard(group().messageAction(std::move(id), std::move(messageId), QStringLiteral("delivered")), true);
  co_return co_await std::move(guarded);
}

namespace {

// Whether the visitor types, as the typing call answers it; not typing when it fails.
template <typename F>
QCoro::Task<bool> visitorTypingOr(F call, const char* outcome) {
  // The inner lambda refers to call by reference. That holds because call lives in this
  // coroutine's frame, which stays until reading has been awaited.
  QCoro::Task<bool> reading = platform::valueOr(
      [&]() -> QCoro::Task<bool> {
        auto waiting = call();
        const InboxTyping t = co_await std::move(waiting);
        co_return t.visitorTyping;
      },
      false, "inbox.team", outcome);
  co_return co_await std::move(reading);
}

}  // namespace

// The result is whether the visitor types, not whether the mark was sent; a failed POST gives
// false as well. The lambda holds its own copy of id, because this function is no coroutine and
// its parameter is gone once it returns.
QCoro::Task<bool> InboxRepository::postTyping(QString id) const {
  return visitorTypingOr([this, id] { return group().typing(id, true); }, "the typing mark was not sent");
}

QCoro::Task<bool> InboxRepository::visitorTyping(QString id) const {
  return visitorTypingOr([this, id] { return group().typing(id, false); }, "the visitor's typing reads as not typing");
}

// An unset result has two causes the caller cannot tell apart: the server answered with an empty
// reply, or the call failed.
QCoro::Task<std::optional<InboxMediaCapabilities>> InboxRepository::mediaCapabilities(QString id) const {
  QCoro::Task<std::optional<InboxMediaCapabilities>> reading =
      platform::valueOr([&] { return group().mediaCapabilities(std::move(id)); },
                        std::optional<InboxMediaCapabilities>(), "inbox.team", "no media capabilities");
  co_return co_await std::move(reading);
}

QCoro::Task<QList<QuickReply>> InboxRepository::quickReplies(QString channelKind) const {
  // some() makes even an empty channelKind a set value, so a call from here does not leave
  // channel_kind unset.
  auto guarded = readGuard(group().quickReplies(some(channelKind)));
  QuickReplyList list = co_await std::move(guarded);
  co_return list.items;
}

QCoro::Task<QList<MessageTemplate>> InboxRepository::messageTemplates(QString channelId, bool refresh) const {
  auto guarded = readGuard(group().messageTemplates(std::move(channelId), refresh));
  MessageTemplateList list = co_await std::move(guarded);
  co_return list.items;
}

QCoro::Task<InboxConversation> InboxRepository::take(QString id) const {
  auto guarded = actionGuard(group().conversationAction(std::move(id), QStringLiteral("take")), false);
  co_return co_await std::move(guarded);
}

QCoro::Task<InboxConversation> InboxRepository::archive(QString id) const {
  auto guarded = actionGuard(group().conversationAction(std::move(id), QStringLiteral("archive")), false);
  co_return co_await std::move(guarded);
}

QCoro::Task<InboxConversation> InboxRepository::assign(QString id, QString userId) const {
  auto guarded =
      actionGuard(group().conversationAction(std::move(id), QStringLiteral("assign"), assignRequest(userId)), false);
  co_return co_await std::move(guarded);
}

QCoro::Task<InboxConversation> InboxRepository::transfer(QString id, InboxRoute route) const {
  auto guarded =
      actionGuard(group().conversationAction(std::move(id), QStringLiteral("transfer"), transferRequest(route)), false);
  co_return co_await std::move(guarded);
}

// Has its own handler instead of actionGuard because it needs the error body as well as the
// status. Three problem codes become noLine, whatever status they came with; any other
// HttpException goes through problemOfStatus, where a 409 gives conflict.
QCoro::Task<DeliveryCallResult> InboxRepository::deliveryCall(QString id) const {
  try {
    auto waiting = group().deliveryCall(std::move(id));
    const QJsonObject reply = co_await std::move(waiting);
    co_return DeliveryCallResult::fromJson(reply);
  } catch (const platform::HttpException& e) {
    if (e.response) {
      // The code can be read only from a response, hence the check above. A response without a
      // code, or with another one, falls through to the status mapping below.
      const std::optional<QString> code = core::problemCode(*e.response);
      if (code && (*code == u"VELK-INT-DELIVERY-NO-LINE" || *code == u"VELK-INT-DELIVERY-NOT-AN-ORDER" ||
                   *code == u"VELK-INT-DELIVERY-ORDER-NOT-FOUND"))
        throw InboxException(InboxProblem::noLine);
    }
    throw InboxException(
        problemOfStatus(e.response ? std::optional<int>(e.response->statusCode) : std::nullopt, false));
  }
}

namespace {

// A list of route targets the sheet goes on without: empty when it cannot be read.
template <typename F>
QCoro::Task<QList<RouteTarget>> targetsOr(F read, const char* outcome) {
  QCoro::Task<QList<RouteTarget>> reading =
      platform::valueOr(std::move(read), QList<RouteTarget>(), "inbox.team", outcome);
  co_return co_await std::move(reading);
}

QCoro::Task<QList<RouteTarget>> userTargets(std::shared_ptr<core::ApiClient> api) {
  return targetsOr(
      [api]() -> QCoro::Task<QList<RouteTarget>> {
        // A single call fills the list; no next page is asked for, here or in the three readers
        // below.
        auto waiting = api->group<contacts::UsersApi>().directoryPeople(std::nullopt, std::nullopt, std::nullopt, 200,
                                                                        std::nullopt, {});
        const contacts::DirectoryPage page = co_await std::move(waiting);
        // trimmed() removes the gap left by an empty name: an empty first name and the last name
        // "Desk" give "Desk", not " Desk".
        QList<RouteTarget> out;
        for (const contacts::DirectoryPerson& p : page.items)
          out.append({p.userId, (p.firstName + u' ' + p.lastName).trimmed()});
        co_return out;
      },
      "no people to route to");
}

// The enabled ones of a page of queues or ring groups, each as "name (number)".
template <typename Record>
QList<RouteTarget> numberedTargets(const core::CursorPage<Record>& page) {
  QList<RouteTarget> out;
  // Disabled records are left out, so they are not offered as a target. A queue named Sales with
  // the number 600 becomes "Sales (600)".
  for (const Record& r : page.items)
    if (r.enabled) out.append({r.id, r.name + QStringLiteral(" (") + r.number + u')'});
  return out;
}

QCoro::Task<QList<RouteTarget>> queueTargets(std::shared_ptr<core::ApiClient> api) {
  return targetsOr(
      [api]() -> QCoro::Task<QList<RouteTarget>> {
        auto waiting = core::queuesApi(*api).listQueues(200, std::nullopt);
        co_return numberedTargets(co_await std::move(waiting));
      },
      "no queues to route to");
}

QCoro::Task<QList<RouteTarget>> ringGroupTargets(std::shared_ptr<core::ApiClient> api) {
  return targetsOr(
      [api]() -> QCoro::Task<QList<RouteTarget>> {
        auto waiting = core::ringGroupsApi(*api).list(200, std::nullopt);
        co_return numberedTargets(co_await std::move(waiting));
      },
      "no ring groups to route to");
}

QCoro::Task<QList<RouteTarget>> extensionTargets(std::shared_ptr<core::ApiClient> api) {
  return targetsOr(
      [api]() -> QCoro::Task<QList<RouteTarget>> {
        auto waiting = core::extensionsApi(*api).list(200, std::nullopt);
        const core::CursorPage<core::ExtensionRecord> page = co_await std::move(waiting);
        QList<RouteTarget> out;
        for (const core::ExtensionRecord& e : page.items) {
          if (!e.enabled) continue;
          // An unset and an empty display name are treated alike: the number 101 gives "101", and
          // with the name Desk "101 Desk". The number leads, so the later sort orders extensions
          // by it, as text.
          const QString name = e.displayName.value_or(QString());
          out.append({e.id, name.isEmpty() ? e.number : e.number + u' ' + name});
        }
        co_return out;
      },
      "no extensions to route to");
}

}  // namespace

QCoro::Task<RouteTargets> InboxRepository::loadRouteTargets() const {
  // The four reads start together; each turns its own failure into an empty list.
  QCoro::Task<QList<RouteTarget>> users = userTargets(api_);
  QCoro::Task<QList<RouteTarget>> queues = queueTargets(api_);
  QCoro::Task<QList<RouteTarget>> groups = ringGroupTargets(api_);
  QCoro::Task<QList<RouteTarget>> extensions = extensionTargets(api_);
  // The awaits come after all four calls, so the whole wait is about that of the slowest read.
  // Awaiting each read right after its call would run them one after another.
  RouteTargets t;
  t.users = co_await std::move(users);
  t.queues = co_await std::move(queues);
  t.ringGroups = co_await std::move(groups);
  t.extensions = co_await std::move(extensions);
  // Each kind is sorted within its own list; the kinds are not mixed.
  t.users = sortRouteTargets(t.users);
  t.queues = sortRouteTargets(t.queues);
  t.ringGroups = sortRouteTargets(t.ringGroups);
  t.extensions = sortRouteTargets(t.extensions);
  co_return t;
}

}  // namespace tarn::inbox
