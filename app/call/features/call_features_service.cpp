/*
 * Acts on live calls by two routes: SIP through the engine of the call's line, and REST through
 * the server that knows the call. LocalCallFeatures does transfers and park over SIP and refuses
 * the rest; ServerCallFeatures hands it those same actions and does recording and conferences over
 * REST. A REST action first turns the SIP call id into the server's id, remembered in lookups_,
 * while conferences_ remembers which conference a call joined. HTTP failures of these actions
 * leave as CallFeatureException. The provider at the end chooses the route from the user session
 * and the online lines.
 */
#include "app/call/public/call_features_service.h"

#include "app/call/engine/multi_line_sip_engine.h"
#include "app/call/lines/account_lines_controller.h"
#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/history/history_api.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_path.h"
#include "app/core/http/auth_interceptor.h"
#include "app/core/numbers/dial_codes.h"
#include "app/core/support/transport_rules.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonObject>

#include <stdexcept>

namespace tarn::call {

namespace {

// One generic group serves the endpoints below: the caller gives the verb, path and optional body,
// then picks call for the raw response or read for a parsed one.
class CallFeaturesApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // Without a body the payload stays default-constructed, so a GET or a bare POST such as the
  // split request carries no JSON object, not even an empty one.
  QCoro::Task<platform::Response> call(QString method, core::ApiPath path, std::optional<QJsonObject> body = {}) const {
    platform::RequestBody payload;
    if (body) payload = platform::RequestBody::json(*body);
    platform::RequestOptions request = compose(method, path, {}, std::move(payload));
    auto sending = send(std::move(request));
    co_return co_await std::move(sending);
  }
  // R needs a static fromJson that accepts the reply's JSON object. HTTP failures are not
  // translated here; they reach the caller as they were thrown.
  template <class R>
  QCoro::Task<R> read(QString method, core::ApiPath path, std::optional<QJsonObject> body = {}) const {
    auto calling = call(std::move(method), std::move(path), std::move(body));
    const platform::Response reply = co_await std::move(calling);
    co_return R::fromJson(objectOf(reply));
  }
};

CallFeaturesApi& apiOf(const std::shared_ptr<core::ApiClient>& api) { return api->group<CallFeaturesApi>(); }

// Puts the id between the collection and the action: server id 42 with the tail "pull" gives
// calls/42/pull. It expects the server's id, so a SIP call id has to be resolved first.
core::ApiPath callPath(const QString& serverId, const QString& tail) {
  core::ApiPath path(QStringLiteral("calls"));
  path.id(serverId).seg(tail);
  return path;
}

}  // namespace

// Ends in a throw on every path, which is why the coroutines below can finish with this call and
// no co_return. An error that is not an HttpException is rethrown unchanged. onNotFound runs
// before the throw, so the caller's cache is already cleared when the exception arrives.
void throwFeatureFailure(CallFeature feature, const std::exception_ptr& error,
                         const std::function<void()>& onNotFound) {
  const auto* e = platform::errorAs<platform::HttpException>(error);
  if (!e) std::rethrow_exception(error);
  // Zero stands for a request that got no response. It matches none of the status checks below, so
  // such a failure carries no message, no code and a false flag.
  const int status = e->response ? e->response->statusCode : 0;
  if (status == 404 && onNotFound) onNotFound();
  std::optional<QString> message, code;
  if (e->response && e->response->data.isObject()) {
    const QJsonObject body = e->response->data.toObject();
    const QString detail = body.value(u"detail").toString().trimmed();
    // The server's text is kept only if it is a string, not blank after trimming, and at most 300
    // UTF-16 units long: 300 passes, 301 is dropped whole and not cut. The code is read
    // independently, so it can be present without a message.
    if (body.value(u"detail").isString() && !detail.isEmpty() && detail.size() <= 300) message = detail;
    if (body.value(u"code").isString()) code = body.value(u"code").toString();
  }
  // 403 and 503 set the same flag that LocalCallFeatures sets for the actions it does not offer; a
  // 404 or a 500 leaves it false.
  throw CallFeatureException(feature, status == 403 || status == 503, message, code);
}

