#pragma once
// The end of a panel's read where the panel is the boundary: the value, or nothing with the
// failure noted once as "[area] outcome: what"; the panel then shows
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

}  // namespace tarn::contactcentre
