#pragma once
// Steps the media session's files share: best-effort steps that a call goes on past, and a
// device's failure read as that device's kind. Threading: event loop only.

#include "app/call/media/call_errors.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

#include <QCoro/QCoroTask>

#include <exception>
#include <utility>

namespace tarn::call::detail {

// A call goes on past a failed best-effort media step (closing a retired connection, a
// rollback, a device preference); the step gets a debug line.
inline void skipped(const char* step, const std::exception_ptr& failure = std::current_exception()) {
  qDebug().noquote() << "[media]" << step << "failed, going on:" << platform::describeError(failure);
}

// A best-effort step on the media engine; whether it went through.
template <typename F>
bool ranOrSkipped(const char* step, F run) {
  try {
    run();
    return true;
  } catch (...) {
    skipped(step);
    return false;
  }
}

// The same for a step that waits.
template <typename F>
QCoro::Task<bool> awaitedOrSkipped(const char* step, F run) {
  return platform::stepOrTell(std::move(run), [step](const std::exception_ptr& e) { skipped(step, e); });
}

// What the media engine gives for a device, its failure read as this device's `kind`.
template <typename F>
auto deviceOr(SipEngineErrorKind kind, F open) -> decltype(open()) {
  try {
    return open();
  } catch (const std::exception& e) {
    throw SipEngineException(kind, QString::fromUtf8(e.what()));
  }
}

}  // namespace tarn::call::detail
