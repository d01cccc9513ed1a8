#include "app/core/http/api_client.h"

#include "app/core/records/cursor_page.h"

namespace tarn::core {

namespace {
QString withoutTrailingSlash(QString url) {
  while (url.endsWith(u'/')) url.chop(1);
  return url;
}
}  // namespace

RestGroup::RestGroup(std::shared_ptr<platform::HttpClient> httpClient, QString baseUrl)
    : httpClient_(std::move(httpClient)), baseUrl_(withoutTrailingSlash(std::move(baseUrl))) {}

platform::RequestOptions RestGroup::compose(const QString& method, const ApiPath& path, const OptionalPairs& query,
                                            platform::RequestBody body, const OptionalPairs& headers) const {
  platform::RequestOptions o = httpClient_->newRequest(method, path.str());
  o.extra.clear();
  o.baseUrl = combineBaseUrls(httpClient_->options()->baseUrl, baseUrl_);
  for (const auto& [name, value] : query)
    if (value) o.query.add(name, *value);
  for (const auto& [name, value] : headers)
    if (value) o.headers.set(name, *value);
  o.body = std::move(body);
  return o;
}

QCoro::Task<platform::Response> RestGroup::send(platform::RequestOptions options) const {
  auto client = httpClient_;  // the group may go while the request runs
  QCoro::Task<platform::Response> fetching = client->fetch(std::move(options));
  co_return co_await std::move(fetching);
}

QJsonObject RestGroup::objectOf(const platform::Response& reply) {
  if (!reply.data.isObject()) throw DecodeError("the reply has no JSON object");
  return reply.data.toObject();
}

ApiClient::ApiClient(std::shared_ptr<platform::HttpClient> httpClient, QString baseUrl)
    : httpClient_(std::move(httpClient)), baseUrl_(withoutTrailingSlash(std::move(baseUrl))) {}

}  // namespace tarn::core
