#pragma once
// QR pictures for the tests, drawn with libqrencode: dark modules on white with a quiet zone.

#include <QtCore/QString>
#include <QtGui/QImage>

namespace tarn::test {

QImage qrPicture(const QString& text, int modulePixels = 8);

}  // namespace tarn::test
