#pragma once
// ChatRestGroup: what the chat REST groups of an ApiClient share (ChatApi for messages and the
// room list, ChatRoomSetupApi for a room's setup and the ways into rooms, ChatCollabApi for polls,
// tasks, places and the personal lists), one operation per endpoint under /api/v1/chat. Ids go
// into paths as single encoded segments; query entries without a value are left out; a reply
// record is read strictly, and a missing or unreadable reply fails with that decode error (not an
// HTTP failure, so no guard maps it). HTTP failures pass unchanged: the services' guards
// (chat_guards.h) turn them into the errors their callers handle.

#include "app/core/http/api_client.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

class ChatRestGroup : public core::RestGroup {
 public:
  using RestGroup::RestGroup;

 protected:
  // A call whose reply body is not read (any 2xx passes).
  QCoro::Task<void> callIgnoringReply(QString method, core::ApiPath path, core::OptionalPairs query = {},
                                      platform::RequestBody body = {}, core::OptionalPairs headers = {}) const;
  QCoro::Task<QJsonObject> call(QString method, core::ApiPath path, core::OptionalPairs query = {},
                                platform::RequestBody body = {}, core::OptionalPairs headers = {}) const;
};

// The parts the groups' requests are made of.
namespace rest {

// A value, or JSON null when there is none (the server reads null as "leave as it is").
QJsonValue orNull(const std::optional<QString>& v);
QJsonValue orNull(const std::optional<bool>& v);
QJsonValue orNull(const std::optional<QJsonObject>& v);
QJsonValue orNull(const std::optional<QList<QString>>& v);
std::optional<QString> number(const std::optional<qint64>& v);
core::ApiPath roomPath(const QString& roomId);
core::ApiPath messagePath(const QString& roomId, const QString& messageId);
// The If-Match of a change that holds whatever the record's version is.
const core::OptionalPairs& anyVersion();
// The If-Match of a record's version.
QString versionTag(qint64 version);

}  // namespace rest

}  // namespace tarn::chat