// --- REST requests

QCoro::Task<QString> lookupServerCallId(std::shared_ptr<core::ApiClient> api, QString sipCallId) {
  // Asks the server every time and remembers nothing; ServerCallFeatures::resolveServerCallId puts
  // the cache on top.
  auto reading = apiOf(api).read<CallLookup>(QStringLiteral("POST"), core::ApiPath(QStringLiteral("calls/lookup")),
                                             QJsonObject{{QStringLiteral("sip_call_id"), sipCallId}});
  const CallLookup found = co_await std::move(reading);
  co_return found.callId;
}

// Takes the id that lookupServerCallId returned, not the SIP call id. The device id names where
// the call should go, as moveCallTo uses it.
QCoro::Task<PullResult> pullCall(std::shared_ptr<core::ApiClient> api, QString serverCallId, QString deviceId) {
  auto reading = apiOf(api).read<PullResult>(QStringLiteral("POST"), callPath(serverCallId, QStringLiteral("pull")),
                                             QJsonObject{{QStringLiteral("device_id"), deviceId}});
  co_return co_await std::move(reading);
}

QCoro::Task<MyLiveCalls> LiveCallsApi::myLiveCalls() const {
  // Builds the request with its own compose and send, because CallFeaturesApi is local to this
  // file while this group is also used by the move sheet.
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/live-calls"))));
  const platform::Response reply = co_await std::move(sending);
  co_return MyLiveCalls::fromJson(objectOf(reply));
}

QCoro::Task<ParkSlots> fetchParkSlots(std::shared_ptr<core::ApiClient> api) {
  auto reading = apiOf(api).read<ParkSlots>(QStringLiteral("GET"), core::ApiPath(QStringLiteral("park-slots")));
  co_return co_await std::move(reading);
}

QCoro::Task<RecordingLink> recordingLink(std::shared_ptr<core::ApiClient> api, QString recordingId) {
  // Yields a link and not the recording itself. The link's url may be relative, which
  // downloadRecordingBytes handles.
  auto reading = apiOf(api).read<RecordingLink>(
      QStringLiteral("POST"),
      core::ApiPath(QStringLiteral("recordings")).id(recordingId).seg(QStringLiteral("download-url")));
  co_return co_await std::move(reading);
}

// Makes two requests in order: one for the link, one for the content. The whole recording ends up
// in memory, since the result is a single QByteArray.
QCoro::Task<QByteArray> downloadRecordingBytes(std::shared_ptr<core::ApiClient> api, QString recordingId) {
  auto linking = recordingLink(api, recordingId);
  const RecordingLink link = co_await std::move(linking);
  QString url = link.url;
  if (!url.startsWith(u"http")) url = api->baseUrl() + (url.startsWith(u'/') ? u""_qs : u"/"_qs) + url;
  const QUrl target(url);
  // The check below works on the completed URL, so a link that was relative counts as the server's
  // own origin and is not held to the https rule.
  const QUrl base(api->baseUrl());
  // The main client's interceptor adds the token only for the server's own origin; a link to
  // another host must at least not travel in the clear.
  if (!core::isSameOrigin(target, base) && !core::isSecureOrLoopback(target))
    throw std::runtime_error("recording link is not https");
  platform::RequestOptions request;
  request.method = QStringLiteral("GET");
  // The path is a full URL here, percent-encoded so that spaces and non-ASCII characters in the
  // link stay valid in the request.
  request.path = target.toString(QUrl::FullyEncoded);
  // Must match the field read below: the content is taken from reply.bytes, not from a parsed
  // body.
  request.responseType = platform::ResponseType::bytes;
  auto fetching = api->httpClient()->fetch(std::move(request));
  const platform::Response reply = co_await std::move(fetching);
  co_return reply.bytes;
}

