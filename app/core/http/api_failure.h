#pragma once
// Failures of REST calls, as the features see them.
//
// - ApiFailure: six flags made from a transport failure (ApiFailure::from). runApiCall() turns
//   every HttpException of an action into one; other exceptions pass unchanged.
//   fetchListViaApi() runs a REST group's whole-list call the same way.
// - ApiError: the admin console's normalised error {code, status, unreachable}; toApiError()
//   accepts any thrown value, guardAdminCall() converts every failure of an action.
// - problemText / problemCode read an application/problem+json body of any shape.
// - GoogleIntegrationError: the failure of a call of the server's Google integration, one
//   GoogleProblem from the reply's problem code; runGoogleApiCall() converts transport failures.
// An AuthException that caused a failure counts as unreachable when it is transient (the
// server could not be asked or did not answer), as unauthorized otherwise.

#include "app/platform/async/map_failures.h"
#include "app/platform/async/timeout_error.h"
#include "app/platform/http/http_types.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace tarn::core {

std::optional<QString> problemCode(const QJsonValue& body);
// The same of a reply whose body may not have been decoded (then its bytes are read as JSON).
std::optional<QString> problemCode(const platform::Response& reply);
QString problemText(const QJsonValue& body);

// 404 or 405 whose problem code is absent, empty, "VELK-ROUTE-NOT-FOUND" or "VELK-METHOD-NOT-ALLOWED".
bool isMissingRoute(const platform::HttpException& failure);
bool isOutdatedStatus(std::optional<int> status, const std::optional<QString>& code, const QJsonValue& body);
bool isServerOutdated(const platform::HttpException& failure);

struct ApiFailure : std::exception {
  bool forbidden = false;
  bool outdated = false;
  bool conflict = false;
  bool unauthorized = false;
  bool unreachable = false;
  bool routeMissing = false;
  // What toApiError needs of the reply (not part of equality): its status (none without a
  // reply) and its problem code (none when the body names none).
  std::optional<int> status;
  std::optional<QString> code;

  static ApiFailure from(const platform::HttpException& failure);
  static ApiFailure unreachableOnly();
  static ApiFailure unauthorizedOnly();
  QString toString() const;
  const char* what() const noexcept override { return "ApiFailure"; }
  bool operator==(const ApiFailure& o) const {
    return forbidden == o.forbidden && outdated == o.outdated && conflict == o.conflict &&
           unauthorized == o.unauthorized && unreachable == o.unreachable && routeMissing == o.routeMissing;
  }
};

namespace detail {
// Awaits the action; an HttpException is replaced by what `map` makes of it, anything else is
// rethrown unchanged.
template <typename T, typename Map>
QCoro::Task<T> mapHttpFailures(std::function<QCoro::Task<T>()> action, Map map) {
  return platform::mapAllFailures<T>(std::move(action), [map = std::move(map)](std::exception_ptr thrown) {
    try {
      std::rethrow_exception(thrown);
    } catch (const platform::HttpException& e) {
      throw map(e);
    }
  });
}
}  // namespace detail

// Awaits the action; an HttpException becomes ApiFailure::from of it, anything else is rethrown.
template <typename T>
QCoro::Task<T> runApiCall(std::function<QCoro::Task<T>()> action) {
  return detail::mapHttpFailures<T>(std::move(action),
                                    [](const platform::HttpException& e) { return ApiFailure::from(e); });
}

// Runs a REST group's whole-list call (say, every page of the directory) inside runApiCall, so a
// transport failure of any of its requests arrives as ApiFailure; a reply that does not decode
// passes unchanged. The group is held until the call ends.
template <typename Group, typename ListCall>
requires std::invocable<ListCall&, Group&>
auto fetchListViaApi(std::shared_ptr<Group> group, ListCall listCall) {
  using Value = typename std::invoke_result_t<ListCall&, Group&>::value_type;
  return runApiCall<Value>(
      [group = std::move(group), listCall = std::move(listCall)]() mutable { return listCall(*group); });
}

using types::GoogleProblem;

// The problem a Google-integration code names; none or an unknown code is `generic`.
GoogleProblem googleIntegrationErrorKind(const std::optional<QString>& code);

struct GoogleIntegrationError : std::exception {
  GoogleProblem problem = GoogleProblem::generic;

  explicit GoogleIntegrationError(GoogleProblem p) : problem(p) {}
  // The problem of a transport failure: the code of the reply body when it is a map.
  static GoogleIntegrationError from(const platform::HttpException& failure);
  QString toString() const;  // "GoogleIntegrationError(connect)"
  const char* what() const noexcept override { return "GoogleIntegrationError"; }
  bool operator==(const GoogleIntegrationError& o) const { return problem == o.problem; }
};

// Awaits the action; every HttpException (also one without a reply) becomes a
// GoogleIntegrationError, anything else is rethrown.
template <typename T>
QCoro::Task<T> runGoogleApiCall(std::function<QCoro::Task<T>()> action) {
  return detail::mapHttpFailures<T>(std::move(action),
                                    [](const platform::HttpException& e) { return GoogleIntegrationError::from(e); });
}

struct ApiError : std::exception {
  QString code;               // server code; "VELK-ROUTE-NOT-FOUND" for a missing route without one
  std::optional<int> status;  // none when no reply arrived
  bool unreachable = false;

  ApiError() = default;
  ApiError(QString c, std::optional<int> s, bool u) : code(std::move(c)), status(s), unreachable(u) {}
  static ApiError timeoutForm() { return ApiError({}, std::nullopt, true); }
  static ApiError blankForm() { return ApiError({}, std::nullopt, false); }
  QString toString() const;
  const char* what() const noexcept override { return "ApiError"; }
  bool operator==(const ApiError& o) const {
    return code == o.code && status == o.status && unreachable == o.unreachable;
  }
};

// An ApiFailure converts with the status and code it kept, so a 403 made by runApiCall stays
// a 403.
ApiError toApiError(std::exception_ptr thrown);

template <typename T>
QCoro::Task<T> guardAdminCall(std::function<QCoro::Task<T>()> action) {
  return platform::mapAllFailures<T>(std::move(action), [](std::exception_ptr thrown) { throw toApiError(thrown); });
}

// The If-Match value of an object version: "\"v" + version + "\"".
QString versionTag(qint64 version);

}  // namespace tarn::core
