/*
 * Loads the connected meeting services and the user's meetings, creates meetings, and prepares a
 * meeting's provider, start and link for display. The API methods send one request each and decode
 * the reply, throwing when a list has the wrong shape. loadMeetingsOverview starts both list
 * requests, waits for both to end, and only then chooses between an unsupported result, a thrown
 * failure and the two lists.
 */
#include "app/extensions/meetings/meetings.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include "app/core/http/api_failure.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record_io.h"
#include "app/types/enums/date_time.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLocale>
#include <QtCore/QUrl>

#include <functional>

namespace tarn::extensions {

TARN_RECORD_DEFINE(MeetingDialIn)
TARN_RECORD_DEFINE(Meeting)
TARN_RECORD_DEFINE(MeetingProvider)

namespace {

// Both list endpoints share this, though their keys differ ("providers" and "items"). One entry
// that is not an object fails the whole list.
template <typename R>
QList<R> listOf(const QJsonObject& reply, const char* key) {
  const QJsonValue items = reply.value(QLatin1String(key));
  if (!items.isArray()) throw core::DecodeError(std::string("the reply has no ") + key);
  QList<R> out;
  for (const QJsonValue& v : items.toArray()) {
    if (!v.isObject()) throw core::DecodeError(std::string("an entry of ") + key + " is not an object");
    out.append(R::fromJson(v.toObject()));
  }
  return out;
}

}  // namespace

QCoro::Task<QList<MeetingProvider>> MeetingsApi::listMeetingProviders() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("meetings/providers"))));
  const platform::Response reply = co_await std::move(sending);
  co_return listOf<MeetingProvider>(objectOf(reply), "providers");
}

QCoro::Task<QList<Meeting>> MeetingsApi::listMyMeetings() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/meetings"))));
  const platform::Response reply = co_await std::move(sending);
  co_return listOf<Meeting>(objectOf(reply), "items");
}

QCoro::Task<Meeting> MeetingsApi::createMeetingNow(QString topic) const {
  // A default QJsonValue is null, not undefined, so these keys stay in the body; an undefined
  // value would remove them.
  const QJsonObject body{{QStringLiteral("attendees"), QJsonArray()},
                         {QStringLiteral("description"), QJsonValue()},
                         {QStringLiteral("minutes"), 30},
                         {QStringLiteral("provider"), QJsonValue()},
                         {QStringLiteral("start"), QJsonValue()},
                         {QStringLiteral("topic"), topic}};
  QCoro::Task<platform::Response> sending = send(
      compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("me/meetings")), {}, platform::RequestBody(body)));
  const platform::Response reply = co_await std::move(sending);
  co_return Meeting::fromJson(objectOf(reply));
}

namespace {

// The list `task` gives goes into `into`; its failure goes to `note`.
template <typename T>
QCoro::Task<void> awaitInto(QCoro::Task<T> task, T& into, const std::function<void(const std::exception_ptr&)>& note) {
  // The outcome holds the task's exception as a value, so a failure here does not stop the caller
  // from awaiting its other request. On failure the target keeps its former content.
  QCoro::Task<platform::Outcome<T>> running = platform::outcomeOf(std::move(task));
  platform::Outcome<T> got = co_await std::move(running);
  if (got)
    into = std::move(got).value();
  else
    note(got.failure());
}

}  // namespace

QCoro::Task<MeetingsOverview> loadMeetingsOverview(std::shared_ptr<core::ApiClient> api) {
  MeetingsApi& group = api->group<MeetingsApi>();
  // Both requests run at once; each is awaited so that neither is left running unobserved.
  QCoro::Task<QList<MeetingProvider>> providers = group.listMeetingProviders();
  QCoro::Task<QList<Meeting>> meetings = group.listMyMeetings();
  MeetingsOverview overview;
  std::exception_ptr failure;
  bool outdated = false;
  // This must be a named std::function: awaitInto is a coroutine that keeps only a reference to
  // it. A lambda passed directly would become a temporary, destroyed before the co_await in the
  // next statement.
  const std::function<void(const std::exception_ptr&)> note = [&](const std::exception_ptr& e) {
    // The outdated mark is kept apart from the stored failure, so it counts even when the other
    // request failed first for another reason.
    if (const auto* http = platform::errorAs<platform::HttpException>(e))
      outdated = outdated || core::isServerOutdated(*http);
    if (!failure) failure = e;
  };
  QCoro::Task<void> listingProviders = awaitInto(std::move(providers), overview.providers, note);
  co_await std::move(listingProviders);
  QCoro::Task<void> listingMeetings = awaitInto(std::move(meetings), overview.meetings, note);
  co_await std::move(listingMeetings);
  // Checked before rethrowing, so an outdated server wins over other failures: if providers fails
  // with 500 and meetings with 405, the result is unsupported and nothing is thrown. A list that
  // did arrive is dropped too.
  if (outdated) co_return MeetingsOverview{{}, {}, true};
  if (failure) std::rethrow_exception(failure);
  co_return overview;
}

QString meetingProviderLabel(const QString& provider) {
  if (provider == u"google_meet") return QStringLiteral("Google Meet");
  if (provider == u"teams_meetings") return QStringLiteral("Microsoft Teams");
  if (provider == u"zoom") return QStringLiteral("Zoom");
  return provider;
}

std::optional<QString> meetingStartText(const Meeting& meeting, const QLocale& locale) {
  const std::optional<QDateTime> at = types::parseDateTimeOrNull(meeting.startsAt);
  if (!at) return std::nullopt;
  // Converted before the date is taken, since the day may change: 23:30 UTC is 01:30 on the next
  // day at UTC+2.
  const QDateTime local = at->toLocalTime();
  // The time of day to the minute: some locales' short form carries seconds.
  QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
  // Turns "h:mm:ss AP" into "h:mm AP"; a format that separates seconds in another way stays as it
  // is.
  timeFormat.remove(QStringLiteral(":ss"));
  return locale.toString(local.date(), QLocale::ShortFormat) + u' ' + locale.toString(local.time(), timeFormat);
}

std::optional<QString> meetingJoinUrl(const Meeting& meeting) {
  const QUrl url(meeting.joinUrl, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty()) return std::nullopt;
  return url.toString(QUrl::FullyEncoded);
}

}  // namespace tarn::extensions
