#pragma once
// Views a feature lays over every page of the window (the desk assistant's toast): each is a
// QML component URL the shell's root chain loads above the router's page, in registration
// order. Filled at static initialisation, read on the event loop.

#include <QtCore/QStringList>

namespace tarn::shell {

void addRootOverlay(const QString& pageUrl);
QStringList rootOverlays();

}  // namespace tarn::shell
