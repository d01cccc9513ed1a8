#pragma once
// Views a feature lays over every page of the window (the desk assistant's toast): each is a
// QML component URL the shell's root chain loads above the router's page, in registration
// order. Filled at static initialisation, read on the event loop.

#include <QtCore/QStringList>

namespace tarn::shell {

void addRootOverlay(const QString& pageUrl);
QStringList rootOverlays();

// Controls a feature puts into the shell's top strip beside its own buttons (the copilot's
// launcher): QML component URLs, shown in registration order; each hides itself when it has
// nothing to offer.
void addShellLauncher(const QString& componentUrl);
QStringList shellLaunchers();

}  // namespace tarn::shell
