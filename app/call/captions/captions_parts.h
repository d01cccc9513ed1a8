#pragma once
// Steps the live captions' files share.
// Threading: event loop only.

#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLoggingCategory>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace tarn::call::captions::detail {

Q_DECLARE_LOGGING_CATEGORY(lcCaptions)

// What a captions read gave, or nothing when it failed: the call goes on without it, and the
// failure gets a debug line.
template <typename T, typename F>
QCoro::Task<std::optional<T>> givenOrDebugNoted(F step, const char* what) {
  return platform::valueOrTell(std::move(step), [what](const std::exception_ptr& e) {
    qCDebug(lcCaptions).noquote() << what << platform::describeError(e);
  });
}

// A captions write or command the call goes on without; its failure gets a debug line.
template <typename F>
QCoro::Task<void> debugNoted(F step, const char* what) {
  QCoro::Task<bool> running = platform::stepOrTell(std::move(step), [what](const std::exception_ptr& e) {
    qCDebug(lcCaptions).noquote() << what << platform::describeError(e);
  });
  co_await std::move(running);
}

}  // namespace tarn::call::captions::detail
