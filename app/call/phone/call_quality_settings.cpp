/*
 * Reads the server's call-quality limits and converts them to the units of the engine's
 * thresholds. fetchQualityThresholds() runs the whole path, from request through strict decoding
 * to conversion, and any failure along it ends as an empty result.
 */
#include "app/call/phone/call_quality_settings.h"

#include "app/core/records/cursor_page.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

#include <cmath>

namespace tarn::call {

namespace {
qint64 wholeNumber(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  // A missing key yields an undefined value, which fails isDouble() as a string would. The bound
  // keeps the cast below defined, and up to 1e15 a double still holds every whole number exactly.
  if (!v.isDouble() || !std::isfinite(v.toDouble()) || std::fabs(v.toDouble()) > 1e15)
    throw core::DecodeError(
        QStringLiteral("CallQualitySettings: \"%1\" is missing or not a number").arg(QLatin1String(key)).toStdString());
  // Cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2.
  return static_cast<qint64>(std::trunc(v.toDouble()));
}
}  // namespace

CallQualitySettings CallQualitySettings::fromJson(const QJsonObject& o) {
  CallQualitySettings s;
  s.jitterPoorMs = wholeNumber(o, "jitter_poor_ms");
  s.jitterWarnMs = wholeNumber(o, "jitter_warn_ms");
  s.lossPoorPercent = wholeNumber(o, "loss_poor_percent");
  s.lossWarnPercent = wholeNumber(o, "loss_warn_percent");
  s.rttPoorMs = wholeNumber(o, "rtt_poor_ms");
  s.rttWarnMs = wholeNumber(o, "rtt_warn_ms");
  return s;
}

QJsonObject CallQualitySettings::toJson() const {
  return {{QStringLiteral("jitter_poor_ms"), jitterPoorMs},
          {QStringLiteral("jitter_warn_ms"), jitterWarnMs},
          {QStringLiteral("loss_poor_percent"), lossPoorPercent},
          {QStringLiteral("loss_warn_percent"), lossWarnPercent},
          {QStringLiteral("rtt_poor_ms"), rttPoorMs},
          {QStringLiteral("rtt_warn_ms"), rttWarnMs}};
}

sip::QualityThresholds CallQualitySettings::thresholds() const {
  sip::QualityThresholds t;
  // The conversion to double comes before the division; in whole numbers 5 / 100 would be 0
  // instead of 0.05. Likewise 30 ms of jitter becomes 0.03 s.
  t.lossPoor = double(lossPoorPercent) / 100;
  t.lossWarn = double(lossWarnPercent) / 100;
  t.jitterPoor = double(jitterPoorMs) / 1000;
  t.jitterWarn = double(jitterWarnMs) / 1000;
  t.rttPoor = double(rttPoorMs) / 1000;
  t.rttWarn = double(rttWarnMs) / 1000;
  // Fixed here; the server's settings have no key for it.
  t.minPackets = 20;
  return t;
}

QCoro::Task<CallQualitySettings> CallQualityApi::settings() const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("call-quality/settings")));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return CallQualitySettings::fromJson(objectOf(reply));
}

QCoro::Task<std::optional<sip::QualityThresholds>> fetchQualityThresholds(std::shared_ptr<core::ApiClient> api) {
  if (!api) co_return std::nullopt;
  // The lambda captures api by reference, which holds because this coroutine keeps its frame until
  // the reading has been awaited. A DecodeError from a malformed reply takes the same way out as a
  // failed request.
  QCoro::Task<std::optional<sip::QualityThresholds>> reading = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<sip::QualityThresholds>> {
        QCoro::Task<CallQualitySettings> asking = api->group<CallQualityApi>().settings();
        const CallQualitySettings s = co_await std::move(asking);
        co_return s.thresholds();
      },
      std::optional<sip::QualityThresholds>(), "call.phone", "the built-in quality limits apply");
  co_return co_await std::move(reading);
}

}  // namespace tarn::call
