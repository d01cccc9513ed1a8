#include "app/core/http/api_failure.h"

#include "app/core/http/auth_exception.h"
#include "app/platform/async/handled_failure.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace tarn::core {

namespace {

const QJsonValue* bodyOf(const platform::HttpException& f) { return f.response ? &f.response->data : nullptr; }

std::optional<int> statusOf(const platform::HttpException& f) {
  if (!f.response || f.response->statusCode <= 0) return std::nullopt;
  return f.response->statusCode;
}

QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

std::optional<QString> problemCode(const QJsonValue& body) {
  if (!body.isObject()) return std::nullopt;
  const QJsonValue c = body.toObject().value(QStringLiteral("code"));
  if (!c.isString()) return std::nullopt;
  return c.toString();
}

std::optional<QString> problemCode(const platform::Response& reply) {
  if (reply.data.isObject()) return problemCode(reply.data);
  return problemCode(QJsonValue(QJsonDocument::fromJson(reply.bytes).object()));
}

QString problemText(const QJsonValue& body) {
  if (body.isString()) return body.toString();
  if (!body.isObject()) return {};
  const QJsonObject o = body.toObject();
  QStringList parts;
  if (o.value(QStringLiteral("detail")).isString()) parts.append(o.value(QStringLiteral("detail")).toString());
  if (o.value(QStringLiteral("title")).isString()) parts.append(o.value(QStringLiteral("title")).toString());
  for (const QJsonValue& e : o.value(QStringLiteral("errors")).toArray()) {
    const QJsonValue m = e.toObject().value(QStringLiteral("message"));
    if (e.isObject() && m.isString()) parts.append(m.toString());
  }
  return parts.join(u' ');
}

bool isMissingRoute(const platform::HttpException& failure) {
  const auto status = statusOf(failure);
  if (status != 404 && status != 405) return false;
  const auto code = problemCode(*bodyOf(failure));
  return !code || code->isEmpty() || *code == u"VELK-ROUTE-NOT-FOUND" || *code == u"VELK-METHOD-NOT-ALLOWED";
}

bool isOutdatedStatus(std::optional<int> status, const std::optional<QString>& code, const QJsonValue& body) {
  if (!status) return false;
  switch (*status) {
    case 400:
    case 422: {
      const QString text = problemText(body).toLower();
      return text.contains(QLatin1String("unknown field")) || text.contains(QLatin1String("unknown variant"));
    }
    case 405:
    case 501:
      return true;
    case 404:
      return !code || *code == u"VELK-ROUTE-NOT-FOUND";
    default:
      return false;
  }
}

bool isServerOutdated(const platform::HttpException& failure) {
  const QJsonValue* body = bodyOf(failure);
  const QJsonValue none;
  return isOutdatedStatus(statusOf(failure), body ? problemCode(*body) : std::nullopt, body ? *body : none);
}

GoogleProblem googleIntegrationErrorKind(const std::optional<QString>& code) {
  if (!code) return GoogleProblem::generic;
  if (*code == u"VELK-INT-GOOGLE-NOT-CONNECTED" || *code == u"VELK-INT-GOOGLE-RECONNECT" ||
      *code == u"VELK-INT-GOOGLE-NOT-SET-UP")
    return GoogleProblem::connect;
  if (*code == u"VELK-INT-GOOGLE-OFF") return GoogleProblem::off;
  if (*code == u"VELK-INT-GOOGLE-MAIL-INVALID") return GoogleProblem::invalid;
  return GoogleProblem::generic;
}

GoogleIntegrationError GoogleIntegrationError::from(const platform::HttpException& failure) {
  const QJsonValue* body = bodyOf(failure);
  return GoogleIntegrationError(googleIntegrationErrorKind(body ? problemCode(*body) : std::nullopt));
}

QString GoogleIntegrationError::toString() const {
  return QStringLiteral("GoogleIntegrationError(") + types::memberName(problem) + u')';
}

ApiFailure ApiFailure::unreachableOnly() {
  ApiFailure f;
  f.unreachable = true;
  return f;
}

ApiFailure ApiFailure::unauthorizedOnly() {
  ApiFailure f;
  f.unauthorized = true;
  return f;
}

ApiFailure ApiFailure::from(const platform::HttpException& failure) {
  if (const auto* auth = failure.causeAs<auth::AuthException>())
    return auth->isTransient() ? unreachableOnly() : unauthorizedOnly();
  const auto status = statusOf(failure);
  if (!status) return unreachableOnly();
  ApiFailure f;
  f.status = status;
  if (const QJsonValue* body = bodyOf(failure)) f.code = problemCode(*body);
  f.forbidden = *status == 403;
  f.conflict = *status == 409;
  f.unauthorized = *status == 401;
  f.routeMissing = isMissingRoute(failure);
  f.outdated = isServerOutdated(failure);
  return f;
}

QString ApiFailure::toString() const {
  return QStringLiteral(
             "ApiFailure(forbidden: %1, outdated: %2, conflict: %3, unauthorized: %4, unreachable: %5, "
             "routeMissing: %6)")
      .arg(flag(forbidden), flag(outdated), flag(conflict), flag(unauthorized), flag(unreachable), flag(routeMissing));
}

QString ApiError::toString() const {
  return QStringLiteral("ApiError(code: %1, status: %2, unreachable: %3)")
      .arg(code, status ? QString::number(*status) : QStringLiteral("null"), flag(unreachable));
}

ApiError toApiError(std::exception_ptr thrown) {
  if (const auto* e = platform::errorAs<ApiError>(thrown)) return *e;
  if (const auto* e = platform::errorAs<platform::HttpException>(thrown)) {
    const auto status = statusOf(*e);
    std::optional<QString> code;
    if (e->response && e->response->data.isObject()) {
      const QJsonValue c = e->response->data.toObject().value(QStringLiteral("code"));
      // A code that is not text counts as absent.
      if (c.isString()) code = c.toString();
    }
    if (!code) code = isMissingRoute(*e) ? QStringLiteral("VELK-ROUTE-NOT-FOUND") : QString();
    return ApiError(*code, status, !status);
  }
  if (const auto* f = platform::errorAs<ApiFailure>(thrown)) {
    if (!f->status) return f->unreachable ? ApiError::timeoutForm() : ApiError::blankForm();
    const QString code = f->code ? *f->code : (f->routeMissing ? QStringLiteral("VELK-ROUTE-NOT-FOUND") : QString());
    return ApiError(code, f->status, false);
  }
  if (platform::errorAs<platform::TimeoutError>(thrown)) return ApiError::timeoutForm();
  return ApiError::blankForm();
}

ApiFailure toApiFailure(const std::exception_ptr& failure) {
  if (const auto* f = platform::errorAs<ApiFailure>(failure)) return *f;
  if (const auto* e = platform::errorAs<platform::HttpException>(failure)) return ApiFailure::from(*e);
  if (platform::errorAs<platform::TimeoutError>(failure)) return ApiFailure::unreachableOnly();
  return {};
}

QString versionTag(qint64 version) { return u'"' + QStringLiteral("v") + QString::number(version) + u'"'; }

}  // namespace tarn::core
