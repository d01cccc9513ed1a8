#pragma once
// What can be shared from this desktop, and by which road. On a Wayland session only the
// desktop portal's screen casting (org.freedesktop.portal.ScreenCast, then PipeWire) can see the
// screen, and its own prompt chooses; under X11 the user picks, in the app's chooser, the whole
// display or one of the desktop's windows (ximagesrc, by window id); without an X11 display the
// portal is the only road there is.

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

ScreenShareRoad chooseScreenShareRoad(bool portalOffersScreenCast, bool waylandSession, bool x11Display);
// Asked once per run (the portal is a session service; the answer does not change).
ScreenShareRoad screenShareRoad();
// The sources the app's chooser lists on the X11 road (none on the others): the display, then
// the desktop's windows.
QList<ScreenShareSource> screenShareSources(ScreenShareRoad road);
// The titled top-level windows of an X display, by the window manager's client list where it
// keeps one, else the root's shown children; ids as "0x…" hexadecimal. None when the display
// cannot be opened.
QList<ScreenShareSource> x11WindowSources(const QByteArray& display);
// The engine's source id for a chosen source: none for the whole display.
std::optional<QString> engineSourceId(const QString& sourceId);

}  // namespace tarn::call::video
