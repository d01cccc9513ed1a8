#pragma once
// Steps the SIP call's and the engine's files share.
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/platform/async/outcome.h"

#include <QCoro/QCoroTask>

#include <utility>

namespace tarn::call::detail {

// One change built field by field.
template <typename F>
CallInfoChange changeOf(F fill) {
  CallInfoChange c;
  fill(c);
  return c;
}

// A step the call goes on past (or ends on) when it fails; the failure is noted once.
template <typename F>
QCoro::Task<bool> stepRan(F step, const char* outcome) {
  return platform::stepOrNote(std::move(step), "call.engine", outcome);
}

// A step the engine goes on past when it fails, with a warning line that says which.
template <typename F>
QCoro::Task<bool> warnedStep(F step, const char* what) {
  return platform::stepOrTell(std::move(step), [what](const std::exception_ptr& e) {
    qWarning("call engine: %s: %s", what, qPrintable(platform::describeError(e)));
  });
}

}  // namespace tarn::call::detail
