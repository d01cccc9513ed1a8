#pragma once
// A step a chat part goes on without (a catch-up, a mark, a detail): its failure is noted once
// as "[area] outcome: what", and the caller learns only whether it ran through. The value-less
// sibling of platform::valueOr.

#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QCoro/QCoroTask>

#include <utility>

namespace tarn::chat {

template <typename F>
QCoro::Task<bool> stepOrNote(F step, const char* area, const char* outcome) {
  QCoro::Task<platform::Outcome<void>> doneTask = platform::outcomeOf(std::move(step));
  const platform::Outcome<void> done = co_await std::move(doneTask);
  if (!done) platform::noteHandledFailure(area, outcome, done.failure());
  co_return done.ok();
}

}  // namespace tarn::chat