// --- local features

QSet<CallFeature> LocalCallFeatures::features() const {
  // The actions missing from this set still exist as methods, but they throw with the flag set.
  return {CallFeature::blindTransfer, CallFeature::attendedTransfer, CallFeature::park};
}

// The engine is looked up for each action, because there may be none at that moment. engineFor
// then picks the engine of the line that holds the call. Only a SipEngineException becomes a
// feature failure with the engine's text; other exceptions pass through.
QCoro::Task<void> LocalCallFeatures::blindTransfer(QString callId, QString target) {
  MultiLineSipEngine* engine = engine_ ? engine_() : nullptr;
  if (!engine) throw CallFeatureException(CallFeature::blindTransfer);
  try {
    auto transferring = engine->engineFor(callId).transfers().transfer(callId, target);
    co_await std::move(transferring);
  } catch (const SipEngineException& e) {
    throw CallFeatureException(CallFeature::blindTransfer, false, QString::fromStdString(e.what()));
  }
}

// The engine is chosen by callId alone; otherCallId is just handed on to it.
QCoro::Task<void> LocalCallFeatures::attendedTransfer(QString callId, QString otherCallId) {
  MultiLineSipEngine* engine = engine_ ? engine_() : nullptr;
  if (!engine) throw CallFeatureException(CallFeature::attendedTransfer);
  try {
    auto transferring = engine->engineFor(callId).transfers().attendedTransfer(callId, otherCallId);
    co_await std::move(transferring);
  } catch (const SipEngineException& e) {
    throw CallFeatureException(CallFeature::attendedTransfer, false, QString::fromStdString(e.what()));
  }
}

// Turns the orbit number into a dial code through the plan that applies to this call, then parks
// with that code. The code is returned because a caller cannot work it out without the same plan.
QCoro::Task<QString> LocalCallFeatures::park(QString callId, int orbit) {
  MultiLineSipEngine* engine = engine_ ? engine_() : nullptr;
  if (!engine) throw CallFeatureException(CallFeature::park);
  // This default-constructed plan is used when no planFor_ was given. Otherwise the plan is
  // fetched per call, since an extra line's account can have other codes than the main one.
  ParkDialPlan plan;
  if (planFor_) {
    auto planning = planFor_(callId);
    plan = co_await std::move(planning);
  }
  const QString code = plan.parkCode(orbit);
  try {
    auto transferring = engine->engineFor(callId).transfers().park(callId, code);
    co_await std::move(transferring);
  } catch (const SipEngineException& e) {
    throw CallFeatureException(CallFeature::park, false, QString::fromStdString(e.what()));
  }
  co_return code;
}

// The unreachable co_return is what makes this function a coroutine: the exception is stored in
// the task and surfaces when the task is awaited. Without it the throw would happen at the call
// itself, before there is a task. The same holds for the stubs down to addToConference.
QCoro::Task<void> LocalCallFeatures::setRecording(QString, bool) {
  throw CallFeatureException(CallFeature::record, true);
  co_return;
}
QCoro::Task<void> LocalCallFeatures::pauseRecording(QString, bool) {
  throw CallFeatureException(CallFeature::record, true);
  co_return;
}
QCoro::Task<QString> LocalCallFeatures::recordingState(QString) {
  throw CallFeatureException(CallFeature::record, true);
  co_return QString();
}
QCoro::Task<void> LocalCallFeatures::startVideoConference(QString) {
  throw CallFeatureException(CallFeature::videoConference, true);
  co_return;
}
QCoro::Task<void> LocalCallFeatures::endVideoConference(QString) {
  throw CallFeatureException(CallFeature::videoConference, true);
  co_return;
}
QCoro::Task<void> LocalCallFeatures::conference(QList<QString>) {
  throw CallFeatureException(CallFeature::conference, true);
  co_return;
}
QCoro::Task<void> LocalCallFeatures::addToConference(QString, QString, std::optional<QString>) {
  throw CallFeatureException(CallFeature::conference, true);
  co_return;
}

