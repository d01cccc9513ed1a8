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

#include <functional>

class QObject;

namespace tarn::auth {

// The text key to show when the onboarding did not sign in; empty when it went on elsewhere.
QCoro::Task<QString> runOnboarding(platform::ProviderContainer& container, QUrl link);

// A page shown again: what an earlier visit left (a failure) goes; an exchange still running is
// left alone.
void forgetEarlierOnboarding(platform::ProviderContainer& container);

// Runs one onboarding for a page on its own: `busy` is set and `failureKey` cleared now, and once
// it is over (unless the page is gone by then) `busy` is cleared and `failureKey` takes the text
// key as above; `changed` is called after each. `what` names it in the log should it fail
// unexpectedly.
void startOnboarding(QObject* page, platform::ProviderContainer& container, QUrl link, bool& busy, QString& failureKey,
                     std::function<void()> changed, const QString& what);

}  // namespace tarn::auth
