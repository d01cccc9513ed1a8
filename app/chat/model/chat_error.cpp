#include "app/chat/model/chat_error.h"

#include "app/core/http/api_failure.h"
#include "app/types/enums/text_form.h"

#include <QtCore/QJsonObject>

namespace tarn::chat {

namespace {
constexpr qsizetype kMaxDetail = 300;

std::optional<int> statusOf(const platform::HttpException& f) {
  if (!f.response || f.response->statusCode <= 0) return std::nullopt;
  return f.response->statusCode;
}

QJsonValue bodyOf(const platform::HttpException& f) { return f.response ? f.response->data : QJsonValue(); }
}  // namespace

ChatErrorKind ChatError::kindForStatus(std::optional<int> status) {
  if (!status) return ChatErrorKind::generic;
  switch (*status) {
    case 400:
    case 413:
    case 415:
    case 422:
      return ChatErrorKind::fileRefused;
    case 403:
      return ChatErrorKind::forbidden;
    case 429:
      return ChatErrorKind::busy;
    default:
      return ChatErrorKind::generic;
  }
}

ChatError ChatError::kindAndCode(const platform::HttpException& failure) {
  ChatError e;
  e.kind = kindForStatus(statusOf(failure));
  const QJsonValue body = bodyOf(failure);
  if (body.isObject() && body.toObject().value(QLatin1String("code")).isString())
    e.code = body.toObject().value(QLatin1String("code")).toString();
  return e;
}

ChatError ChatError::fromHttp(const platform::HttpException& failure) {
  ChatError e = kindAndCode(failure);
  e.status = statusOf(failure);
  e.detail = problemDetailText(bodyOf(failure));
  e.outdated = core::isServerOutdated(failure);
  return e;
}

QString ChatError::toString() const {
  types::TextForm form(u"ChatError");
  form.add(u"kind: ", kind);
  if (code) form.add(u"code: ", *code);
  if (status) form.add(u"status: ", *status);
  if (detail) form.add(u"detail: ", *detail);
  form.add(u"outdated: ", outdated);
  return form.str();
}

std::optional<QString> problemDetailText(const QJsonValue& body) {
  if (!body.isObject()) return std::nullopt;
  const QJsonValue detail = body.toObject().value(QLatin1String("detail"));
  if (!detail.isString()) return std::nullopt;
  const QString trimmed = detail.toString().trimmed();
  if (trimmed.isEmpty() || trimmed.size() > kMaxDetail) return std::nullopt;
  return trimmed;
}

}  // namespace tarn::chat