// --- server features

QSet<CallFeature> ServerCallFeatures::features() const {
  // Transfers and park are listed too, but they are passed to local_ and so still need a SIP
  // engine; recording and both kinds of conference need the server.
  return {CallFeature::blindTransfer, CallFeature::attendedTransfer, CallFeature::park,
          CallFeature::record,        CallFeature::conference,       CallFeature::videoConference};
}

// A call on an extra line is known to that account's server, so the line's client is tried first.
// A null answer means the call is not on an extra line, and active_ serves it.
std::shared_ptr<core::ApiClient> ServerCallFeatures::facadeFor(const QString& callId) const {
  if (lineFacadeFor_)
    if (auto line = lineFacadeFor_(callId)) return line;
  return active_;
}

QCoro::Task<QString> ServerCallFeatures::resolveServerCallId(QString callId) {
  // Keyed by SIP call id, so a second action on the same call skips the lookup request.
  if (lookups_.contains(callId)) co_return lookups_.value(callId);
  auto looking = lookupServerCallId(facadeFor(callId), callId);
  const QString id = co_await std::move(looking);
  // Stored only after a successful reply, so a failed lookup is tried again by the next action.
  // Two overlapping first uses may both ask the server; the later reply then overwrites the entry.
  lookups_.insert(callId, id);
  co_return id;
}

// Not a coroutine: it returns the local task as it is, so failures arrive just as
// LocalCallFeatures raises them. The next two methods work the same way.
QCoro::Task<void> ServerCallFeatures::blindTransfer(QString callId, QString target) {
  return local_->blindTransfer(std::move(callId), std::move(target));
}
QCoro::Task<void> ServerCallFeatures::attendedTransfer(QString callId, QString otherCallId) {
  return local_->attendedTransfer(std::move(callId), std::move(otherCallId));
}
QCoro::Task<QString> ServerCallFeatures::park(QString callId, int orbit) {
  return local_->park(std::move(callId), orbit);
}

// Shared by start, stop, pause and resume, which differ only in the action text. Only HTTP
// failures are translated; anything else leaves the try block untouched.
QCoro::Task<RecordingState> ServerCallFeatures::command(QString callId, QString action) {
  std::exception_ptr failure;
  try {
    auto resolving = resolveServerCallId(callId);
    const QString id = co_await std::move(resolving);
    // Values that do not apply are sent as explicit JSON nulls, not left out. Pause sends action
    // "pause", mask_dtmf null and reason "pci"; start sends null for both.
    const QJsonObject body{{QStringLiteral("action"), action},
                           {QStringLiteral("mask_dtmf"), QJsonValue()},
                           {QStringLiteral("reason"), action == u"pause" ? QJsonValue(u"pci"_qs) : QJsonValue()}};
    auto sending = apiOf(facadeFor(callId))
                       .read<RecordingState>(QStringLiteral("POST"), callPath(id, QStringLiteral("recording")), body);
    // Awaited inside the try, so a failure that arrives while the reply is pending is still caught
    // here.
    co_return co_await std::move(sending);
  } catch (const platform::HttpException&) {
    failure = std::current_exception();
  }
  // Reached only with failure set, since success has already returned. A 404 can mean a remembered
  // id is stale, so the ids of all calls are dropped and looked up again when next needed. The
  // failed action itself is not repeated.
  throwFeatureFailure(CallFeature::record, failure, [this] { lookups_.clear(); });
}

// The state in the server's reply is discarded; a caller that wants it asks recordingState.
QCoro::Task<void> ServerCallFeatures::setRecording(QString callId, bool on) {
  auto sending = command(std::move(callId), on ? QStringLiteral("start") : QStringLiteral("stop"));
  co_await std::move(sending);
}

