#pragma once
// The assistant's records of screened calls beyond the call history's own (`ScreenedCall`): a
// page of them, the detail with its transcript, the feedback and its reply, and the texts a
// row names the caller and the outcome with. Threading: any.

#include "app/ai/assistant/assistant_rules.h"
#include "app/core/history/screened_calls.h"
#include "app/core/records/record.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::ai {

using recents::ScreenedCall;

// One page of screened calls. A row that does not read is left out (and counted) rather than
// failing the page, so one bad record never hides the others.
struct AssistantSessionsPage {
  QList<ScreenedCall> items;
  std::optional<QString> nextCursor;
  int dropped = 0;
  // Throws DecodeError when `items` is not a list or `next_cursor` neither text nor null.
  static AssistantSessionsPage fromJson(const QJsonObject& o);
};

#define TARN_TRANSCRIPT_TURN(F) \
  F(qint64, atMs, "at_ms")      \
  F(QString, text, "text")      \
  F(QString, who, "who")
struct TranscriptTurn {
  TARN_RECORD(TranscriptTurn, TARN_TRANSCRIPT_TURN)
  TARN_RECORD_JSON(TranscriptTurn)
  // "assistant", "owner", or "caller" for any other speaker.
  QString speaker() const;
};

#define TARN_SCREENING_DETAIL(F)                               \
  F(QString, callerLanguage, "caller_language")                \
  F(double, confidence, "confidence")                          \
  F(std::optional<QString>, feedbackAction, "feedback_action") \
  F(bool, flaggedInjection, "flagged_injection")               \
  F(ScreenedCall, session, "session")                          \
  F(QList<TranscriptTurn>, transcript, "transcript")           \
  F(qint64, turns, "turns")                                    \
  F(QString, whisperResult, "whisper_result")
struct ScreeningDetail {
  TARN_RECORD(ScreeningDetail, TARN_SCREENING_DETAIL)
  TARN_RECORD_JSON(ScreeningDetail)
};

#define TARN_SCREENING_FEEDBACK_RESULT(F) \
  F(ScreenedCall, session, "session")     \
  F(std::optional<AssistantRule>, suggestion, "suggestion")
struct ScreeningFeedbackResult {
  TARN_RECORD(ScreeningFeedbackResult, TARN_SCREENING_FEEDBACK_RESULT)
  TARN_RECORD_JSON(ScreeningFeedbackResult)
};

// The actions a "wrong" verdict may say the assistant should have taken, in the order offered.
QStringList shouldHaveActions();

// The caller's name of a screened call: the signalled name, else the matched contact (both
// trimmed), else the number's display form; none when all three are empty (the caller shows
// "app.screening.unknown_caller").
std::optional<QString> screenedCallerName(const ScreenedCall& call);
// The icon name of what the assistant did ("ring", "colleague", "message", "block", "hangup",
// "sms", "callback", "budget", "assistant").
QString outcomeIcon(const QString& action);

}  // namespace tarn::ai
