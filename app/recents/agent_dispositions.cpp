/*
 * Reads the agent's wrap-up codes and sets one on a call, turning JSON replies into records. Bad
 * replies surface as DecodeError, and HTTP failures of a write as DispositionError.
 */
#include "app/recents/agent_dispositions.h"

#include "app/core/http/cursor_page.h"
#include "app/core/records/record_io.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::recents {

TARN_RECORD_DEFINE(Disposition)
TARN_RECORD_DEFINE(CallDisposition)

std::optional<QString> dispositionNote(const QString& typed) {
  const QString note = typed.trimmed();
  return note.isEmpty() ? std::nullopt : std::optional<QString>(note);
}

QCoro::Task<QList<Disposition>> AgentDispositionsApi::codes() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/agent/dispositions"))));
  const platform::Response reply = co_await std::move(sending);
  const QJsonValue items = objectOf(reply).value(QStringLiteral("items"));
  // A missing list is an error, while an empty array gives an empty result.
  if (!items.isArray()) throw core::DecodeError("Dispositions: \"items\" is missing");
  QList<Disposition> out;
  for (const QJsonValue& v : items.toArray()) {
    // One bad item fails the whole list; no partial list is returned.
    if (!v.isObject()) throw core::DecodeError("Dispositions: an item is not an object");
    out.append(Disposition::fromJson(v.toObject()));
  }
  co_return out;
}

QCoro::Task<CallDisposition> AgentDispositionsApi::set(QString callId, QString code,
                                                       std::optional<QString> note) const {
  // An absent note is sent as an explicit null, so the key is in the body either way.
  const QJsonObject body{{QStringLiteral("code"), code},
                         {QStringLiteral("note"), note ? QJsonValue(*note) : QJsonValue()},
                         {QStringLiteral("queue_id"), QJsonValue()}};
  platform::RequestOptions request =
      compose(QStringLiteral("PUT"),
              core::ApiPath(QStringLiteral("me/agent/calls")).id(callId).seg(QStringLiteral("disposition")), {},
              platform::RequestBody(body));
  std::optional<DispositionError> refused;
  std::optional<platform::Response> reply;
  try {
    QCoro::Task<platform::Response> sending = send(std::move(request));
    reply = co_await std::move(sending);
  } catch (const platform::HttpException& e) {
    // Without a response, as when the connection failed, there is no status to read and the
    // problem is failed.
    const bool pending = e.response && e.response->statusCode == 409;
    refused.emplace(pending ? DispositionError::Problem::pending : DispositionError::Problem::failed, e.what());
  }
  // Thrown once the handler is done. The reply is read outside the try, so a decoding error
  // reaches the caller unchanged.
  if (refused) throw *refused;
  co_return CallDisposition::fromJson(objectOf(*reply));
}

}  // namespace tarn::recents
