#pragma once
// The product's own icon: one drawing (assets/icons/tarnphone.svg) rendered at the sizes of
// the freedesktop icon theme. The window, the tray and the installed icon theme all use it.

#include <QtCore/QList>
#include <QtGui/QIcon>
#include <QtGui/QImage>

class QString;

namespace tarn::host {

// The icon theme's name of the icon; the desktop entry's Icon= says the same.
inline constexpr const char* kIconName = "tarnphone";
// The drawing inside App's resources.
inline constexpr const char* kIconResource = ":/Tarn/tarnphone.svg";
QList<int> iconSizes();

// The drawing at size x size pixels; a null image when the file is not a drawing.
QImage renderIcon(const QString& svgPath, int size);
// The icon at every size of iconSizes(), from the drawing in App's resources.
QIcon productIcon();

}  // namespace tarn::host
