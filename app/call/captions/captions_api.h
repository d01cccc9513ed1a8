/*
 * Each method composes one request and sends it through the RestGroup base. The methods that
 * return data check the reply's fields first, so a reply of the wrong shape ends the awaited task
 * with core::DecodeError, while myLanguage waits for the reply without reading it.
 */
#pragma once
// The captions' REST group: the server's options, a call's start and stop, the call lookup and
// the user's language.
// Threading: event loop only.

#include "app/call/public/captions.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_path.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonObject>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::call::captions {

class CaptionsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<CaptionsOptions> options() const {
    platform::RequestOptions request =
        compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("ai/captions/options")));
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return CaptionsOptions::fromJson(objectOf(reply));
  }
  // POST ai/captions/calls/{id}/start|stop; answers the reply's announced and saving flags.
  QCoro::Task<QJsonObject> command(QString serverCallId, QString action, std::optional<QString> language) const {
    core::ApiPath path(QStringLiteral("ai/captions/calls"));
    path.id(serverCallId).seg(action);
    QJsonObject body;
    // "auto" stands for no fixed language, so it is left out just as a missing one is: both send
    // an empty JSON object.
    if (language && *language != u"auto") body.insert(QStringLiteral("language"), *language);
    platform::RequestOptions request = compose(QStringLiteral("POST"), path, {}, platform::RequestBody::json(body));
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    const QJsonObject o = objectOf(reply);
    // The whole reply object is returned, so its shape is checked here and callers can read these
    // fields without testing them again.
    for (const char* key : {"active", "announced", "saving", "watching"})
      if (!o.value(QLatin1String(key)).isBool())
        throw core::DecodeError(std::string("LiveCaptionsState: \"") + key + "\" is missing");
    if (!o.value(u"call_id").isString()) throw core::DecodeError("LiveCaptionsState: \"call_id\" is missing");
    if (!o.value(u"viewers").isDouble()) throw core::DecodeError("LiveCaptionsState: \"viewers\" is missing");
    co_return o;
  }
  QCoro::Task<QString> lookup(QString sipCallId) const {
    platform::RequestOptions request =
        compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("calls/lookup")), {},
                platform::RequestBody::json(QJsonObject{{QStringLiteral("sip_call_id"), sipCallId}}));
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    const QJsonValue id = objectOf(reply).value(u"call_id");
    // A null call_id is rejected like an absent one, so the caller gets either an id or an
    // exception.
    if (!id.isString()) throw core::DecodeError("CallLookup: \"call_id\" is missing");
    co_return id.toString();
  }
  // A missing language goes out as an explicit null, unlike in command, where the key is left out.
  QCoro::Task<void> myLanguage(std::optional<QString> language) const {
    platform::RequestOptions request =
        compose(QStringLiteral("PUT"), core::ApiPath(QStringLiteral("ai/captions/my-language")), {},
                platform::RequestBody::json(
                    QJsonObject{{QStringLiteral("language"), language ? QJsonValue(*language) : QJsonValue()}}));
    QCoro::Task<platform::Response> sending = send(std::move(request));
    // The reply's content is dropped, but an exception from the send still reaches whoever awaits
    // this task.
    co_await std::move(sending);
  }
};

}  // namespace tarn::call::captions
