#pragma once
// The clock as code of the REST and sign-in layers reads it: a function that returns the
// current time. Tests pass their own (a FakeClock's now, or a time they set by hand).
// (A function rather than platform::Clock& so that this header pulls in nothing else.)

#include <QtCore/QDateTime>

#include <functional>

namespace tarn::core {

using NowFn = std::function<QDateTime()>;

// platform::systemClock().now().
NowFn systemNow();

}  // namespace tarn::core
