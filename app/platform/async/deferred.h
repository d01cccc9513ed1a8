#pragma once
// Deferred steps: "runs after the current handler returns", and "after the next frame".
//
// deferred(fn) queues fn on the event loop; it runs after the current handler (and every
// step queued before it) returns, never inside the caller. With a context object the step
// is dropped when the context is destroyed first; with an AliveGuard when the guard is dead.
// co_await nextTurn() is the same inside a task; given a cancel token, the wait also ends at
// once (inside cancel()) when the token is cancelled, so that a teardown that never turns the
// loop again leaves no task waiting for a turn.
// afterNextFrame(fn) runs fn once after the next frame of the window; the QML host installs
// the frame scheduler (setFrameScheduler). Headless (no scheduler, or the window is not
// shown) it falls back to deferred(fn).

#include "app/platform/async/alive.h"
#include "app/platform/async/cancel.h"

#include <QtCore/QObject>

#include <QCoro/QCoroTask>

#include <functional>

namespace tarn::platform {

void deferred(std::function<void()> fn);
void deferred(QObject* context, std::function<void()> fn);
void deferred(AliveGuard guard, std::function<void()> fn);

// Resumes the awaiting task in a deferred step.
QCoro::Task<void> nextTurn();
// The same, or at once when `cancel` is cancelled first.
QCoro::Task<void> nextTurn(CancelToken cancel);

// Receives the step and runs it after the next frame; returns false when it cannot (no frame
// will come), and the step then runs deferred instead.
using FrameScheduler = std::function<bool(std::function<void()>)>;
void setFrameScheduler(FrameScheduler scheduler);
void afterNextFrame(std::function<void()> fn);

}  // namespace tarn::platform
