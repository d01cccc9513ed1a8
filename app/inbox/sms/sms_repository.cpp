/*
 * Carries SMS calls to the REST interface in two layers and derives from them whether SMS can be
 * offered. SmsApi composes the requests; SmsRepository reaches it through group(), fixes the
 * filter and page size, and translates HTTP failures: reads through runMarkingForbiddenSms, send
 * and upload through writeError. SmsSendKeySource stands apart: its key reaches send() only as an
 * argument. The providers form a chain in which the session decides whether the lines are read,
 * and the loaded lines decide whether SMS is available.
 */
#include "app/inbox/sms/sms_repository.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QCoro/QCoroTask>

namespace tarn::inbox {

namespace {

// `fixed` is joined as it stands and may hold a slash ("media/send-mode"), so it is for literals
// only; ids are added with id().
core::ApiPath smsPath(const QString& fixed) { return core::ApiPath(QStringLiteral("sms/") + fixed); }

core::ApiPath conversationPath(const QString& id) {
  core::ApiPath p = smsPath(QStringLiteral("conversations"));
  p.id(id);
  return p;
}

// Takes the task by value, so it lives in this coroutine's frame until it ends. The co_await has
// to be inside the try, because a failure of the task is rethrown there. Only HttpException is
// translated: a 403 sets `forbidden`, while another status or no response at all leaves it false.
// Other exceptions pass unchanged.
template <typename T>
QCoro::Task<T> runMarkingForbiddenSms(QCoro::Task<T> task) {
  try {
    co_return co_await std::move(task);
  } catch (const platform::HttpException& e) {
    core::ApiFailure f;
    f.forbidden = e.response && e.response->statusCode == 403;
    throw f;
  }
}

// A failed write as SmsError: its status and the `code` of a JSON object body.
SmsError writeError(const platform::HttpException& e) {
  std::optional<int> status;
  std::optional<QString> code;
  // Without a response or a real status both values stay empty, which maps to `generic`. A body
  // that is no JSON object reads as an empty one, so the status alone then decides.
  if (e.response && e.response->statusCode > 0) {
    status = e.response->statusCode;
    const QJsonValue c = e.response->data.toObject().value(QStringLiteral("code"));
    if (c.isString()) code = c.toString();
  }
  return SmsError::fromStatusAndCode(status, code);
}

}  // namespace

// ---- SmsApi ----

QCoro::Task<SmsConversationPage> SmsApi::listConversations(std::optional<QString> cursor, std::optional<QString> sort,
                                                           std::optional<QString> filter, int limit) const {
  // The parameters are taken by value because the coroutine frame then owns them across the
  // co_await; a reference to a caller's temporary could dangle there.
  const core::OptionalPairs query{{QStringLiteral("cursor"), cursor},
                                  {QStringLiteral("sort"), sort},
                                  {QStringLiteral("filter"), filter},
                                  {QStringLiteral("limit"), QString::number(limit)}};
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), smsPath(QStringLiteral("conversations")), query));
  const platform::Response reply = co_await std::move(sending);
  co_return SmsConversationPage::fromJson(objectOf(reply));
}

QCoro::Task<SmsConversation> SmsApi::getConversation(QString id) const {
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), conversationPath(id)));
  const platform::Response reply = co_await std::move(sending);
  co_return SmsConversation::fromJson(objectOf(reply));
}

QCoro::Task<SmsMessagePage> SmsApi::listMessages(QString id, std::optional<QString> cursor, int limit) const {
  core::ApiPath path = conversationPath(id);
  path.seg(QStringLiteral("messages"));
  const core::OptionalPairs query{{QStringLiteral("cursor"), cursor},
                                  {QStringLiteral("limit"), QString::number(limit)}};
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), path, query));
  const platform::Response reply = co_await std::move(sending);
  co_return SmsMessagePage::fromJson(objectOf(reply));
}

// A POST without a body. The reply is the whole thread, the same record type that
// SmsConversationsNotifier::replaceConversation takes.
QCoro::Task<SmsConversation> SmsApi::markRead(QString id) const {
  core::ApiPath path = conversationPath(id);
  path.seg(QStringLiteral("read"));
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("POST"), path));
  const platform::Response reply = co_await std::move(sending);
  co_return SmsConversation::fromJson(objectOf(reply));
}

QCoro::Task<SmsNumberPage> SmsApi::listNumbers(std::optional<QString> cursor, int limit) const {
  const core::OptionalPairs query{{QStringLiteral("cursor"), cursor},
                                  {QStringLiteral("limit"), QString::number(limit)}};
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), smsPath(QStringLiteral("numbers")), query));
  const platform::Response reply = co_await std::move(sending);
  co_return SmsNumberPage::fromJson(objectOf(reply));
}

