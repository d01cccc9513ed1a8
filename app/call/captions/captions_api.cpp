/*
 * Runs two CaptionsApi requests for callers that hold only an api client, which may be null:
 * fetching the options then throws to the awaiting caller, while putting the language ends
 * quietly.
 */
#include "app/call/captions/captions_api.h"
#include "app/call/public/captions.h"

namespace tarn::call::captions {

QCoro::Task<CaptionsOptions> fetchCaptionsOptions(std::shared_ptr<core::ApiClient> api) {
  if (!api) throw std::runtime_error("no account");
  QCoro::Task<CaptionsOptions> loading = api->group<CaptionsApi>().options();
  co_return co_await std::move(loading);
}

QCoro::Task<void> putMyCaptionLanguage(std::shared_ptr<core::ApiClient> api, std::optional<QString> language) {
  if (!api) co_return;
  QCoro::Task<void> putting = api->group<CaptionsApi>().myLanguage(std::move(language));
  co_await std::move(putting);
}

}  // namespace tarn::call::captions
