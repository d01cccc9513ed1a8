#pragma once
// App's entry point, run by the host once its window and UI engine exist.

#include <QtCore/QStringList>

class QQmlApplicationEngine;
class QQmlEngine;

namespace tarn::shell {

// The product name built into this build; the server's branding may override it.
inline constexpr const char* kProductName = "TarnPhone";

// Options the host passes in; tests use them to start the app without a desktop.
struct AppStartOptions {
  QStringList arguments;  // command-line arguments after the program name
};

// Makes the "Tarn" QML module reachable from an engine (the gallery and tests use it too).
void prepareEngine(QQmlEngine& engine);

// Runs the start-up steps and loads the root view into `engine`. Returns false when the root
// view could not be created (the host then exits with an error).
bool runApp(QQmlApplicationEngine& engine, const AppStartOptions& options);

}  // namespace tarn::shell