QCoro::Task<void> ServerCallFeatures::pauseRecording(QString callId, bool pause) {
  auto sending = command(std::move(callId), pause ? QStringLiteral("pause") : QStringLiteral("resume"));
  co_await std::move(sending);
}

// Reads from the same path that command posts to, and asks the server each time, so no recording
// state is kept here.
QCoro::Task<QString> ServerCallFeatures::recordingState(QString callId) {
  std::exception_ptr failure;
  try {
    auto resolving = resolveServerCallId(callId);
    const QString id = co_await std::move(resolving);
    auto reading =
        apiOf(facadeFor(callId)).read<RecordingState>(QStringLiteral("GET"), callPath(id, QStringLiteral("recording")));
    const RecordingState state = co_await std::move(reading);
    co_return state.state;
  } catch (const platform::HttpException&) {
    failure = std::current_exception();
  }
  throwFeatureFailure(CallFeature::record, failure, [this] { lookups_.clear(); });
}

QCoro::Task<void> ServerCallFeatures::startVideoConference(QString callId) {
  std::exception_ptr failure;
  try {
    auto resolving = resolveServerCallId(callId);
    const QString id = co_await std::move(resolving);
    auto making = apiOf(facadeFor(callId))
                      .read<ConferenceRef>(QStringLiteral("POST"), callPath(id, QStringLiteral("video-conference")));
    const ConferenceRef ref = co_await std::move(making);
    // Remembered under the SIP call id, so addToConference can later find the conference from this
    // call as host.
    conferences_.insert(callId, ref.conferenceId);
    co_return;
  } catch (const platform::HttpException&) {
    failure = std::current_exception();
  }
  throwFeatureFailure(CallFeature::videoConference, failure, [this] { lookups_.clear(); });
}

QCoro::Task<void> ServerCallFeatures::endVideoConference(QString callId) {
  std::exception_ptr failure;
  try {
    auto resolving = resolveServerCallId(callId);
    const QString id = co_await std::move(resolving);
    auto splitting = apiOf(facadeFor(callId)).call(QStringLiteral("POST"), callPath(id, QStringLiteral("split")));
    co_await std::move(splitting);
    // Runs only after the server accepted the split; after a failure the entry stays, so the call
    // still counts as part of its conference. Entries of other calls are not touched.
    conferences_.remove(callId);
    co_return;
  } catch (const platform::HttpException&) {
    failure = std::current_exception();
  }
  throwFeatureFailure(CallFeature::videoConference, failure, [this] { lookups_.clear(); });
}

QCoro::Task<void> ServerCallFeatures::conference(QList<QString> callIds) {
  // The request joins one call with one other, so a list of none, one or three is refused before
  // anything is sent. More calls come in through addToConference.
  if (callIds.size() != 2) throw CallFeatureException(CallFeature::conference, true);
  const QString a = callIds[0], b = callIds[1];
  // Calls of two lines live on two servers: nothing can join them.
  if (facadeFor(a) != facadeFor(b)) throw CallFeatureException(CallFeature::conference, true);
  std::exception_ptr failure;
  try {
    auto resolvingA = resolveServerCallId(a);
    const QString idA = co_await std::move(resolvingA);
    auto resolvingB = resolveServerCallId(b);
    const QString idB = co_await std::move(resolvingB);
    // The first call is in the path and the second in the body: ids 5 and 8 post to
    // calls/5/conference with with_call_id 8.
    auto merging = apiOf(facadeFor(a))
                       .read<ConferenceRef>(QStringLiteral("POST"), callPath(idA, QStringLiteral("conference")),
                                            QJsonObject{{QStringLiteral("with_call_id"), idB}});
    const ConferenceRef ref = co_await std::move(merging);
    // Both calls get the entry, so either one can act as host for a later addition.
    conferences_.insert(a, ref.conferenceId);
    conferences_.insert(b, ref.conferenceId);
    co_return;
  } catch (const platform::HttpException&) {
    failure = std::current_exception();
  }
  throwFeatureFailure(CallFeature::conference, failure, [this] { lookups_.clear(); });
}

