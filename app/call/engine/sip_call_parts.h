#pragma once
// Steps the SIP call's files share.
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

}  // namespace tarn::call::detail
