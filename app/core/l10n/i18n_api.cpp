#include "app/core/l10n/i18n_api.h"

#include "app/platform/http/http_client.h"

#include <QtCore/QDebug>
#include <QtCore/QUrl>

namespace tarn::core {
namespace {

platform::RequestOptions i18nRequest(const I18nApi& api, const QString& base, const QString& path) {
  platform::RequestOptions o = api.client->newRequest(QStringLiteral("GET"), path);
  o.baseUrl = base;
  o.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
  o.sendTimeout = kI18nRequestTimeout;
  o.receiveTimeout = kI18nRequestTimeout;
  // Parsed here: a reply that is not a JSON object must read as empty, not fail.
  o.responseType = platform::ResponseType::bytes;
  return o;
}

QString currentBase(const I18nApi& api) { return api.baseUrl ? api.baseUrl().trimmed() : QString(); }

// The failure kind and status only: never the address or the body.
QString describeFailure(const platform::HttpException& e) {
  QString out = platform::toString(e.kind);
  if (e.response) out += QStringLiteral(" %1").arg(e.response->statusCode);
  return out;
}

}  // namespace

std::shared_ptr<platform::HttpClient> makeI18nHttpClient() {
  auto options = std::make_shared<platform::BaseOptions>();
  options->connectTimeout = std::chrono::seconds(10);
  return std::make_shared<platform::HttpClient>(options);
}

QCoro::Task<std::optional<ServerTexts>> fetchServerTexts(I18nApi api, QString tag) {
  const QString base = currentBase(api);
  if (base.isEmpty() || !api.client) co_return std::nullopt;
  // A dot-segment would be resolved away by the URL and name another route.
  if (tag.isEmpty() || tag == u"." || tag == u"..") co_return std::nullopt;
  platform::RequestOptions o =
      i18nRequest(api, base, QStringLiteral("/api/v1/i18n/") + QString::fromLatin1(QUrl::toPercentEncoding(tag)));
  o.query.add(QStringLiteral("surface"), QStringLiteral("app"));
  o.query.add(QStringLiteral("layers"), QStringLiteral("true"));
  platform::Response response;
  try {
    response = co_await api.client->fetch(std::move(o));
  } catch (const platform::HttpException& e) {
    if (e.kind != platform::HttpFailureKind::cancel)
      qInfo().noquote() << "[l10n] no server texts for" << tag << "- the shipped texts serve:" << describeFailure(e);
    co_return std::nullopt;
  }
  co_return ServerTexts::fromJson(response.bytes);
}

QCoro::Task<std::vector<ServerLocale>> fetchServerLocales(I18nApi api) {
  const QString base = currentBase(api);
  if (base.isEmpty() || !api.client) co_return std::vector<ServerLocale>{};
  platform::Response response;
  try {
    response = co_await api.client->fetch(i18nRequest(api, base, QStringLiteral("/api/v1/i18n")));
  } catch (const platform::HttpException& e) {
    if (e.kind != platform::HttpFailureKind::cancel)
      qInfo().noquote() << "[l10n] the server's languages were not read:" << describeFailure(e);
    co_return std::vector<ServerLocale>{};
  }
  co_return parseServerLocales(response.bytes);
}

ServerTextsFetcher serverTextsFetcher(I18nApi api) {
  return [api](const QString& tag) { return fetchServerTexts(api, tag); };
}

}  // namespace tarn::core
