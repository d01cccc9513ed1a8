#pragma once
// The renderer a window draws with, as the memory bench's sides print it.
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

inline const char* rendererName(QQuickWindow* window) {
  switch (window->rendererInterface()->graphicsApi()) {
    case QSGRendererInterface::Software:
      return "software";
    case QSGRendererInterface::OpenGL:
      return "opengl";
    default:
      return "other";
  }
}
