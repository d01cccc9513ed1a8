/*
 * Talks to the server's Google endpoints for link status, sign-in, unlinking, Drive search and
 * e-mailing a message. The service methods build a path and body, run them through
 * GoogleGroup::call inside core::runGoogleApiCall, and read the JSON object that comes back. Two
 * checks guard what passes through: a sign-in address is tested before it is returned, and a
 * message is tested before it is sent.
 */
#include "app/chat/service/google_chat_service.h"

#include "app/chat/model/chat_record_io.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QHostAddress>

namespace tarn::chat {

TARN_CHAT_RECORD_DEFINE(GoogleIntegrationStatus)
TARN_CHAT_RECORD_DEFINE(DriveFile)

namespace {

class GoogleGroup : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // The one request path of all endpoints here: it composes the options, sends them and reads the
  // reply as an object. An endpoint that ignores its reply, such as disconnect, uses it too.
  QCoro::Task<QJsonObject> call(QString method, core::ApiPath path, platform::RequestBody body = {},
                                core::OptionalPairs query = {}) const {
    platform::RequestOptions request = compose(method, path, query, std::move(body));
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return objectOf(reply);
  }
};

QJsonArray toArray(const QList<QString>& list) {
  QJsonArray out;
  for (const QString& s : list) out.append(s);
  return out;
}

}  // namespace

bool isGoogleSignInHost(const QString& host) {
  // Anchored at both ends, so a longer name that merely contains the host fails. In
  // "accounts.google.com.br" the first group takes "com" and the optional one ".br"; a four-letter
  // ending is refused.
  static const QRegularExpression form(QStringLiteral("^accounts\\.google\\.[a-z]{2,3}(\\.[a-z]{2})?$"));
  return form.match(host).hasMatch();
}

namespace {
QStringList& extraSignInHosts() {
  // One list for the whole process, made on first use. Setting it replaces the earlier hosts and
  // affects later checks at once; nothing locks it.
  static QStringList hosts;
  return hosts;
}
bool isLoopbackHost(const QString& host) {
  QHostAddress address;
  // setAddress accepts literal IP addresses and does no name lookup, so apart from "localhost" a
  // host name is never taken as loopback.
  return host == u"localhost" || (address.setAddress(host) && address.isLoopback());
}
}  // namespace

void setExtraGoogleSignInHosts(const QStringList& hosts) { extraSignInHosts() = hosts; }

bool isGoogleSignInUrl(const QUrl& url) {
  // User information is refused first, for the listed extra hosts as well, since text before an
  // "@" can make an address look as if it led to another host.
  if (!url.isValid() || !url.userInfo().isEmpty()) return false;
  // An extra host is accepted on any port, so a local page can listen where it likes.
  if (extraSignInHosts().contains(url.host()))
    return url.scheme() == u"https" || (url.scheme() == u"http" && isLoopbackHost(url.host()));
  // Port -1 means that the address names none. QUrl has already lowercased the host, so the
  // case-sensitive pattern also accepts an address typed in capitals.
  return url.scheme() == u"https" && (url.port() == -1 || url.port() == 443) && isGoogleSignInHost(url.host());
}

QList<QString> emailAddressesIn(const QString& field) {
  // A run of separators counts as one: "a; b ,c" gives three pieces. The pieces are not checked
  // for being valid addresses, and duplicates stay.
  static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
  QList<QString> out;
  for (const QString& piece : field.split(separators, Qt::SkipEmptyParts))
    if (!piece.trimmed().isEmpty()) out.append(piece.trimmed());
  return out;
}

bool canEmailMessage(const ChatMessage& message) { return !message.isDeleted() && !message.encrypted.value_or(false); }

