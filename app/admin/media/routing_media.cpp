/*
 * Maps voicemail and recording records to the media browser's rows and makes the texts and file
 * names for them. AdminMediaRepository calls the three row functions on what it reads. The title
 * and file-name functions work on the finished rows, so they need no server record.
 */
#include "app/admin/media/routing_media.h"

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

AdminRecordingRow adminRecordingRowOf(const voicemail::CallRecording& r) {
  QStringList parties;
  for (const voicemail::RecordingParty& p : r.parties) {
    const QString name = p.name.value_or(QString()).trimmed();
    // A blank name falls back to the number alone: " Ann " with 204 gives "Ann (204)", " " with
    // 204 gives "204".
    parties.append(name.isEmpty() ? p.number : name + QStringLiteral(" (") + p.number + u')');
  }
  return {r.id, r.callId, r.startedAt, r.status, r.direction, r.durationMs, parties, r.legalHold};
}

QString voicemailCallerTitle(const AdminVoicemailRow& row) {
  const QString name = row.callerName.trimmed();
  if (!name.isEmpty() && !row.callerNumber.isEmpty()) return name + QStringLiteral(" (") + row.callerNumber + u')';
  return !name.isEmpty() ? name : row.callerNumber;
}

QString roundedMinutesAndSeconds(qint64 ms) {
  // Rounds before splitting, so 59500 ms is 60 s and reads "1:00", not "0:60"; a negative length
  // reads "0:00".
  const qint64 seconds = std::llround(double(std::max<qint64>(0, ms)) / 1000.0);
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString compactStamp(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmm")); }

QString voicemailFileName(const AdminVoicemailRow& row) {
  static const QRegularExpression other(QStringLiteral("[^0-9+]"));
  // Works on a copy, as remove() edits in place. "+1 (555) 010" becomes "+1555010"; "anonymous"
  // leaves nothing and becomes "unknown".
  QString number = QString(row.callerNumber).remove(other);
  if (number.isEmpty()) number = QStringLiteral("unknown");
  return QStringLiteral("voicemail-") + number + u'-' + compactStamp(row.receivedAt) + QStringLiteral(".wav");
}

// The stamp stops at minutes, so the id part tells apart recordings started in the same minute.
QString recordingFileName(const AdminRecordingRow& row) {
  return QStringLiteral("recording-") + compactStamp(row.startedAt) + u'-' + row.id.left(8) + QStringLiteral(".wav");
}

}  // namespace tarn::admin
