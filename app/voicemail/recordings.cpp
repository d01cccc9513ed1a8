/*
 * Builds the requests for call recordings and transcripts and decodes their replies, and adds the
 * helpers a recordings list needs: a party's label, a start-time filter and the start of a period.
 * A period's start can go through the filter helper and then into the list call as one of its
 * filters. A call transcript that the server refuses or lacks comes back as none, while other
 * failures are thrown.
 */
#include "app/voicemail/public/recordings.h"

#include "app/core/http/api_path.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonArray>

#include "app/core/records/record_io.h"

namespace tarn::voicemail {

TARN_RECORD_DEFINE(RecordingParty)
TARN_RECORD_DEFINE(CallRecording)
TARN_RECORD_DEFINE(TranscriptHit)

QString RecordingParty::label() const {
  // A name of blanks only counts as no name, so the number is shown.
  const QString n = name ? name->trimmed() : QString();
  return n.isEmpty() ? number : n;
}

QString recordingsSinceFilter(const QDateTime& since) {
  // The time is turned to UTC before the literal Z is written: 14:30 at UTC+2 becomes
  // 12:30:00.000Z.
  return QStringLiteral("started_at:gte:") + since.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QCoro::Task<RecordingPage> RecordingsApi::list(std::optional<QString> sort, std::optional<QString> cursor,
                                               QStringList filter, std::optional<int> limit) const {
  core::OptionalPairs query{{QStringLiteral("cursor"), std::move(cursor)}, {QStringLiteral("sort"), std::move(sort)}};
  // Each entry becomes a pair of its own under the same key, in the list's order.
  for (const QString& f : filter) query.append({QStringLiteral("filter"), f});
  query.append({QStringLiteral("limit"), limit ? std::optional(QString::number(*limit)) : std::nullopt});
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("recordings")), query));
  const platform::Response reply = co_await std::move(sending);
  co_return RecordingPage::fromJson(objectOf(reply));
}

QCoro::Task<QList<TranscriptHit>> TranscriptsApi::search(QString query, int limit) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("transcripts")),
                   {{QStringLiteral("q"), std::move(query)}, {QStringLiteral("limit"), QString::number(limit)}}));
  const platform::Response reply = co_await std::move(sending);
  const QJsonValue items = objectOf(reply).value(QStringLiteral("items"));
  if (!items.isArray()) throw core::DecodeError("transcripts: \"items\" is missing or not a list");
  QList<TranscriptHit> hits;
  for (const QJsonValue& v : items.toArray()) {
    // One malformed hit fails the whole search; the hits read before it are dropped.
    if (!v.isObject()) throw core::DecodeError("transcripts: a hit is not a JSON object");
    hits.append(TranscriptHit::fromJson(v.toObject()));
  }
  co_return hits;
}

QCoro::Task<std::optional<TranscriptRecord>> TranscriptsApi::callTranscript(QString callId) const {
  std::optional<platform::Response> reply;
  std::optional<core::ApiFailure> failure;
  try {
    QCoro::Task<platform::Response> sending = send(compose(
        QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/calls")).id(callId).seg(QStringLiteral("transcript"))));
    reply = co_await std::move(sending);
  } catch (const platform::HttpException& e) {
    // No response counts as status 0 and so is reported as a failure; only 403 and 404 mean no
    // transcript.
    const int status = e.response ? e.response->statusCode : 0;
    if (status != 403 && status != 404) failure = core::ApiFailure::from(e);
  }
  if (failure) throw *failure;
  if (!reply) co_return std::nullopt;
  const TranscriptRecord record = TranscriptRecord::fromJson(objectOf(*reply));
  co_return record;
}

QDateTime recordingsRangeStart(types::AdminPeriod period, const QDateTime& now) {
  const QDateTime local = now.toLocalTime();
  const QDateTime midnight(local.date(), QTime(0, 0), Qt::LocalTime);
  constexpr qint64 day = 24LL * 3600 * 1000;
  switch (period) {
    case types::AdminPeriod::week:
      // Today is one of the seven days, so the start lies six days of 24 hours before today's
      // midnight; the month likewise counts 30 days with today.
      return midnight.addMSecs(-6 * day);
    case types::AdminPeriod::month:
      return midnight.addMSecs(-29 * day);
    case types::AdminPeriod::today:
      break;
  }
  return midnight;
}

}  // namespace tarn::voicemail
