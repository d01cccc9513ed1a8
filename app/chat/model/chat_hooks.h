#pragma once
// What the chat screen reads of the company's chat rules when it starts: how long after sending
// a message its sender may still delete it for everyone.
//
// Calls (relative to the account's server):
//   GET /chat/policy   {"channel_creators", "channel_creator_roles"?, "delete_window_hours"}
// Threading: event loop only.

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::core {
class ApiClient;
}

namespace tarn::contacts {

inline constexpr int kFallbackDeleteWindowHours = 48;

// The policy's delete window in hours; the fallback when the request fails (no answer or an
// HTTP error); a reply that cannot be read fails as it was thrown.
QCoro::Task<int> chatDeleteWindowHours(std::shared_ptr<core::ApiClient> api);

}  // namespace tarn::contacts
