#pragma once
// ApiClient: the REST facade of one account. It holds the account's main HTTP client and the
// server's base URL, and hands out one REST group object per feature area, made on first use
// and kept for the ApiClient's life. Features declare their group as a RestGroup subclass and
// get it with `api.group<VipApi>()`.
//
// A RestGroup operation builds its path with ApiPath (ids are encoded as single segments), drops
// query parameters and headers whose value is none, and sends through the main client with the
// base URL from combineBaseUrls.

#include "app/core/http/api_path.h"
#include "app/platform/http/http_client.h"

#include <QtCore/QJsonObject>

#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>

namespace tarn::core {

// Query parameters or headers of one call; entries whose value is none are left out.
using OptionalPairs = QList<std::pair<QString, std::optional<QString>>>;

class RestGroup {
 public:
  RestGroup(std::shared_ptr<platform::HttpClient> httpClient, QString baseUrl);
  virtual ~RestGroup() = default;

  const std::shared_ptr<platform::HttpClient>& httpClient() const { return httpClient_; }
  const QString& baseUrl() const { return baseUrl_; }

  platform::RequestOptions compose(const QString& method, const ApiPath& path, const OptionalPairs& query = {},
                                   platform::RequestBody body = {}, const OptionalPairs& headers = {}) const;
  QCoro::Task<platform::Response> send(platform::RequestOptions options) const;
  // The reply as a JSON object; a missing or non-object body throws DecodeError.
  static QJsonObject objectOf(const platform::Response& reply);

 private:
  std::shared_ptr<platform::HttpClient> httpClient_;
  QString baseUrl_;
};

class ApiClient {
 public:
  ApiClient(std::shared_ptr<platform::HttpClient> httpClient, QString baseUrl);

  const std::shared_ptr<platform::HttpClient>& httpClient() const { return httpClient_; }
  const QString& baseUrl() const { return baseUrl_; }

  template <typename G>
  G& group() {
    auto it = groups_.find(std::type_index(typeid(G)));
    if (it == groups_.end())
      it = groups_.emplace(std::type_index(typeid(G)), std::make_unique<G>(httpClient_, baseUrl_)).first;
    return static_cast<G&>(*it->second);
  }

 private:
  std::shared_ptr<platform::HttpClient> httpClient_;
  QString baseUrl_;
  std::map<std::type_index, std::unique_ptr<RestGroup>> groups_;
};

}  // namespace tarn::core
