#pragma once
// An agent's disposition of a queue call (/api/v1/me/agent/...): the server's wrap-up codes and
// setting one for a call of the history. A write the server refuses is a DispositionError:
// "pending" when it answered 409 (the call is not wrapped up there yet), else "failed".
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/records/record.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace tarn::recents {

#define TARN_DISPOSITION(F)  \
  F(bool, active, "active")  \
  F(QString, code, "code")   \
  F(QString, id, "id")       \
  F(QString, label, "label") \
  F(int, version, "version")
struct Disposition {
  TARN_RECORD(Disposition, TARN_DISPOSITION)
  TARN_RECORD_JSON(Disposition)
};

#define TARN_CALL_DISPOSITION(F)                          \
  F(std::optional<QString>, agentUserId, "agent_user_id") \
  F(QString, callId, "call_id")                           \
  F(QString, code, "code")                                \
  F(QString, label, "label")                              \
  F(std::optional<QString>, note, "note")                 \
  F(std::optional<QString>, queueId, "queue_id")          \
  F(QDateTime, setAt, "set_at")
struct CallDisposition {
  TARN_RECORD(CallDisposition, TARN_CALL_DISPOSITION)
  TARN_RECORD_JSON(CallDisposition)
};

class DispositionError : public std::runtime_error {
 public:
  enum class Problem { failed, pending };
  DispositionError(Problem problem, const std::string& what) : std::runtime_error(what), problem(problem) {}
  Problem problem;
};

// The note as sent: trimmed, none when nothing is left.
std::optional<QString> dispositionNote(const QString& typed);

class AgentDispositionsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // Every code of the list, active or not, in the server's order.
  QCoro::Task<QList<Disposition>> codes() const;
  // {code, note, queue_id: null}; an HTTP refusal throws DispositionError, a reply that does not
  // read throws DecodeError.
  QCoro::Task<CallDisposition> set(QString callId, QString code, std::optional<QString> note) const;
};

}  // namespace tarn::recents
