/*
 * Turns the call history's REST requests into typed results. The group methods compose a request,
 * await send() and read the JSON object out of the reply, so a reply of the wrong shape ends in a
 * throw and not in a half-filled value. CallHistoryRepository picks the group it needs from the
 * shared client and runs the profile and page reads through core::runApiCall. Its note write is a
 * read followed by a write, because the second request carries the version found by the first.
 */
#include "app/core/history/history_api.h"

#include "app/core/http/api_failure.h"

#include <QtCore/QJsonValue>

#include <cmath>

namespace tarn::recents {

// body and updated_at may be missing or null and then stay nullopt, while a value of another type
// throws. call_id, version and visibility are required. An empty string counts as text, so an
// emptied note stays distinct from one without a body.
CallNote CallNote::fromJson(const QJsonObject& o) {
  CallNote n;
  const QJsonValue body = o.value(QStringLiteral("body"));
  if (body.isString())
    n.body = body.toString();
  else if (!body.isNull() && !body.isUndefined())
    throw core::DecodeError("CallNote: \"body\" is not text");
  const QJsonValue callId = o.value(QStringLiteral("call_id"));
  if (!callId.isString()) throw core::DecodeError("CallNote: \"call_id\" is missing or not text");
  n.callId = callId.toString();
  const QJsonValue updated = o.value(QStringLiteral("updated_at"));
  if (updated.isString())
    n.updatedAt = updated.toString();
  else if (!updated.isNull() && !updated.isUndefined())
    throw core::DecodeError("CallNote: \"updated_at\" is not text");
  const QJsonValue version = o.value(QStringLiteral("version"));
  if (!version.isDouble() || !std::isfinite(version.toDouble()))
    throw core::DecodeError("CallNote: \"version\" is missing or not a number");
  // The fraction is cut off toward zero, so 7.9 becomes 7. writeNote builds its If-Match tag from
  // this number.
  n.version = static_cast<qint64>(std::trunc(version.toDouble()));
  const QJsonValue visibility = o.value(QStringLiteral("visibility"));
  if (!visibility.isString()) throw core::DecodeError("CallNote: \"visibility\" is missing or not text");
  // The match is exact, and an unknown word gives other instead of an error, so one new visibility
  // value does not make the whole note unreadable.
  n.visibility = visibility.toString() == u"private" ? NoteVisibility::isPrivate
                 : visibility.toString() == u"team"  ? NoteVisibility::team
                                                     : NoteVisibility::other;
  return n;
}

QCoro::Task<CallRecordPage> CdrApi::listMyCalls(std::optional<QString> cursor, QStringList filters, int limit) const {
  core::OptionalPairs query;
  query.append({QStringLiteral("cursor"), cursor});
  // Filters a and b go out as two separate parameters in list order, not as one joined value.
  for (const QString& f : filters) query.append({QStringLiteral("filter"), f});
  query.append({QStringLiteral("limit"), QString::number(limit)});
  platform::RequestOptions request = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/calls")), query);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return CallRecordPage::fromJson(objectOf(reply));
}

QCoro::Task<CallRecordPage> CdrApi::listCdr(std::optional<QString> cursor, QStringList filters, int limit) const {
  core::OptionalPairs query;
  query.append({QStringLiteral("cursor"), cursor});
  for (const QString& f : filters) query.append({QStringLiteral("filter"), f});
  query.append({QStringLiteral("limit"), QString::number(limit)});
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("cdr")), query));
  const platform::Response reply = co_await std::move(sending);
  co_return CallRecordPage::fromJson(objectOf(reply));
}

QCoro::Task<CallNote> CdrApi::getNote(QString recordId) const {
  core::ApiPath path(QStringLiteral("cdr"));
  path.id(recordId).seg(QStringLiteral("note"));
  platform::RequestOptions request = compose(QStringLiteral("GET"), path);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return CallNote::fromJson(objectOf(reply));
}

