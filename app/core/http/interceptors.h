#pragma once
// The language header, carried by an account's main client and by its retry client. The
// handler is synchronous and keeps no state between requests.

#include "app/platform/http/interceptor.h"

#include <functional>

namespace tarn::core {

// Sets "Accept-Language" to the current locale tag unless the request has the header in any
// letter case, or no locale is set yet (empty tag).
class AcceptLanguageInterceptor : public platform::Interceptor {
 public:
  using TagSource = std::function<QString()>;
  explicit AcceptLanguageInterceptor(TagSource tag);  // empty: the process-wide current locale tag
  QCoro::Task<platform::RequestAction> onRequest(platform::RequestOptions options) override;

 private:
  TagSource tag_;
};

}  // namespace tarn::core
