#include "app/chat/public/chat_guards.h"

namespace tarn::chat {

core::ApiFailure roomCallFailure(const platform::HttpException& e) {
  core::ApiFailure f;
  f.forbidden = e.response && e.response->statusCode == 403;
  f.routeMissing = core::isMissingRoute(e);
  return f;
}

core::ApiFailure e2eReadFailure(const platform::HttpException& e) {
  core::ApiFailure f;
  f.forbidden = e.response && e.response->statusCode == 403;
  return f;
}

}  // namespace tarn::chat
