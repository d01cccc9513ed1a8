#include "app/core/http/client_chain.h"

#include <vector>

namespace tarn::core {

using platform::HttpClient;

std::shared_ptr<platform::BaseOptions> accountBaseOptions() {
  auto o = std::make_shared<platform::BaseOptions>();
  o->headers.set(QStringLiteral("Accept"), QStringLiteral("application/json, application/problem+json"));
  o->connectTimeout = std::chrono::seconds(10);
  o->receiveTimeout = std::chrono::seconds(20);
  o->sendTimeout = std::chrono::milliseconds(0);
  o->responseType = platform::ResponseType::json;
  return o;
}

void AccountClients::close() const {
  // The retry client is reachable only through the main chain's AuthInterceptor, so it stays
  // open until the last request in flight on the closed main client is done: a 401 during an
  // account switch can still be retried once.
  if (main) main->close(false);
}

namespace {

std::vector<FeatureInterceptorFactory>& featureInterceptors() {
  static std::vector<FeatureInterceptorFactory> factories;
  return factories;
}

AccountClients build(const ChainParts& parts, bool withOffline, bool featuresFirst) {
  AccountClients c;
  c.main = std::make_shared<HttpClient>(accountBaseOptions());
  c.retry = std::make_shared<HttpClient>(c.main->options());
  auto language = std::make_shared<AcceptLanguageInterceptor>(parts.localeTag);
  std::vector<std::shared_ptr<platform::Interceptor>> features;
  for (const FeatureInterceptorFactory& make : featureInterceptors())
    if (std::shared_ptr<platform::Interceptor> made = make()) features.push_back(std::move(made));
  const bool offline = withOffline && parts.offline;
  if (offline) c.main->addInterceptor(parts.offline->requestAndErrorInterceptor());
  for (auto* client : {c.main.get(), c.retry.get()}) {
    if (!featuresFirst) client->addInterceptor(language);
    for (const auto& feature : features) client->addInterceptor(feature);
    if (featuresFirst) client->addInterceptor(language);
  }
  std::shared_ptr<HttpClient> retry = c.retry;
  c.auth = std::make_shared<AuthInterceptor>(
      parts.serverUrl, parts.loadTokens, parts.refresh,
      [retry](platform::RequestOptions o) -> QCoro::Task<platform::Response> {
        auto client = retry;  // the frame keeps the client while the retry runs
        co_return co_await client->fetch(std::move(o));
      },
      parts.onAuthFailure, parts.now);
  c.main->addInterceptor(c.auth);
  if (offline) c.main->addInterceptor(parts.offline->responseInterceptor());
  return c;
}

}  // namespace

void registerFeatureInterceptor(FeatureInterceptorFactory make) {
  if (make) featureInterceptors().push_back(std::move(make));
}

AccountClients buildMainClients(const ChainParts& parts) { return build(parts, true, false); }

AccountClients buildOtherAccountClients(const ChainParts& parts) { return build(parts, false, true); }

std::shared_ptr<HttpClient> buildPlainClient() { return std::make_shared<HttpClient>(accountBaseOptions()); }

}  // namespace tarn::core
