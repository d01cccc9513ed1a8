#pragma once
// Work "started without waiting", and the one place its failures go.
//
// detach(task, context) lets a task run on by itself; an exception that escapes it is handed
// to the unhandled-error hook with the context text, never dropped silently. The default hook
// writes one warning line ("[async] <context>: <what>"); the entry point installs the crash
// reporter's hook, tests install a recording one. Messages must not carry secrets.

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

namespace tarn::platform {

using UnhandledErrorHook = std::function<void(std::exception_ptr, const QString& context)>;

// Installs the hook and returns the previous one (an empty hook restores the default).
UnhandledErrorHook setUnhandledErrorHook(UnhandledErrorHook hook);
void reportUnhandled(std::exception_ptr error, const QString& context);
// what() of a std::exception, else "unknown error".
QString describeError(std::exception_ptr error);

template <typename T>
void detach(QCoro::Task<T> task, QString context = {}) {
  [](QCoro::Task<T> t, QString ctx) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      reportUnhandled(std::current_exception(), ctx);
    }
  }(std::move(task), std::move(context));
}

}  // namespace tarn::platform
