/*
 * Turns voicemail and recording records into plain rows for the console, and builds titles and
 * file names from those rows. Each fetch runs a coroutine inside core::guardAdminCall, awaits the
 * REST call there and maps the items with the matching row function. Voicemails and recordings
 * come one page per call, and the caller hands nextCursor back to get the next page; mailboxes are
 * gathered over several pages and sorted here. No state is kept between calls.
 */
#include "app/admin/routing/media/routing_media.h"

#include "app/call/public/call_features_service.h"
#include "app/core/http/api_failure.h"
#include "app/voicemail/public/recordings.h"
#include "app/voicemail/public/voicemail.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tarn::admin {

AdminMailboxRow adminMailboxRowOf(const voicemail::VoicemailBox& b) {
  return {b.id, b.extensionNumber, b.shared, b.newMessages, b.oldMessages, b.locked};
}

AdminVoicemailRow adminVoicemailRowOf(const voicemail::VoicemailMessage& m) {
  return {m.id, m.receivedAt, m.folder, m.durationMs, m.callerName, m.callerNumber, m.urgent, m.transcript};
}

// Each party becomes one text: "Front desk (101)" with a name, "101" when the name is missing or
// only spaces.
AdminRecordingRow adminRecordingRowOf(const voicemail::CallRecording& r) {
  QStringList parties;
  for (const voicemail::RecordingParty& p : r.parties) {
    const QString name = p.name.value_or(QString()).trimmed();
    parties.append(name.isEmpty() ? p.number : name + QStringLiteral(" (") + p.number + u')');
  }
  return {r.id, r.callId, r.startedAt, r.status, r.direction, r.durationMs, parties, r.legalHold};
}

QString voicemailCallerTitle(const AdminVoicemailRow& row) {
  // Trimmed first, so a name made of spaces counts as empty and the number stands alone.
  const QString name = row.callerName.trimmed();
  if (!name.isEmpty() && !row.callerNumber.isEmpty()) return name + QStringLiteral(" (") + row.callerNumber + u')';
  return !name.isEmpty() ? name : row.callerNumber;
}

