/*
 * Lists the inbound routes and the IVRs they can lead to, and points a route at another IVR. Each
 * IvrApi or RoutingApi method sends one request and returns its reply as records or bytes; the
 * fetch functions run these under guardAdminCall and cut the records down to rows and choices.
 * inboundRoutesProvider joins both lists, because describeRouteDestination() needs the IVR names
 * to word a route's destination. A switch sends back the version that was read with the row, so
 * the row has to be loaded first.
 */
#include "app/admin/routing/numbers/routing_numbers.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"
#include "app/core/state/permission_state.h"
#include "app/platform/async/outcome.h"

#include "app/core/records/record_io.h"

namespace tarn::admin {

TARN_RECORD_DEFINE(InboundRoute)
TARN_RECORD_DEFINE(IvrDefinition)
TARN_RECORD_DEFINE(Prompt)

InboundRouteRow inboundRouteRowOf(const InboundRoute& r) {
  // The values are matched by position, so their order has to follow the fields of
  // InboundRouteRow.
  return {r.id, r.name, r.did, r.destinationKind, r.destinationFlowId, r.destinationExtension, r.version, r.enabled};
}

// Only whether a published version exists is kept, not its number.
IvrChoice ivrChoiceOf(const IvrDefinition& ivr) { return {ivr.id, ivr.name, ivr.publishedVersionNo.has_value()}; }

// Builds a body of 13 keys: the kind and the flow id carry values, and the other 11 are sent as
// explicit nulls rather than left out. The nulls go in first and share no key with the two values,
// so nothing is overwritten.
QJsonObject inboundRouteSwitchBody(const QString& ivrId) {
  QJsonObject body;
  for (const char* key : {"any_trunk", "destination_ai_agent_id", "destination_extension_id",
                          "destination_external_number", "destination_ring_group_id", "destination_schedule_id", "did",
                          "enabled", "external_principal_id", "name", "trunk_id"})
    body.insert(QLatin1String(key), QJsonValue::Null);
  body.insert(QStringLiteral("destination_kind"), QStringLiteral("ivr"));
  body.insert(QStringLiteral("destination_flow_id"), ivrId);
  return body;
}

// Words a route's destination for the list. An ivr or flow route shows the name of its IVR, or a
// general text when the id is not among ivrs, which can happen because only one page of IVRs is
// fetched.
QString describeRouteDestination(const InboundRouteRow& row, const QList<IvrChoice>& ivrs, const RoutingText& text) {
  const QString& kind = row.destinationKind;
  if ((kind == u"ivr" || kind == u"flow") && row.destinationFlowId) {
    for (const IvrChoice& ivr : ivrs)
      if (ivr.id == *row.destinationFlowId) return ivr.name;
    return text(QStringLiteral("app.admin.ivr_dest_flow"), {});
  }
  // Kinds with a text of their own; the rest use app.admin.ivr_dest_other, so no key is built from
  // an unknown kind. That includes an "ivr" route without a flow id, which skips the branch above.
  static const QStringList known{QStringLiteral("extension"),    QStringLiteral("voicemail"),
                                 QStringLiteral("office_hours"), QStringLiteral("ring_group"),
                                 QStringLiteral("external"),     QStringLiteral("reject"),
                                 QStringLiteral("ai_agent")};
  QString out =
      text(QStringLiteral("app.admin.ivr_dest_") + (known.contains(kind) ? kind : QStringLiteral("other")), {});
  // An extension route to 204 reads as its translated text, a space and 204.
  if (row.destinationExtension) out += u' ' + *row.destinationExtension;
  return out;
}

// --- REST

namespace {
// Asks for one page and sends no cursor. The fetch functions below read only the items of the
// reply, so entries beyond kRoutingPageSize do not reach the view.
core::OptionalPairs firstPage() { return {{QStringLiteral("limit"), QString::number(kRoutingPageSize)}}; }

platform::RequestOptions wavRequest(const core::RestGroup& group, const QString& method, const core::ApiPath& path,
                                    const core::OptionalPairs& query, QByteArray wav,
                                    const core::OptionalPairs& headers = {}) {
  // Copied because the caller's headers are const; the content type is added to whatever they
  // hold, such as If-Match.
  core::OptionalPairs all = headers;
  all.append({QStringLiteral("Content-Type"), QStringLiteral("audio/wav")});
  return group.compose(method, path, query, platform::RequestBody::bytes(wav), all);
}
}  // namespace

QCoro::Task<core::CursorPage<IvrDefinition>> IvrApi::listIvrs() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("ivrs")), firstPage()));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<IvrDefinition>::fromJson(objectOf(reply));
}

