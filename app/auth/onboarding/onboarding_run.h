#pragma once
// One onboarding the user started in the app (a code typed on the code page, a QR code read on
// the scan page) and where the app goes after it. The user asked for it here, so it needs no
// question first. After a finished onboarding the app goes home; after a sign-in link it goes
// to the sign-in screen, which opens on the e-mail path.
// Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

namespace tarn::auth {

// The text key to show when the onboarding did not sign in; empty when it went on elsewhere.
QCoro::Task<QString> runOnboarding(platform::ProviderContainer& container, QUrl link);

}  // namespace tarn::auth
