#pragma once
// Call recordings as the server keeps them (GET /api/v1/recordings): the recording with its
// parties, a page of them, the REST group `RecordingsApi`, the start of the periods that
// recording lists show, and the transcript search hit. A recording's bytes come through its
// short-lived download link (call::downloadRecordingBytes, which keeps the token on the
// account's own server). Readers are strict: a missing required key or a value of another kind
// throws core::DecodeError; numbers are whole (a real is cut toward zero).
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"
#include "app/types/enums/service_admin_enums.h"
#include "app/voicemail/public/voicemail.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::voicemail {

#define TARN_RECORDING_PARTY(F)                            \
  F(QString, channel, "channel")                           \
  F(std::optional<QString>, departmentId, "department_id") \
  F(std::optional<QString>, extensionId, "extension_id")   \
  F(std::optional<QString>, name, "name")                  \
  F(QString, number, "number")                             \
  F(QString, role, "role")                                 \
  F(std::optional<QString>, userId, "user_id")
struct RecordingParty {
  TARN_RECORD(RecordingParty, TARN_RECORDING_PARTY)
  TARN_RECORD_JSON(RecordingParty)
  // The trimmed name when it is not empty, else the number.
  QString label() const;
};

#define TARN_CALL_RECORDING(F)                        \
  F(QString, callId, "call_id")                       \
  F(qint64, channels, "channels")                     \
  F(QString, direction, "direction")                  \
  F(std::optional<qint64>, durationMs, "duration_ms") \
  F(bool, encrypted, "encrypted")                     \
  F(std::optional<QDateTime>, endedAt, "ended_at")    \
  F(std::optional<QString>, errorCode, "error_code")  \
  F(QDateTime, expiresAt, "expires_at")               \
  F(QString, id, "id")                                \
  F(bool, legalHold, "legal_hold")                    \
  F(QList<RecordingParty>, parties, "parties")        \
  F(qint64, pausedMs, "paused_ms")                    \
  F(std::optional<QString>, policyId, "policy_id")    \
  F(std::optional<bool>, restricted, "restricted")    \
  F(std::optional<qint64>, sizeBytes, "size_bytes")   \
  F(QDateTime, startedAt, "started_at")               \
  F(QString, status, "status")                        \
  F(QString, trigger, "trigger")
struct CallRecording {
  TARN_RECORD(CallRecording, TARN_CALL_RECORDING)
  TARN_RECORD_JSON(CallRecording)
  // Only a stored recording can be played or exported.
  bool playable() const { return status == u"stored"; }
};
using RecordingPage = core::CursorPage<CallRecording>;

#define TARN_TRANSCRIPT_HIT(F)                           \
  F(QDateTime, at, "at")                                 \
  F(std::optional<QString>, callId, "call_id")           \
  F(std::optional<QString>, mailboxId, "mailbox_id")     \
  F(std::optional<QString>, recordingId, "recording_id") \
  F(QString, snippet, "snippet")                         \
  F(QString, source, "source")                           \
  F(std::optional<QString>, summary, "summary")          \
  F(QString, transcriptId, "transcript_id")              \
  F(std::optional<QString>, voicemailMessageId, "voicemail_message_id")
struct TranscriptHit {
  TARN_RECORD(TranscriptHit, TARN_TRANSCRIPT_HIT)
  TARN_RECORD_JSON(TranscriptHit)
};

// The filter expression of recordings that started at or after `since`: "started_at:gte:" and
// the instant in UTC with milliseconds and "Z".
QString recordingsSinceFilter(const QDateTime& since);

class RecordingsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // GET /api/v1/recordings ?cursor &sort &filter (each) &limit; absent values are left out.
  QCoro::Task<RecordingPage> list(std::optional<QString> sort, std::optional<QString> cursor, QStringList filter,
                                  std::optional<int> limit) const;
};

// The transcript search over calls, recordings and voicemail: GET /api/v1/transcripts ?q &limit
// -> {items: [TranscriptHit]} (no cursor).
class TranscriptsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QList<TranscriptHit>> search(QString query, int limit = 30) const;
  // The transcript of one of the user's calls: GET /api/v1/me/calls/{callId}/transcript; none
  // when the server answers 403 or 404 (no transcript, or none this user may read).
  QCoro::Task<std::optional<TranscriptRecord>> callTranscript(QString callId) const;
};

// Local midnight of now's day, less 6 days for a week and 29 for a month (fixed 24-hour days, so
// across a change of daylight-saving time the result lies an hour off midnight).
QDateTime recordingsRangeStart(types::AdminPeriod period, const QDateTime& now);

}  // namespace tarn::voicemail
