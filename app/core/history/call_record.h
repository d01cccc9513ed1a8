#pragma once
// CallRecord: one call detail record of the signed-in user's history, as the server sends it,
// and the tests and texts every list asks of it. Device records merged into the same lists use
// ids "local:" + the call id.
//
// Reading is strict (a missing required key, a value of another kind, a date-time that does not
// parse throw core::DecodeError); integer fields take any JSON number, cut toward zero. Writing
// emits all keys, absent optional values as null.

#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace tarn::recents {

using OptText = std::optional<QString>;
using OptTime = std::optional<QDateTime>;

#define TARN_CALL_RECORD(F)                           \
  F(OptText, accountCode, "account_code")             \
  F(OptTime, answerTime, "answer_time")               \
  F(QString, answeredBy, "answered_by")               \
  F(QString, callee, "callee")                        \
  F(QString, calleeE164, "callee_e164")               \
  F(QString, caller, "caller")                        \
  F(QString, callerE164, "caller_e164")               \
  F(QString, callerName, "caller_name")               \
  F(OptText, codec, "codec")                          \
  F(std::optional<qint64>, costMicros, "cost_micros") \
  F(QString, did, "did")                              \
  F(QString, direction, "direction")                  \
  F(QString, disposition, "disposition")              \
  F(OptText, dispositionCode, "disposition_code")     \
  F(OptTime, endTime, "end_time")                     \
  F(OptText, forwardedFrom, "forwarded_from")         \
  F(QString, hangupBy, "hangup_by")                   \
  F(QString, hangupReason, "hangup_reason")           \
  F(std::optional<bool>, hasNote, "has_note")         \
  F(qint64, holdMs, "hold_ms")                        \
  F(QString, id, "id")                                \
  F(OptText, jiraIssue, "jira_issue")                 \
  F(OptText, jiraRoute, "jira_route")                 \
  F(OptText, jiraRouteReason, "jira_route_reason")    \
  F(qint64, legCount, "leg_count")                    \
  F(OptText, location, "location")                    \
  F(std::optional<double>, mos, "mos")                \
  F(bool, oneWayAudio, "one_way_audio")               \
  F(qint64, queueWaitMs, "queue_wait_ms")             \
  F(OptText, recordingRef, "recording_ref")           \
  F(OptText, rejectReason, "reject_reason")           \
  F(OptText, rejectText, "reject_text")               \
  F(qint64, ringMs, "ring_ms")                        \
  F(qint64, sipFinalCode, "sip_final_code")           \
  F(QDateTime, startTime, "start_time")               \
  F(OptText, stirAttestation, "stir_attestation")     \
  F(OptText, summary, "summary")                      \
  F(QStringList, tags, "tags")                        \
  F(qint64, talkMs, "talk_ms")                        \
  F(OptText, trunkId, "trunk_id")                     \
  F(OptText, verstat, "verstat")

struct CallRecord {
  TARN_RECORD(CallRecord, TARN_CALL_RECORD)
  TARN_RECORD_JSON(CallRecord)

  bool isBlocked() const;  // reject_reason begins with "blocked_by_"
  bool isMissed() const;   // inbound, not answered, not blocked
  bool isLocal() const;    // a device record
};

using CallRecordPage = core::CursorPage<CallRecord>;

// The calls-seen mark: the instant up to which missed calls were seen; none when the reply has
// none or a text that does not parse.
std::optional<QDateTime> seenAtOf(const QJsonObject& reply);
// A missed record is unseen when there is no mark or the mark is strictly earlier than its start.
bool isUnseenMissed(const CallRecord& record, const std::optional<QDateTime>& seenAt);

// "user_id:eq:<id>", then for missed calls only "direction:eq:inbound", "disposition:eq:no_answer".
QStringList buildCallFilters(const QString& userId, bool missedOnly);

// "m:ss" of milliseconds rounded to whole seconds; minutes are not limited.
QString formatTalkTime(qint64 ms);
// The row's direction label: missed / out / internal / in, then " · " and the talk time when
// there was one. `text` looks a full key up ("app.history.missed" ...).
QString callDirectionLabel(const std::function<QString(const QString&)>& text, const CallRecord& record);

// The digits that identify a remote party: the user part of a SIP address, digits only.
QString dialTargetDigits(const QString& text);

// Whether captions kept on this device were taken on this call: the numbers' digits agree (all
// of them when either has fewer than 9, else the last 9) and the two starts lie at most 120 s
// apart. An empty number, or a start that is not known, matches nothing.
bool captionTranscriptMatches(const QString& keptNumber, const QDateTime& keptStart, const QString& number,
                              const QDateTime& callStart);
// The first of the kept transcripts (newest first, each with `remoteNumber` and `startedAt`)
// taken on the call with this number and start.
template <class Transcript>
std::optional<Transcript> findCaptionTranscript(const QList<Transcript>& kept, const QString& number,
                                                const QDateTime& callStart) {
  for (const Transcript& t : kept)
    if (captionTranscriptMatches(t.remoteNumber, t.startedAt, number, callStart)) return t;
  return std::nullopt;
}

// Whether a call's detail offers to summarise the call on the device: it has no summary of the
// server's, the device can summarise, and there is something to summarise: captions kept of the
// call, or a talked call of the server's history (whose transcript the server holds).
bool offersOnDeviceCallSummary(const CallRecord& record, bool captionsKept, bool canSummarise);

// The other party's number as recorded (E.164 form first), uncleaned; may be empty. Outbound
// calls, and internal ones placed from my extension, name the callee; all others the caller.
QString otherPartyNumber(const CallRecord& record, const std::optional<QString>& myExtension = std::nullopt);
// A recorded number made ready to dial: a SIP user part or a number without separators; none
// when it is not a dialable target. Server text never reaches the dial road unchecked.
std::optional<QString> dialableTarget(const QString& recorded);
std::optional<QString> callBackNumber(const CallRecord& record,
                                      const std::optional<QString>& myExtension = std::nullopt);

// The party's label: an empty number gives `fallback`; a name from `lookup`, else the server's
// caller name (never for outbound calls), with " (number)" after it on internal calls; else the
// formatted number.
QString callPartyLabel(const CallRecord& record, const QString& number, const QString& fallback,
                       const std::function<QString(const QString&)>& lookup = nullptr);
// The row's meta line: direction, the outcome of an unanswered call that was not missed, talk time.
QString callMetaText(const std::function<QString(const QString&)>& text, const CallRecord& record);

}  // namespace tarn::recents