QCoro::Task<core::CursorPage<Prompt>> IvrApi::listPrompts() const {
  core::OptionalPairs query = firstPage();
  // Narrows the list to entries of the kind "prompt".
  query.append({QStringLiteral("kind"), QStringLiteral("prompt")});
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("prompts")), query));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<Prompt>::fromJson(objectOf(reply));
}

QCoro::Task<QByteArray> IvrApi::getPromptAudio(QString id) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("prompts")).id(id).seg(QStringLiteral("audio")));
  // Set before the request is sent, so that the audio arrives in reply.bytes, which is what gets
  // returned.
  request.responseType = platform::ResponseType::bytes;
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return reply.bytes;
}

// The body is the WAV itself, so the name and the locale travel in the query.
QCoro::Task<Prompt> IvrApi::createPrompt(QString name, QString locale, QByteArray wav) const {
  QCoro::Task<platform::Response> sending =
      send(wavRequest(*this, QStringLiteral("POST"), core::ApiPath(QStringLiteral("prompts")),
                      {{QStringLiteral("name"), name}, {QStringLiteral("locale"), locale}}, wav));
  const platform::Response reply = co_await std::move(sending);
  co_return Prompt::fromJson(objectOf(reply));
}

// Replaces the audio of an existing prompt. If-Match makes the write conditional on the version
// the caller read, so a change made in between is not overwritten unnoticed.
QCoro::Task<Prompt> IvrApi::putPromptAudio(QString id, qint64 version, QByteArray wav) const {
  QCoro::Task<platform::Response> sending = send(wavRequest(
      *this, QStringLiteral("PUT"), core::ApiPath(QStringLiteral("prompts")).id(id).seg(QStringLiteral("audio")), {},
      wav, {{QStringLiteral("If-Match"), core::versionTag(version)}}));
  const platform::Response reply = co_await std::move(sending);
  co_return Prompt::fromJson(objectOf(reply));
}

QCoro::Task<core::CursorPage<InboundRoute>> RoutingApi::listInboundRoutes() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("inbound-routes")), firstPage()));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<InboundRoute>::fromJson(objectOf(reply));
}

// Conditional in the same way: version has to be the one the route was read with. The returned
// record carries the route as the server answered it.
QCoro::Task<InboundRoute> RoutingApi::patchInboundRoute(QString id, qint64 version, QJsonObject body) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PATCH"), core::ApiPath(QStringLiteral("inbound-routes")).id(id), {},
                   platform::RequestBody(body), {{QStringLiteral("If-Match"), core::versionTag(version)}}));
  const platform::Response reply = co_await std::move(sending);
  co_return InboundRoute::fromJson(objectOf(reply));
}

// --- the repository

QCoro::Task<QList<InboundRouteRow>> fetchInboundRoutes(std::shared_ptr<core::ApiClient> api) {
  QCoro::Task<QList<InboundRouteRow>> guarded =
      core::guardAdminCall<QList<InboundRouteRow>>([api]() -> QCoro::Task<QList<InboundRouteRow>> {
        QCoro::Task<core::CursorPage<InboundRoute>> reading = api->group<RoutingApi>().listInboundRoutes();
        const core::CursorPage<InboundRoute> page = co_await std::move(reading);
        QList<InboundRouteRow> rows;
        for (const InboundRoute& r : page.items) rows.append(inboundRouteRowOf(r));
        co_return rows;
      });
  co_return co_await std::move(guarded);
}

