/*
 * Decides how this desktop can share its screen and lists what can be shared under X11.
 * screenShareRoad reads the environment and leaves the decision to chooseScreenShareRoad;
 * screenShareSources then puts the whole display ahead of the titled windows that x11WindowSources
 * finds over its own xcb connection. engineSourceId turns a chosen id into the form used to start
 * the share.
 */
#include "app/callscreen/video/screen_share.h"

#include "app/platform/portal/screen_cast.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarn::call::video {

ScreenShareRoad chooseScreenShareRoad(bool portal, bool waylandSession, bool x11Display) {
  // An X11 display inside a Wayland session (Xwayland) shows only its own windows.
  if (x11Display && !waylandSession) return ScreenShareRoad::x11;
  // With portal and X11 display both present, a Wayland session gives portal and a plain X11
  // session gives x11; a Wayland session without the portal gives none, even with DISPLAY set.
  return portal ? ScreenShareRoad::portal : ScreenShareRoad::none;
}

ScreenShareRoad screenShareRoad() {
  // Worked out once per process; later changes to the environment or the portal are not noticed.
  static const ScreenShareRoad road = [] {
    const bool wayland =
        qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return chooseScreenShareRoad(platform::portal::screenCastOffered(), wayland,
                                 !qEnvironmentVariableIsEmpty("DISPLAY"));
  }();
  return road;
}

QList<ScreenShareSource> screenShareSources(ScreenShareRoad road) {
  // On the portal road the desktop's own prompt lists the sources, so there is nothing to return.
  if (road != ScreenShareRoad::x11) return {};
  const QByteArray display = qgetenv("DISPLAY");
  // ximagesrc captures the root window: the whole display, all its monitors together.
  QList<ScreenShareSource> sources{
      ScreenShareSource{QStringLiteral("display"), QString::fromLocal8Bit(display), false}};
  sources << x11WindowSources(display);
  return sources;
}

namespace {

using Reply = std::unique_ptr<void, decltype(&std::free)>;

// Asks for existing atoms only, so a name unknown to the server gives XCB_ATOM_NONE, which
// property() answers with empty bytes. The reply is the caller's to free, hence the Reply wrapper.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  const Reply r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr), &std::free);
  return r ? static_cast<xcb_intern_atom_reply_t*>(r.get())->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A property's bytes, at most 64 KiB of them; empty when absent.
QByteArray property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
  if (name == XCB_ATOM_NONE) return {};
  // The length is counted in 4-byte units: 16384 * 4 = 65536 bytes.
  const Reply r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 16384), nullptr), &std::free);
  auto* reply = static_cast<xcb_get_property_reply_t*>(r.get());
  if (!reply || reply->type == XCB_ATOM_NONE) return {};
  return QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
}

}  // namespace

QList<ScreenShareSource> x11WindowSources(const QByteArray& display) {
  if (display.isEmpty()) return {};
  int screenNumber = 0;
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> conn(
      xcb_connect(display.constData(), &screenNumber), &xcb_disconnect);
  // xcb_connect reports failure through the connection's error state, so a non-null pointer alone
  // does not mean it is connected.
  if (!conn || xcb_connection_has_error(conn.get())) return {};
  xcb_connection_t* c = conn.get();
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Walks to the screen named in the display string: ":0.1" sets screenNumber to 1 and takes one
  // step.
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return {};
  const xcb_window_t root = screens.data->root;
  const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
  const xcb_atom_t netName = atom(c, "_NET_WM_NAME");

  QList<xcb_window_t> windows;
  const QByteArray clients = property(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
  // Takes whole ids only: 10 bytes give windows at offsets 0 and 4, and the last 2 bytes are left.
  // memcpy avoids reading an id from an unaligned address.
  for (qsizetype at = 0; at + qsizetype(sizeof(xcb_window_t)) <= clients.size(); at += sizeof(xcb_window_t)) {
    xcb_window_t w;
    memcpy(&w, clients.constData() + at, sizeof w);
    windows << w;
  }
  if (windows.isEmpty()) {
    // No window manager: the root's children that are shown.
    const Reply tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (auto* t = static_cast<xcb_query_tree_reply_t*>(tree.get())) {
      const xcb_window_t* children = xcb_query_tree_children(t);
      for (int i = 0; i < xcb_query_tree_children_length(t); ++i) {
        const Reply a(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr),
                      &std::free);
        auto* attributes = static_cast<xcb_get_window_attributes_reply_t*>(a.get());
        // Override-redirect windows, such as menus and tooltips, bypass the window manager and are
        // left out, as are unmapped ones.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect)
          windows << children[i];
      }
    }
  }
  QList<ScreenShareSource> sources;
  for (const xcb_window_t w : windows) {
    QString title = QString::fromUtf8(property(c, w, netName, utf8));
    // Older clients set only WM_NAME, whose STRING type is Latin-1. A window without a title in
    // either property is skipped, since the chooser would have no name to show.
    if (title.isEmpty()) title = QString::fromLatin1(property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
    title = title.trimmed();
    if (title.isEmpty()) continue;
    // The id is written in hexadecimal: window 44040195 becomes "0x2a00003".
    sources << ScreenShareSource{QStringLiteral("0x") + QString::number(w, 16), title, true};
  }
  return sources;
}

// "display" and an empty id give no value, meaning no single window was chosen; "0x2a00003" is
// returned as it is.
std::optional<QString> engineSourceId(const QString& sourceId) {
  if (sourceId.isEmpty() || sourceId == u"display") return std::nullopt;
  return sourceId;
}

}  // namespace tarn::call::video