QCoro::Task<void> ServerCallFeatures::addToConference(QString hostCallId, QString callId,
                                                      std::optional<QString> knownConferenceId) {
  // A remembered conference wins over the one the caller passes: if the host is stored with 7 and
  // the caller gives 9, 7 is used. With neither, the action is refused without a request.
  const std::optional<QString> conferenceId =
      conferences_.contains(hostCallId) ? std::optional<QString>(conferences_.value(hostCallId)) : knownConferenceId;
  if (!conferenceId) throw CallFeatureException(CallFeature::conference, true);
  if (facadeFor(hostCallId) != facadeFor(callId)) throw CallFeatureException(CallFeature::conference, true);
  std::exception_ptr failure;
  try {
    auto resolving = resolveServerCallId(callId);
    const QString id = co_await std::move(resolving);
    auto adding =
        apiOf(facadeFor(callId))
            .call(QStringLiteral("POST"),
                  core::ApiPath(QStringLiteral("calls/conference")).id(*conferenceId).seg(QStringLiteral("add")),
                  QJsonObject{{QStringLiteral("call_id"), id}});
    co_await std::move(adding);
    // The host is stored as well, because its id may have come from the caller; the next addition
    // then no longer depends on that argument.
    conferences_.insert(hostCallId, *conferenceId);
    conferences_.insert(callId, *conferenceId);
    co_return;
  } catch (const platform::HttpException&) {
    failure = std::current_exception();
  }
  throwFeatureFailure(CallFeature::conference, failure, [this] { lookups_.clear(); });
}

// --- providers

namespace {}  // namespace

// Gives the default plan both for a null client, without a request, and when the dial codes cannot
// be fetched, so parking does not fail for lack of codes.
QCoro::Task<ParkDialPlan> fetchParkDialPlan(std::shared_ptr<core::ApiClient> api) {
  if (!api) co_return ParkDialPlan{};
  QCoro::Task<ParkDialPlan> fetching = platform::valueOr(
      [&]() -> QCoro::Task<ParkDialPlan> {
        auto asking = api->group<recents::DialCodesApi>().fetchDialCodes();
        const recents::DialCodes codes = co_await std::move(asking);
        const recents::ParkCodes park = recents::parkCodesOf(codes);
        co_return ParkDialPlan{park.prefix, park.park, park.unpark, park.orbits};
      },
      ParkDialPlan{}, "call.features", "no dial codes, the default park plan applies");
  co_return co_await std::move(fetching);
}

namespace {

QCoro::Task<ParkDialPlan> planOf(std::shared_ptr<core::ApiClient> api) { return fetchParkDialPlan(std::move(api)); }

// Pairs the account's own HTTP client with its server URL, so requests about an extra line's call
// go to that account's server.
std::shared_ptr<core::ApiClient> accountFacade(platform::ProviderContainer& container, const QString& accountId) {
  return std::make_shared<core::ApiClient>(container.read(core::accountHttpClientProvider(accountId)),
                                           container.read(core::accountServerUrlProvider(accountId)));
}

}  // namespace

// Watching the auth state makes the plan follow sign-in and sign-out. Without a user session the
// null client leads to the default plan and no request is sent.
const platform::FutureProvider<ParkDialPlan> parkDialPlanProvider(QStringLiteral("parkDialPlan"),
                                                                  [](platform::Ref& ref) -> QCoro::Task<ParkDialPlan> {
                                                                    const auth::AuthState auth =
                                                                        ref.watch(auth::authStateProvider);
                                                                    if (!auth::hasUserSession(auth))
                                                                      return planOf(nullptr);
                                                                    return planOf(ref.watch(core::apiClientProvider));
                                                                  });

