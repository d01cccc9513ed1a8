#include "app/design/qml/bundled_fonts.h"

#include <QtCore/QByteArray>
#include <QtCore/QResource>
#include <QtGui/QFontDatabase>

namespace tarn::design {

int addBundledFont(const QString& resource) {
  const QResource r(resource);
  // The resource's bytes live as long as the library; a compressed one would have to be
  // unpacked, which the path form does.
  if (r.isValid() && r.compressionAlgorithm() == QResource::NoCompression && r.data())
    return QFontDatabase::addApplicationFontFromData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(r.data()), qsizetype(r.size())));
  return QFontDatabase::addApplicationFont(resource);
}

}  // namespace tarn::design
