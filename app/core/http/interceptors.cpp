#include "app/core/http/interceptors.h"

#include "app/core/l10n/localizer.h"

namespace tarn::core {

using platform::RequestAction;
using platform::RequestOptions;

AcceptLanguageInterceptor::AcceptLanguageInterceptor(TagSource tag) : tag_(std::move(tag)) {
  if (!tag_) tag_ = [] { return currentLocaleTag().value_or(QString()); };
}

QCoro::Task<RequestAction> AcceptLanguageInterceptor::onRequest(RequestOptions options) {
  const QString tag = tag_();
  if (!tag.isEmpty() && !options.headers.contains(QStringLiteral("accept-language")))
    options.headers.set(QStringLiteral("Accept-Language"), tag);
  co_return RequestAction::next(std::move(options));
}

}  // namespace tarn::core