QCoro::Task<GoogleIntegrationStatus> GoogleChatService::status() {
  GoogleGroup* g = &api_->group<GoogleGroup>();
  QCoro::Task<QJsonObject> guarded = core::runGoogleApiCall<QJsonObject>(
      [g] { return g->call(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/google"))); });
  const QJsonObject reply = co_await std::move(guarded);
  co_return GoogleIntegrationStatus::fromJson(reply);
}

namespace {
// The link of the calling user to one install. DELETE on this path ends the link, and the sign-in
// start is one segment below it.
core::ApiPath userLinkPath(const QString& installId) {
  return core::ApiPath(QStringLiteral("integrations/installs"))
      .id(installId)
      .seg(QStringLiteral("oauth"))
      .seg(QStringLiteral("me"));
}
}  // namespace

QCoro::Task<QUrl> GoogleChatService::authorizationUrl(QString installId) {
  GoogleGroup* g = &api_->group<GoogleGroup>();
  QCoro::Task<QJsonObject> guarded = core::runGoogleApiCall<QJsonObject>(
      [g, installId] { return g->call(QStringLiteral("POST"), userLinkPath(installId).seg(QStringLiteral("start"))); });
  const QJsonObject reply = co_await std::move(guarded);
  // Strict parsing turns a malformed address into an invalid QUrl, and a missing field gives an
  // empty one. Both fail the check below and end in the same generic error.
  const QUrl url(reply.value(QLatin1String("authorization_url")).toString(), QUrl::StrictMode);
  if (!isGoogleSignInUrl(url)) throw core::GoogleIntegrationError(core::GoogleProblem::generic);
  co_return url;
}

QCoro::Task<void> GoogleChatService::disconnect(QString installId) {
  GoogleGroup* g = &api_->group<GoogleGroup>();
  QCoro::Task<QJsonObject> guarded = core::runGoogleApiCall<QJsonObject>(
      [g, installId] { return g->call(QStringLiteral("DELETE"), userLinkPath(installId)); });
  co_await std::move(guarded);
}

QCoro::Task<QList<DriveFile>> GoogleChatService::driveFiles(QString query) {
  GoogleGroup* g = &api_->group<GoogleGroup>();
  const QString q = query.trimmed();
  core::OptionalPairs params;
  // A blank query leaves the parameter out instead of sending it empty.
  if (!q.isEmpty()) params.append({QStringLiteral("q"), q});
  QCoro::Task<QJsonObject> guarded = core::runGoogleApiCall<QJsonObject>([g, params] {
    return g->call(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/google/drive/files")), {}, params);
  });
  const QJsonObject reply = co_await std::move(guarded);
  QList<DriveFile> out;
  for (const QJsonValue& item : reply.value(QLatin1String("items")).toArray()) {
    // Caught per item, so one bad record costs that entry and not the whole list. A reply without
    // an items array gives an empty list.
    try {
      out.append(DriveFile::fromJson(item.toObject()));
    } catch (const std::exception& e) {
      qWarning().noquote() << "[chat google] a Drive item was skipped:" << e.what();
    }
  }
  co_return out;
}

QCoro::Task<qint64> GoogleChatService::emailMessage(ChatMessage message, MessageEmail email) {
  // Checked here as well as being offered to callers, so a refused message makes no request.
  if (!canEmailMessage(message)) throw core::GoogleIntegrationError(core::GoogleProblem::generic);
  GoogleGroup* g = &api_->group<GoogleGroup>();
  const QString note = email.note.trimmed();
  const QJsonObject body{
      {QStringLiteral("to"), toArray(emailAddressesIn(email.to))},
      {QStringLiteral("cc"), toArray(emailAddressesIn(email.cc))},
      {QStringLiteral("subject"), email.subject.trimmed()},
      {QStringLiteral("note"), note.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(note)},
      {QStringLiteral("thread"), email.thread && (message.thread.has_value() || message.replyCount > 0)}};
  const QString roomId = message.roomId;
  const QString messageId = message.id;
  QCoro::Task<QJsonObject> guarded = core::runGoogleApiCall<QJsonObject>([g, roomId, messageId, body] {
    return g->call(QStringLiteral("POST"),
                   core::ApiPath(QStringLiteral("chat/rooms"))
                       .id(roomId)
                       .seg(QStringLiteral("messages"))
                       .id(messageId)
                       .seg(QStringLiteral("email")),
                   platform::RequestBody(body));
  });
  const QJsonObject reply = co_await std::move(guarded);
  // Reads as 0 when the reply has no whole number in this field.
  co_return reply.value(QLatin1String("recipients")).toInteger();
}

const platform::Provider<std::shared_ptr<GoogleChatService>> googleChatServiceProvider(
    QStringLiteral("googleChatServiceProvider"), [](platform::Ref& ref) {
      const std::shared_ptr<core::ApiClient> account = ref.watch(core::apiClientProvider);
      // The service gets an ApiClient of its own that shares the account's HTTP client and base
      // URL.
      return std::make_shared<GoogleChatService>(
          std::make_shared<core::ApiClient>(account->httpClient(), account->baseUrl()));
    });

}  // namespace tarn::chat
