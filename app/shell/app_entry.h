#pragma once
// App's entry point, run by the host once the application object and the UI engine exist.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQmlApplicationEngine;
class QQmlEngine;

namespace tarn::core {
class KeyStoreBackend;
}
namespace tarn::platform {
class Override;
}

namespace tarn::shell {

// The product name built into this build; the server's branding may override it.
inline constexpr const char* kProductName = "TarnPhone";

struct AppStartOptions {
  QStringList arguments;            // command-line arguments after the program name
  std::optional<QString> userName;  // default: USER, else USERNAME
  bool singleInstance = true;       // in-process tests turn the handover off
  // The secure store's key store; none: the Secret Service (in memory when it does not answer).
  std::shared_ptr<core::KeyStoreBackend> keyStore;
  // In-process tests: overrides that replace the run container's own for the same providers
  // (the phone's set-up and media, say). The host gives none.
  std::function<std::vector<platform::Override>()> testOverrides;
};

enum class AppStartResult {
  running,     // the root view is shown; the host runs the event loop
  handedOver,  // another instance took the link; the host exits with 0
  failed,      // the root view could not be created; the host exits with an error
};

// What the command line asked for: the first argument that is a dial link or a velk: link,
// and whether the login item started the app.
// Every other argument that is not an option names something to share (a file or an address,
// as the desktop entry's %F and %U give them).
struct LaunchRequest {
  std::optional<QString> initialLink;
  bool autostart = false;
  QStringList shareItems;
};
LaunchRequest parseLaunchArguments(const QStringList& arguments);

// Makes the "Tarn" QML module reachable from an engine (the gallery and tests use it too).
void prepareEngine(QQmlEngine& engine);

// Starts compiling the root view's types on the engine's loader thread; runApp takes them over.
// The host calls it as soon as the engine exists, so that the compile runs alongside the rest of
// the start (runApp starts it itself otherwise).
void beginRootTypes(QQmlEngine& engine);
// Answers what that compile waits for from this thread (the engine's side of a module's plugin
// starts here). Called between the start's steps, so that the compile does not stand still until
// the start reaches its event loop.
void serveRootTypes();

AppStartResult runApp(QQmlApplicationEngine& engine, const AppStartOptions& options);

}  // namespace tarn::shell
