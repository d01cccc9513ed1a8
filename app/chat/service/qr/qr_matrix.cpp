#include "app/chat/service/qr/qr_matrix.h"

#include <qrencode.h>

#include <memory>

namespace tarn::chat {

std::optional<QrMatrix> encodeQr(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QByteArray bytes = text.toUtf8();
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M),
      &QRcode_free);
  if (!code) return std::nullopt;
  QrMatrix m;
  m.size = code->width;
  m.modules.resize(qsizetype(m.size) * m.size);
  // Bit 0 of each byte is the module's colour; the other bits describe its role.
  for (int i = 0; i < m.size * m.size; ++i) m.modules[i] = char(code->data[i] & 1);
  return m;
}

}  // namespace tarn::chat
