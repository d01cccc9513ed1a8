#pragma once
// Calls the user's AI assistant screened, as far as the call history shows them: the record, the
// assistant's session list (GET /api/v1/me/assistant/sessions) narrowed to one call, and the
// link a call's detail shows (the caller's intent, then the summary or what the assistant did).
// Threading: event loop only.

#include "app/core/history/screening_labels.h"  // IWYU pragma: export
#include "app/core/http/api_client.h"
#include "app/core/records/record.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::recents {

#define TARN_SCREENED_CALL(F)                     \
  F(QString, actionTaken, "action_taken")         \
  F(QString, callId, "call_id")                   \
  F(bool, connected, "connected")                 \
  F(double, durationSecs, "duration_secs")        \
  F(std::optional<QString>, feedback, "feedback") \
  F(QString, id, "id")                            \
  F(QString, intent, "intent")                    \
  F(bool, isRead, "is_read")                      \
  F(QString, matchedContact, "matched_contact")   \
  F(QString, peer, "peer")                        \
  F(QString, peerName, "peer_name")               \
  F(QDateTime, startedAt, "started_at")           \
  F(QString, summary, "summary")
struct ScreenedCall {
  TARN_RECORD(ScreenedCall, TARN_SCREENED_CALL)
  TARN_RECORD_JSON(ScreenedCall)
  // Any number; a fraction is cut off.
  qint64 seconds() const { return static_cast<qint64>(durationSecs); }
};

class AssistantSessionsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // One page of the screened calls; "unread" is sent only when true. Failures are thrown.
  QCoro::Task<QList<ScreenedCall>> fetch(std::optional<QString> cursor, std::optional<QString> callId, bool unread,
                                         int limit) const;
};

// The screening of one call: none for an empty id (nothing is asked), when the assistant did
// not screen it, or on any failure.
QCoro::Task<std::optional<ScreenedCall>> screenedCallOfCall(std::shared_ptr<core::ApiClient> api, QString callId);

// The link's subtitle: the intent's label, then the summary (trimmed) or else the outcome,
// joined by " · ". `text` looks a full key up.
QString screenedLinkSubtitle(const ScreenedCall& call, const std::function<QString(const QString&)>& text);

// The screening's page ("/assistant/screened/<id>", the id one encoded segment; "?wrong=1"
// opens it on the should-have sheet); "" for an id that cannot be one.
QString screenedCallRoute(const QString& id, bool wrong = false);

}  // namespace tarn::recents
