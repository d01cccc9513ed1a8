#include "app/core/support/random_uuid.h"

namespace tarn::core {

QString randomUuid(platform::RandomSource& source) {
  QByteArray b = source.bytes(16);
  b.resize(16, '\0');
  b[6] = char((uchar(b[6]) & 0x0F) | 0x40);
  b[8] = char((uchar(b[8]) & 0x3F) | 0x80);
  const QString hex = platform::toHex(b);
  return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}

}  // namespace tarn::core