QCoro::Task<SmsMediaList> SmsApi::listMedia(QString messageId) const {
  core::ApiPath path = smsPath(QStringLiteral("messages"));
  // Segments are appended in call order, which gives sms/messages/<id>/media.
  path.id(messageId).seg(QStringLiteral("media"));
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), path));
  const platform::Response reply = co_await std::move(sending);
  co_return SmsMediaList::fromJson(objectOf(reply));
}

QCoro::Task<QByteArray> SmsApi::fetchMedia(QString mediaId) const {
  core::ApiPath path = smsPath(QStringLiteral("media"));
  path.id(mediaId);
  platform::RequestOptions request = compose(QStringLiteral("GET"), path);
  // Has to be set before the request is moved into send(). The payload is then taken from `bytes`
  // of the reply, and no JSON is read.
  request.responseType = platform::ResponseType::bytes;
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return reply.bytes;
}

QCoro::Task<platform::Response> SmsApi::sendMode(QString from) const {
  QCoro::Task<platform::Response> sending = send(
      compose(QStringLiteral("GET"), smsPath(QStringLiteral("media/send-mode")), {{QStringLiteral("from"), from}}));
  co_return co_await std::move(sending);
}

// The key travels as a header and is no part of the JSON body. A repeat of the same send must
// bring the same key, or the server cannot tell it from a new message.
QCoro::Task<platform::Response> SmsApi::sendMessage(SmsSendRequest request, QString idempotencyKey) const {
  QCoro::Task<platform::Response> sending = RestGroup::send(
      compose(QStringLiteral("POST"), smsPath(QStringLiteral("messages")), {},
              platform::RequestBody::json(request.toJson()), {{QStringLiteral("Idempotency-Key"), idempotencyKey}}));
  co_return co_await std::move(sending);
}

