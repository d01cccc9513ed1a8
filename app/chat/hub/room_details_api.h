#pragma once
// The room details page's REST calls that the chat REST group lacks, shared by the page and its
// parts: a JSON reply as an object (empty when there is none).
// Threading: event loop only.

#include "app/core/http/api_client.h"

#include <QtCore/QJsonObject>

#include <QCoro/QCoroTask>

namespace tarn::chat::hub {

class RoomDetailsApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QJsonObject> call(QString method, core::ApiPath path, platform::RequestBody body = {},
                                core::OptionalPairs headers = {}, core::OptionalPairs query = {}) const {
    platform::RequestOptions options = compose(method, path, query, std::move(body), headers);
    QCoro::Task<platform::Response> sending = send(std::move(options));
    const platform::Response reply = co_await std::move(sending);
    co_return reply.data.isObject() ? reply.data.toObject() : QJsonObject();
  }
};

inline core::ApiPath roomPath(const QString& roomId) { return core::ApiPath(QStringLiteral("chat/rooms")).id(roomId); }
// Writes that do not check the room's version.
inline const core::OptionalPairs kAnyVersion{{QStringLiteral("If-Match"), QStringLiteral("*")}};

}  // namespace tarn::chat::hub
