#pragma once
// Crash reporting: the user's opt-in, the reporter's configuration and the error hooks.
//   crashOptInProvider           false at creation; the start sequence sets it from
//                                "velk.crash_opt_in" (readCrashOptIn)
//   crashReporterConfigProvider  where reports go; the default is the constant empty
//                                configuration, which reports nowhere (nothing leaves the machine)
//   installErrorHooks            the unhandled-error hook of the task layer and the UI engine's
//                                warnings: every error is logged as before, and forwarded to the
//                                reporter only while the opt-in getter answers true
// Reports carry the error's text and its context, never more; messages must hold no secrets.
// Threading: event loop only.

#include "app/platform/async/detach.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>

class QQmlEngine;

namespace tarn::core {

class SecureStore;

inline constexpr const char* kCrashOptInKey = "velk.crash_opt_in";

struct CrashReport {
  QString context;  // where it was caught: "[shell] start-up", "qml"
  QString message;
};

struct CrashReporterConfig {
  // Hands one report to the reporter; none: reports go nowhere.
  std::function<void(const CrashReport&)> deliver;
  bool isEmpty() const { return !deliver; }
};

extern const platform::StateProvider<bool> crashOptInProvider;
extern const platform::Provider<CrashReporterConfig> crashReporterConfigProvider;

// True only for the stored text "1"; absent, anything else or a failed read: false.
QCoro::Task<bool> readCrashOptIn(SecureStore& store);

// Installs the hooks; the engine's warnings are included when an engine is given. Answers the
// unhandled-error hook that was installed before.
platform::UnhandledErrorHook installErrorHooks(std::function<bool()> optedIn, CrashReporterConfig config,
                                               QQmlEngine* engine = nullptr);

}  // namespace tarn::core
