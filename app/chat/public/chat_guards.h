#pragma once
// Guards of the chat services: each awaits one call and maps only the HTTP client's failure
// (HttpException); every other error (a reply that does not decode, a programming error)
// passes unchanged.
//   guardRoomCall          ApiFailure: forbidden (403) and routeMissing only
//   guardChatCall          ChatError with kind, code, status, detail and outdated
//   guardChatCallCodeOnly  ChatError with kind and code only
//   guardE2eRead           ApiFailure: forbidden only

#include "app/chat/model/chat_error.h"
#include "app/core/http/api_failure.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::chat {

core::ApiFailure roomCallFailure(const platform::HttpException& e);
core::ApiFailure e2eReadFailure(const platform::HttpException& e);

template <typename T>
QCoro::Task<T> guardRoomCall(std::function<QCoro::Task<T>()> action) {
  return core::detail::mapHttpFailures<T>(std::move(action), &roomCallFailure);
}
template <typename T>
QCoro::Task<T> guardChatCall(std::function<QCoro::Task<T>()> action) {
  return core::detail::mapHttpFailures<T>(std::move(action), &ChatError::fromHttp);
}
template <typename T>
QCoro::Task<T> guardChatCallCodeOnly(std::function<QCoro::Task<T>()> action) {
  return core::detail::mapHttpFailures<T>(std::move(action), &ChatError::kindAndCode);
}
template <typename T>
QCoro::Task<T> guardE2eRead(std::function<QCoro::Task<T>()> action) {
  return core::detail::mapHttpFailures<T>(std::move(action), &e2eReadFailure);
}

}  // namespace tarn::chat