const platform::FutureProvider<QSet<int>> occupiedOrbitsProvider(
    QStringLiteral("occupiedOrbits"), [](platform::Ref& ref) -> QCoro::Task<QSet<int>> {
      const bool userSession = auth::hasUserSession(ref.watch(auth::authStateProvider));
      std::shared_ptr<core::ApiClient> api = userSession ? ref.watch(core::apiClientProvider) : nullptr;
      // The inner coroutine captures nothing and takes the client as a parameter, which is copied
      // into its frame. It therefore does not rely on ref, which is only used before this point.
      return [](std::shared_ptr<core::ApiClient> a) -> QCoro::Task<QSet<int>> {
        // Fails instead of giving an empty set, which would read as every orbit being free.
        if (!a) throw std::runtime_error("no user session");
        QCoro::Task<ParkSlots> reading = fetchParkSlots(a);
        const ParkSlots parked = co_await std::move(reading);
        QSet<int> out;
        // A slot that is listed without calls is free: if slots 1 and 3 hold calls and slot 2 is
        // empty, the result is {1, 3}.
        for (const ParkSlot& slot : parked.orbitSlots)
          if (!slot.calls.isEmpty()) out.insert(static_cast<int>(slot.orbit));
        co_return out;
      }(std::move(api));
    });

// The watched values decide which service is built; a change in either builds a new one, which
// does not take over the ids its predecessor had gathered. The lambdas capture the container and
// not ref, because they run later, when an action is called, so the container has to outlive the
// service.
const platform::Provider<std::shared_ptr<CallFeaturesService>> callFeaturesServiceProvider(
    QStringLiteral("callFeaturesService"), [](platform::Ref& ref) -> std::shared_ptr<CallFeaturesService> {
      platform::ProviderContainer* container = &ref.container();
      const bool userSession = auth::hasUserSession(ref.watch(auth::authStateProvider));
      // Selects only the online set, so other changes in the lines' state do not replace the
      // service.
      const QSet<QString> onlineLines = ref.watch(
          platform::select(accountLinesControllerProvider, [](const AccountLinesState& s) { return s.online; }));
      // Reads the engine at the time of use, so a service made before the engine existed still
      // finds it later.
      const auto engine = [container]() -> MultiLineSipEngine* {
        return container->readNotifier(phoneControllerProvider).lines();
      };
      // Empty when there is no engine or the call is not on an extra line; both cases lead to the
      // main account below.
      const auto lineAccountOf = [container, engine](const QString& callId) -> std::optional<QString> {
        MultiLineSipEngine* e = engine();
        if (!e || !e->isOnExtraLine(callId)) return std::nullopt;
        return e->lineOf(callId);
      };
      // Reads the session when a call is parked, with read and not watch, since this runs outside
      // the provider's own build.
      const auto planFor = [container, lineAccountOf](QString callId) -> QCoro::Task<ParkDialPlan> {
        const std::optional<QString> line = lineAccountOf(callId);
        if (line) return planOf(accountFacade(*container, *line));
        const bool user = auth::hasUserSession(container->read(auth::authStateProvider));
        return planOf(user ? container->read(core::apiClientProvider) : nullptr);
      };
      auto local = std::make_shared<LocalCallFeatures>(engine, planFor);
      // REST needs an account, so with no user session and no extra line online only the SIP
      // actions are offered.
      if (!userSession && onlineLines.isEmpty()) return local;
      // Gets the same local object for transfers and park. The null returned for a call that is
      // not on an extra line makes facadeFor use the main client.
      return std::make_shared<ServerCallFeatures>(
          local, container->read(core::apiClientProvider),
          [container, lineAccountOf](const QString& callId) -> std::shared_ptr<core::ApiClient> {
            const std::optional<QString> line = lineAccountOf(callId);
            if (!line) return nullptr;
            return accountFacade(*container, *line);
          });
    });

}  // namespace tarn::call