// The bytes are the whole body, with no form around them, and are declared as plain octets
// whatever the media is. The caller passes no media type.
QCoro::Task<platform::Response> SmsApi::uploadMedia(QByteArray bytes) const {
  const QString length = QString::number(bytes.size());
  QCoro::Task<platform::Response> sending = RestGroup::send(
      compose(QStringLiteral("POST"), smsPath(QStringLiteral("media")), {}, platform::RequestBody::bytes(bytes),
              {{QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")},
               {QStringLiteral("Content-Length"), length}}));
  co_return co_await std::move(sending);
}

// ---- SmsRepository ----

SmsRepository::SmsRepository(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

// An absent cursor asks for the first page, and a page's nextCursor for the one after it. Since
// filter and limit are fixed here, all pages of a list are drawn by the same query.
QCoro::Task<SmsConversationPage> SmsRepository::listConversations(std::optional<QString> cursor) const {
  auto task = group().listConversations(cursor, std::nullopt, kSmsOpenFilter, kSmsPage);
  co_return co_await runMarkingForbiddenSms(std::move(task));
}

QCoro::Task<SmsConversation> SmsRepository::getConversation(QString id) const {
  auto task = group().getConversation(id);
  co_return co_await runMarkingForbiddenSms(std::move(task));
}

QCoro::Task<SmsMessagePage> SmsRepository::listMessages(QString id, std::optional<QString> cursor, int limit) const {
  auto task = group().listMessages(id, cursor, limit);
  co_return co_await runMarkingForbiddenSms(std::move(task));
}

QCoro::Task<SmsConversation> SmsRepository::markRead(QString id) const {
  auto task = group().markRead(id);
  co_return co_await runMarkingForbiddenSms(std::move(task));
}

// Disabled lines are still in the result; smsLinesProvider takes them out.
QCoro::Task<QList<SmsNumber>> SmsRepository::listNumbers() const {
  auto task = group().listNumbers(std::nullopt, kSmsPage);
  const SmsNumberPage page = co_await runMarkingForbiddenSms(std::move(task));
  co_return page.items;
}

QCoro::Task<QList<SmsMediaPart>> SmsRepository::listMedia(QString messageId) const {
  auto task = group().listMedia(messageId);
  const SmsMediaList list = co_await runMarkingForbiddenSms(std::move(task));
  co_return list.items;
}

QCoro::Task<QByteArray> SmsRepository::fetchMedia(QString mediaId) const {
  auto task = group().fetchMedia(mediaId);
  co_return co_await runMarkingForbiddenSms(std::move(task));
}

QCoro::Task<std::optional<int>> SmsRepository::sendMode(QString from) const {
  auto task = group().sendMode(from);
  const platform::Response reply = co_await runMarkingForbiddenSms(std::move(task));
  const QJsonObject o = reply.data.toObject();  // an empty body counts as {}
  // A missing `mode`, or one that is not a string, also counts as not sending links.
  if (o.value(QStringLiteral("mode")).toString() != u"link") co_return std::nullopt;
  const QJsonValue days = o.value(QStringLiteral("link_days"));
  if (days.isDouble() && days.toDouble() == double(qint64(days.toDouble())) && days.toDouble() >= 0 &&
      days.toDouble() <= 3650)
    co_return int(days.toDouble());
  // Reached in link mode when link_days is missing, not a number, fractional or outside 0 to 3650.
  // So 30 and 0 are returned as they are, while 2.5, 4000 and the string "14" all give 7.
  co_return 7;
}

QCoro::Task<SmsMessage> SmsRepository::send(QString to, QString body, QString from, QString idempotencyKey,
                                            QStringList mediaUrls) const {
  platform::Response reply;
  try {
    // The request is filled by position in the field order body, from, mediaUrls, to, which
    // differs from this method's parameter order. Three of the fields are QString, so a swapped
    // pair would still compile.
    auto task = group().sendMessage(SmsSendRequest{body, from, mediaUrls, to}, idempotencyKey);
    reply = co_await std::move(task);
  } catch (const platform::HttpException& e) {
    throw writeError(e);
  }
  // A reply that is no object becomes a generic SmsError, whereas an object lacking a required key
  // leaves fromJson as a DecodeError.
  if (!reply.data.isObject()) throw SmsError(SmsSendProblem::generic);
  co_return SmsMessage::fromJson(reply.data.toObject());
}

QCoro::Task<QString> SmsRepository::uploadMedia(QByteArray bytes) const {
  platform::Response reply;
  try {
    auto task = group().uploadMedia(bytes);
    reply = co_await std::move(task);
  } catch (const platform::HttpException& e) {
    throw writeError(e);
  }
  const QJsonValue url = reply.data.toObject().value(QStringLiteral("url"));
  // An empty URL is refused like a missing one, so a caller never gets a blank entry for the
  // mediaUrls of a send.
  if (!url.isString() || url.toString().isEmpty()) throw SmsError(SmsSendProblem::generic);
  co_return url.toString();
}

// ---- SmsSendKeySource ----

QString SmsSendKeySource::keyFor(const QString& from, const QString& to, const QString& text) {
  // The NUL separators keep the parts apart: without them sender "12" with recipient "3" would
  // join to the same string as "1" with "23".
  const QString joined = from + QChar(u'\0') + to + QChar(u'\0') + text;
  // The test of lastKey_ guards the dereference. Only the latest combination is remembered, so
  // sending text A, then B, then A again yields three different keys.
  if (lastText_ == joined && lastKey_) return *lastKey_;
  lastText_ = joined;
  lastKey_ = QString::fromLatin1(platform::randomBytes(16).toHex());
  return *lastKey_;
}

// Clears both values together. The next keyFor makes a new key even for the same text, so a
// deliberate second send is not taken for a repeat of the first.
void SmsSendKeySource::reset() {
  lastText_.reset();
  lastKey_.reset();
}

// ---- providers ----

const platform::Provider<std::shared_ptr<SmsRepository>> smsRepositoryProvider(
    QStringLiteral("smsRepositoryProvider"),
    [](platform::Ref& ref) { return std::make_shared<SmsRepository>(ref.watch(core::apiClientProvider)); });

// get_if returns null unless the state is AuthSignedIn, so `in` has to be tested before deviceOnly
// is read.
const platform::Provider<bool> smsActiveProvider(QStringLiteral("smsActiveProvider"), [](platform::Ref& ref) {
  return ref.watch(platform::select(auth::authStateProvider, [](const auth::AuthState& s) {
    const auto* in = std::get_if<auth::AuthSignedIn>(&s);
    return in && !in->deviceOnly && auth::hasUserSession(s);
  }));
});

const platform::FutureProvider<std::optional<QList<SmsNumber>>> smsLinesProvider(
    QStringLiteral("smsLinesProvider"), [](platform::Ref& ref) -> QCoro::Task<std::optional<QList<SmsNumber>>> {
      // Checked before the repository is used, so an inactive session sends no request.
      if (!ref.watch(smsActiveProvider)) co_return std::nullopt;
      const std::shared_ptr<SmsRepository> repo = ref.watch(smsRepositoryProvider);
      QCoro::Task<std::optional<QList<SmsNumber>>> reading = platform::valueOr(
          [&]() -> QCoro::Task<std::optional<QList<SmsNumber>>> {
            auto task = repo->listNumbers();
            const QList<SmsNumber> all = co_await std::move(task);
            QList<SmsNumber> enabled;
            for (const SmsNumber& n : all)
              if (n.enabled) enabled.append(n);
            // An empty list here means that the lines were read and none is enabled; a failed read
            // or an inactive session gives no list at all.
            co_return enabled;
          },
          std::optional<QList<SmsNumber>>(), "inbox.sms", "no text lines");
      co_return co_await std::move(reading);
    });

const platform::Provider<bool> smsAvailableProvider(QStringLiteral("smsAvailableProvider"), [](platform::Ref& ref) {
  const platform::AsyncValue<std::optional<QList<SmsNumber>>> lines = ref.watch(smsLinesProvider);
  // Each test guards the next: the read has finished with a value, that value holds a list, and
  // the list has a line.
  return lines.hasValue() && lines.value().has_value() && !lines.value()->isEmpty();
});

}  // namespace tarn::inbox