QCoro::Task<QList<IvrChoice>> fetchIvrs(std::shared_ptr<core::ApiClient> api) {
  QCoro::Task<QList<IvrChoice>> guarded =
      core::guardAdminCall<QList<IvrChoice>>([api]() -> QCoro::Task<QList<IvrChoice>> {
        QCoro::Task<core::CursorPage<IvrDefinition>> reading = api->group<IvrApi>().listIvrs();
        const core::CursorPage<IvrDefinition> page = co_await std::move(reading);
        QList<IvrChoice> out;
        for (const IvrDefinition& i : page.items) out.append(ivrChoiceOf(i));
        co_return out;
      });
  co_return co_await std::move(guarded);
}

QCoro::Task<InboundRoutesView> fetchInboundRoutesView(std::shared_ptr<core::ApiClient> api) {
  // Both requests leave before either is awaited.
  QCoro::Task<QList<InboundRouteRow>> routes = fetchInboundRoutes(api);
  // A QCoro task starts running when it is created, not when it is awaited, so this request goes
  // out while the first is still under way.
  QCoro::Task<QList<IvrChoice>> ivrs = fetchIvrs(api);
  auto attempt = platform::outcomeOf(std::move(routes));
  // The outcome holds a failure as a value. Awaiting the task directly would throw here and leave
  // before the IVRs had been awaited.
  platform::Outcome<QList<InboundRouteRow>> gotRoutes = co_await std::move(attempt);
  auto attempt2 = platform::outcomeOf(std::move(ivrs));
  platform::Outcome<QList<IvrChoice>> gotIvrs = co_await std::move(attempt2);
  // The routes' failure first: both are awaited, so neither is left running.
  if (!gotRoutes) std::rethrow_exception(gotRoutes.failure());
  // One list without the other is not returned: a failure of either fails the whole view.
  if (!gotIvrs) std::rethrow_exception(gotIvrs.failure());
  co_return InboundRoutesView{std::move(gotRoutes).value(), std::move(gotIvrs).value()};
}

// Takes the row as it was loaded, since its version guards the write. The updated route in the
// reply is dropped, so a caller that needs the new version has to read the routes again.
QCoro::Task<void> switchRouteToIvr(std::shared_ptr<core::ApiClient> api, InboundRouteRow row, QString ivrId) {
  QCoro::Task<void> guarded = core::guardAdminCall<void>([api, row, ivrId]() -> QCoro::Task<void> {
    QCoro::Task<InboundRoute> writing =
        api->group<RoutingApi>().patchInboundRoute(row.id, row.version, inboundRouteSwitchBody(ivrId));
    co_await std::move(writing);
  });
  co_await std::move(guarded);
}

const platform::FutureProvider<InboundRoutesView> inboundRoutesProvider(
    QStringLiteral("inboundRoutesProvider"), [](platform::Ref& ref) -> QCoro::Task<InboundRoutesView> {
      // Watching the client, rather than reading it once, makes the view load again when the
      // client changes.
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      // Without a client no request can be made, so the provider ends in an error instead of an
      // empty list.
      if (!api) throw core::ApiError::blankForm();
      QCoro::Task<InboundRoutesView> loading = fetchInboundRoutesView(api);
      co_return co_await std::move(loading);
    });

bool canReadInboundRoutes(const types::PermissionState& p) { return p.has(QStringLiteral("dial_plans:read")); }

// Needs the read right as well, because a switch starts from a row and its version, both of which
// come from the list.
bool canSwitchInboundRoutes(const types::PermissionState& p) {
  return p.has(QStringLiteral("dial_plans:read")) && p.has(QStringLiteral("dial_plans:write"));
}

}  // namespace tarn::admin
