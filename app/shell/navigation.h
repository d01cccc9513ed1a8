#pragma once
// Opening a location with the pages a user expects beneath it, so that going back leads up the
// app's own hierarchy: a settings page opens above home and the settings list, a push-to-talk
// channel above home and the channel list.
//
// navigateSequence(router, location, timers): with no pages beneath (home, the call, sign-in
// and onboarding places) the router goes to the location. Otherwise it goes to the first page
// beneath, pushes the others, then pushes the location. Each step waits at most 2 s for the
// router to arrive where it was sent (not an error); the first step that does not arrive ends
// the sequence and nothing more is opened. True when the location was opened.
// Threading: event loop only.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <chrono>

namespace tarn::platform {
class Router;
class TimerService;
}  // namespace tarn::platform

namespace tarn::shell {

inline constexpr std::chrono::milliseconds kNavigationStepLimit{2000};

// The locations beneath `path` (bottom first); empty when the location stands alone.
QStringList pagesBeneath(const QString& path);

QCoro::Task<bool> navigateSequence(platform::Router& router, QString location, platform::TimerService& timers);

}  // namespace tarn::shell
