#pragma once
// The directory's own log form for a failure it goes on without: "[contacts] what: why".

#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

namespace tarn::contacts {

// What `action()` gave; a failure is also told in the contacts log.
template <typename F, typename T = typename platform::detail::TaskValue<std::invoke_result_t<F&>>::type>
QCoro::Task<platform::Outcome<T>> loggedOutcome(F action, const char* what) {
  QCoro::Task<platform::Outcome<T>> running = platform::outcomeOf(std::move(action));
  platform::Outcome<T> got = co_await std::move(running);
  if (!got)
    qInfo().noquote() << "[contacts] " + QString::fromUtf8(what) + ":" << platform::describeError(got.failure());
  co_return got;
}

}  // namespace tarn::contacts
