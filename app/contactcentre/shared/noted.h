#pragma once
// The end of a panel's read or command where the panel is the boundary: the value (or true), or
// nothing (false) with the failure noted once as "[area] outcome: what"; the panel then shows
// its failed or kept view. `action` gives the task; a throw from the call itself counts too.

#include "app/platform/async/outcome.h"

#include <optional>
#include <utility>

namespace tarn::contactcentre {

template <typename F, typename T = typename platform::detail::TaskValue<std::invoke_result_t<F&>>::type>
QCoro::Task<std::optional<T>> readNoted(F action, const char* area, const char* outcome) {
  auto attempt = platform::outcomeOf(std::move(action));
  platform::Outcome<T> got = co_await std::move(attempt);
  if (got) co_return std::move(got).value();
  platform::noteHandledFailure(area, outcome, got.failure());
  co_return std::nullopt;
}

// Whether the task ended without failure; what it gave is not needed.
template <typename F>
QCoro::Task<bool> doneNoted(F action, const char* area, const char* outcome) {
  auto attempt = platform::outcomeOf(std::move(action));
  const auto done = co_await std::move(attempt);
  if (!done) platform::noteHandledFailure(area, outcome, done.failure());
  co_return done.ok();
}

}  // namespace tarn::contactcentre