QCoro::Task<CallNote> CdrApi::putNote(QString body, QString recordId, std::optional<QString> tag) const {
  core::ApiPath path(QStringLiteral("cdr"));
  path.id(recordId).seg(QStringLiteral("note"));
  // The null visibility is a key that is really present in the JSON sent, which is not the same as
  // leaving the key out.
  const QJsonObject update{{QStringLiteral("body"), body}, {QStringLiteral("visibility"), QJsonValue::Null}};
  platform::RequestOptions request =
      compose(QStringLiteral("PUT"), path, {}, platform::RequestBody(update), {{QStringLiteral("If-Match"), tag}});
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return CallNote::fromJson(objectOf(reply));
}

QCoro::Task<std::optional<QDateTime>> DashboardApi::getCallsSeen() const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/calls-seen")));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return seenAtOf(objectOf(reply));
}

// No body is sent, so the moment returned is read from the reply and not from this computer's
// clock.
QCoro::Task<std::optional<QDateTime>> DashboardApi::putCallsSeen() const {
  platform::RequestOptions request = compose(QStringLiteral("PUT"), core::ApiPath(QStringLiteral("me/calls-seen")));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return seenAtOf(objectOf(reply));
}

// Hands the profile on undecoded; currentUser checks the fields it uses.
QCoro::Task<QJsonObject> MeApi::getMe() const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me")));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return objectOf(reply);
}

QCoro::Task<DialCodes> DialCodesApi::fetchDialCodes() const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/dial-codes")));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return DialCodes::fromJson(objectOf(reply));
}

QCoro::Task<CallHistoryRepository::Me> CallHistoryRepository::currentUser() const {
  // Copied out of the member before the first suspension: the running call then holds its own
  // share of the client and does not need this repository to stay alive.
  auto api = api_;
  QCoro::Task<Me> running = core::runApiCall<Me>([api]() -> QCoro::Task<Me> {
    QCoro::Task<QJsonObject> asking = api->group<MeApi>().getMe();
    const QJsonObject me = co_await std::move(asking);
    const QJsonValue id = me.value(QStringLiteral("user_id"));
    // Thrown inside the lambda, so it passes through runApiCall just as a failed request does.
    if (!id.isString()) throw core::DecodeError("MeProfile: \"user_id\" is missing or not text");
    const QJsonValue extension = me.value(QStringLiteral("extension"));
    // The extension is optional and never an error: " 204 " becomes "204", while blanks, null or a
    // JSON number leave it at nullopt.
    Me out{id.toString(), std::nullopt};
    if (extension.isString() && !extension.toString().trimmed().isEmpty())
      out.extension = extension.toString().trimmed();
    co_return out;
  });
  co_return co_await std::move(running);
}

// Asks for the whole profile on each call and keeps nothing; where the extension is needed too,
// one currentUser call gives both.
QCoro::Task<QString> CallHistoryRepository::currentUserId() const {
  QCoro::Task<Me> asking = currentUser();
  const Me me = co_await std::move(asking);
  co_return me.userId;
}

QCoro::Task<CallRecordPage> CallHistoryRepository::fetchCallPage(QString userId, std::optional<QString> cursor,
                                                                 bool missedOnly) const {
  auto api = api_;
  QCoro::Task<CallRecordPage> running =
      core::runApiCall<CallRecordPage>([api, userId, cursor, missedOnly]() -> QCoro::Task<CallRecordPage> {
        // The filters are rebuilt from userId and missedOnly for each page and are not remembered
        // with the cursor, so a caller paging through one list must pass the same two values every
        // time.
        QCoro::Task<CallRecordPage> listing =
            api->group<CdrApi>().listMyCalls(cursor, buildCallFilters(userId, missedOnly), kCallPageLimit);
        co_return co_await std::move(listing);
      });
  co_return co_await std::move(running);
}

// The read must finish first, since its version makes the tag. If it throws, nothing is written.
// The text replaces the old body without a merge, and a refused write reaches the caller as an
// exception, with no second try here.
QCoro::Task<void> CallHistoryRepository::writeNote(QString recordId, QString text) const {
  auto api = api_;
  QCoro::Task<CallNote> reading = api->group<CdrApi>().getNote(recordId);
  const CallNote current = co_await std::move(reading);
  QCoro::Task<CallNote> writing = api->group<CdrApi>().putNote(text, recordId, core::versionTag(current.version));
  co_await std::move(writing);
}

}  // namespace tarn::recents
