#pragma once
// The HTTP clients of an account.
//
// Main client of the active account, interceptors in this order:
//   1. the offline layer's request and error handlers   (OfflineLayer seam; none yet)
//   2. AcceptLanguageInterceptor
//   3. the features' interceptors, in the order they were registered
//   4. AuthInterceptor (retries through the retry client)
//   5. the offline layer's response handler              (OfflineLayer seam)
// Retry client: AcceptLanguageInterceptor and the features' interceptors only; it shares the
// main client's options object. Other accounts' clients have no offline layer and put the
// features' interceptors before the language header. Token requests use a plain client without
// interceptors.
//
// Closing (AccountClients::close) never forces: requests in flight complete.

#include "app/core/http/auth_interceptor.h"
#include "app/core/http/interceptors.h"
#include "app/platform/http/http_client.h"

#include <functional>
#include <memory>

namespace tarn::core {

// Where the offline cache and outbox plug in. Both interceptors are created by the layer; the
// chain only places them.
class OfflineLayer {
 public:
  virtual ~OfflineLayer() = default;
  virtual std::shared_ptr<platform::Interceptor> requestAndErrorInterceptor() = 0;
  virtual std::shared_ptr<platform::Interceptor> responseInterceptor() = 0;
};

// Accept "application/json, application/problem+json", connect 10 s, receive 20 s, no send
// limit, empty base URL (each REST group supplies it), JSON replies.
std::shared_ptr<platform::BaseOptions> accountBaseOptions();

struct AccountClients {
  std::shared_ptr<platform::HttpClient> main;
  std::shared_ptr<platform::HttpClient> retry;
  std::shared_ptr<AuthInterceptor> auth;
  void close() const;  // without forcing; see client_chain.cpp for the retry client
};

struct ChainParts {
  QString serverUrl;  // the account's server: the one origin its bearer token goes to
  AuthInterceptor::LoadTokens loadTokens;
  AuthInterceptor::Refresh refresh;
  AuthInterceptor::OnAuthFailure onAuthFailure;
  NowFn now;                                       // empty: the system clock
  AcceptLanguageInterceptor::TagSource localeTag;  // empty: the current locale tag
  std::shared_ptr<OfflineLayer> offline;           // null until the offline layer exists
};

// A feature's own request and reply rewrites join every account chain through this: the factory
// makes one interceptor per chain, shared by its main and retry clients. Registration runs
// before the event loop starts (before the first chain is built); chains built earlier keep
// what they had.
using FeatureInterceptorFactory = std::function<std::shared_ptr<platform::Interceptor>()>;
void registerFeatureInterceptor(FeatureInterceptorFactory make);

// The active account's chain (with the offline seam).
AccountClients buildMainClients(const ChainParts& parts);
// Another account's chain: no offline layer, whatever `parts.offline` holds.
AccountClients buildOtherAccountClients(const ChainParts& parts);
// For token requests: the base options, no interceptors.
std::shared_ptr<platform::HttpClient> buildPlainClient();

}  // namespace tarn::core
