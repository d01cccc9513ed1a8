// Fuzzes the reading of a refused REST reply: the first byte picks the status, the second the
// content type, the rest is the body. The body is read as the client reads it, then every
// decoder of the failure runs; the code they report is the body's own "code" text or none.
#include "app/core/http/api_failure.h"
#include "app/core/http/console_errors.h"
#include "app/platform/http/response_body.h"
#include "fuzz/fuzz_check.h"

#include <QtCore/QJsonObject>

#include <array>

using namespace tarn;
using tarn::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static constexpr std::array kStatus{400, 401, 403, 404, 405, 409, 410, 422, 429, 500, 501, 503};
  static const std::array<QString, 4> kType{QStringLiteral("application/problem+json"),
                                            QStringLiteral("application/json; charset=utf-8"),
                                            QStringLiteral("text/plain"), QString()};
  platform::Response reply;
  reply.statusCode = kStatus[data[0] % kStatus.size()];
  if (!kType[data[1] % kType.size()].isEmpty())
    reply.headers.add(QStringLiteral("Content-Type"), kType[data[1] % kType.size()]);
  const QByteArray body = tarn::fuzz::bytesOf(data + 2, size - 2);
  platform::fillResponseBody(reply, body, platform::ResponseType::json);
  platform::Response raw = reply;
  platform::fillResponseBody(raw, body, platform::ResponseType::bytes);
  raw.data = QJsonValue();

  const QJsonValue code = reply.data.toObject().value(QStringLiteral("code"));
  const std::optional<QString> expected = code.isString() ? std::optional(code.toString()) : std::nullopt;
  check(core::problemCode(reply.data) == expected, "a problem code that is not the body's");
  check(core::problemCode(reply) == expected, "the reply's problem code is not the body's");
  (void)core::problemCode(raw);
  (void)core::problemText(reply.data);

  const platform::HttpException failure(platform::HttpFailureKind::badResponse, {}, reply, QStringLiteral("refused"));
  const core::ApiFailure f = core::ApiFailure::from(failure);
  check(f.status == reply.statusCode && f.code == expected && !f.unreachable, "a failure unlike its reply");
  (void)core::GoogleIntegrationError::from(failure);
  for (const std::exception_ptr& thrown : {std::make_exception_ptr(failure), std::make_exception_ptr(f)}) {
    const core::ApiError e = core::toApiError(thrown);
    check(e.status == reply.statusCode && !e.unreachable, "an error unlike its reply");
    check(!expected || e.code == *expected, "an error code that is not the body's");
    check(!core::consoleErrorKey(e).isEmpty(), "an error without a text");
    (void)core::isOutdatedServerError(e);
  }
  return 0;
}
