#pragma once
// How a screen declares its state object: the feature registers a factory under the screen's
// name, and the screen's QML declares a ScreenStateHost with that name and its configuration:
//
//   // C++, at namespace scope in the feature's .cpp
//   TARN_SCREEN_STATE(HomeShell) { return new HomeShellState(...); }
//   // QML
//   ScreenStateHost { id: host; screen: "HomeShell"; config: ({ tab: route.query.tab }) }
//   ... host.state.currentTab ...
//
// The host creates the state when its component completes and starts it before the first
// frame, hands each new configuration to it as a change, and ends it when the screen leaves
// the view tree. A name without a factory gets a plain ScreenState with its kept state.
// Threading: factories are registered before main(); used on the event loop.

#include <QtCore/QString>

#include <functional>

class QObject;

namespace tarn::platform {

class ScreenState;

using ScreenStateFactory = std::function<ScreenState*()>;

void registerScreenState(const QString& screen, ScreenStateFactory factory);
// A new, unstarted state for the screen (never null).
ScreenState* createScreenState(const QString& screen);
bool hasScreenStateFactory(const QString& screen);

struct ScreenStateRegistrar {
  ScreenStateRegistrar(const char* screen, ScreenState* (*make)()) {
    registerScreenState(QString::fromLatin1(screen), make);
  }
};

}  // namespace tarn::platform

#define TARN_SCREEN_STATE(screen)                                                        \
  static ::tarn::platform::ScreenState* tarnMakeScreenState_##screen();                  \
  static const ::tarn::platform::ScreenStateRegistrar tarnScreenStateRegistrar_##screen( \
      #screen, &tarnMakeScreenState_##screen);                                           \
  static ::tarn::platform::ScreenState* tarnMakeScreenState_##screen()
