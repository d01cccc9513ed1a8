#pragma once
// What can be shared from this desktop, and by which road. Where the desktop portal offers
// screen casting (org.freedesktop.portal.ScreenCast), sharing goes only through it, so the
// system's own prompt always chooses; under X11 without the portal the whole display is
// captured (ximagesrc), after the user picked it in the app's chooser.

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::call::video {

struct ScreenShareSource {
  QString id;
  QString name;
  bool window = false;
  bool operator==(const ScreenShareSource&) const = default;
};

enum class ScreenShareRoad { portal, x11, none };

// The portal, where it offers screen casting, always wins over capturing the display directly.
ScreenShareRoad chooseScreenShareRoad(bool portalOffersScreenCast, bool x11Display);
// Asked once per run (the portal is a session service; the answer does not change).
ScreenShareRoad screenShareRoad();
// The sources the app's chooser lists on the X11 road (none on the others).
QList<ScreenShareSource> screenShareSources(ScreenShareRoad road);
// The engine's source id for a chosen source: none for the whole display.
std::optional<QString> engineSourceId(const QString& sourceId);

}  // namespace tarn::call::video