QString roundedMinutesAndSeconds(qint64 ms) {
  // Rounds before the split into minutes and seconds: 59600 ms becomes 60 seconds and shows
  // "1:00", never "0:60". A negative length counts as 0, and an hour shows as "60:00".
  const qint64 seconds = std::llround(double(std::max<qint64>(0, ms)) / 1000.0);
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The result depends on the time zone of this computer, so the same message can get another stamp
// elsewhere.
QString compactStamp(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmm")); }

QString voicemailFileName(const AdminVoicemailRow& row) {
  static const QRegularExpression other(QStringLiteral("[^0-9+]"));
  // Works on a copy, since remove() changes the string in place. "+1 (555) 010-0199" becomes
  // "+15550100199"; a number without digits or plus, such as "anonymous", ends as "unknown".
  QString number = QString(row.callerNumber).remove(other);
  if (number.isEmpty()) number = QStringLiteral("unknown");
  return QStringLiteral("voicemail-") + number + u'-' + compactStamp(row.receivedAt) + QStringLiteral(".wav");
}

QString recordingFileName(const AdminRecordingRow& row) {
  // The start of the id tells apart recordings that began in the same minute; an id shorter than 8
  // characters is used whole.
  return QStringLiteral("recording-") + compactStamp(row.startedAt) + u'-' + row.id.left(8) + QStringLiteral(".wav");
}

QCoro::Task<QList<AdminMailboxRow>> fetchMailboxes(std::shared_ptr<core::ApiClient> api) {
  QCoro::Task<QList<AdminMailboxRow>> guarded =
      core::guardAdminCall<QList<AdminMailboxRow>>([api]() -> QCoro::Task<QList<AdminMailboxRow>> {
        QList<AdminMailboxRow> rows;
        std::optional<QString> cursor;
        // The cap ends the loop even if the server keeps returning a cursor; mailboxes beyond it
        // are not listed.
        for (int page = 0; page < kMailboxPageCap; ++page) {
          QCoro::Task<core::CursorPage<voicemail::VoicemailBox>> reading =
              api->group<voicemail::VoicemailApi>().listMailboxPage(cursor);
          const core::CursorPage<voicemail::VoicemailBox> got = co_await std::move(reading);
          for (const voicemail::VoicemailBox& b : got.items) rows.append(adminMailboxRowOf(b));
          cursor = got.nextCursor;
          // A missing cursor and an empty one both mean the last page.
          if (!cursor || cursor->isEmpty()) break;
        }
        // Sorted once all pages are in. The comparison is by text, so "1000" comes before "200";
        // equal numbers keep the server's order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const AdminMailboxRow& a, const AdminMailboxRow& b) { return a.number < b.number; });
        co_return rows;
      });
  co_return co_await std::move(guarded);
}

// The closure copies its arguments, the shared client included, so they last until the reply
// arrives. An empty folder option is passed on as it is.
QCoro::Task<AdminVoicemailPage> fetchVoicemails(std::shared_ptr<core::ApiClient> api, QString mailboxId,
                                                std::optional<QString> folder, std::optional<QString> cursor) {
  QCoro::Task<AdminVoicemailPage> guarded =
      core::guardAdminCall<AdminVoicemailPage>([api, mailboxId, folder, cursor]() -> QCoro::Task<AdminVoicemailPage> {
        QCoro::Task<core::CursorPage<voicemail::VoicemailMessage>> reading =
            api->group<voicemail::VoicemailApi>().listMessagePage(mailboxId, folder, cursor);
        const core::CursorPage<voicemail::VoicemailMessage> got = co_await std::move(reading);
        AdminVoicemailPage page;
        for (const voicemail::VoicemailMessage& m : got.items) page.rows.append(adminVoicemailRowOf(m));
        page.nextCursor = got.nextCursor;
        co_return page;
      });
  co_return co_await std::move(guarded);
}

QCoro::Task<AdminRecordingPage> fetchRecordings(std::shared_ptr<core::ApiClient> api, QDateTime start,
                                                std::optional<QString> cursor) {
  QCoro::Task<AdminRecordingPage> guarded =
      core::guardAdminCall<AdminRecordingPage>([api, start, cursor]() -> QCoro::Task<AdminRecordingPage> {
        // The minus sign asks for descending start time, and the filter on the start goes out with
        // every page, also when a cursor is given.
        QCoro::Task<voicemail::RecordingPage> reading = api->group<voicemail::RecordingsApi>().list(
            QStringLiteral("-started_at"), cursor, {voicemail::recordingsSinceFilter(start)}, 50);
        const voicemail::RecordingPage got = co_await std::move(reading);
        AdminRecordingPage page;
        for (const voicemail::CallRecording& r : got.items) page.rows.append(adminRecordingRowOf(r));
        page.nextCursor = got.nextCursor;
        co_return page;
      });
  co_return co_await std::move(guarded);
}

QCoro::Task<QByteArray> voicemailAudio(std::shared_ptr<core::ApiClient> api, QString messageId) {
  QCoro::Task<QByteArray> guarded = core::guardAdminCall<QByteArray>([api, messageId]() -> QCoro::Task<QByteArray> {
    QCoro::Task<QByteArray> reading = api->group<voicemail::VoicemailApi>().getAudio(messageId);
    // Awaited inside the guarded coroutine, so that a failed download is raised where
    // guardAdminCall can handle it.
    co_return co_await std::move(reading);
  });
  co_return co_await std::move(guarded);
}

QCoro::Task<QByteArray> loadRecordingAudio(std::shared_ptr<core::ApiClient> api, QString recordingId) {
  QCoro::Task<QByteArray> guarded = core::guardAdminCall<QByteArray>([api, recordingId]() -> QCoro::Task<QByteArray> {
    // Goes through the call module's download function, which takes the client itself, instead of
    // a REST group as in the other fetches.
    QCoro::Task<QByteArray> reading = call::downloadRecordingBytes(api, recordingId);
    co_return co_await std::move(reading);
  });
  co_return co_await std::move(guarded);
}

}  // namespace tarn::admin
