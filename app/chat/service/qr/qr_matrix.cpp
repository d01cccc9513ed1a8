#include "app/chat/service/qr/qr_matrix.h"

#include "app/platform/modules/system_library.h"

#include <QtCore/QDebug>

#include <qrencode.h>

#include <memory>

namespace tarn::chat {

namespace {

// libqrencode is opened at the first code, not with the app. Kept for the process's life.
struct QrCalls {
  decltype(&QRcode_encodeData) encode = nullptr;
  decltype(&QRcode_free) free = nullptr;
};

const QrCalls& qrCalls() {
  static const QrCalls calls = [] {
    QrCalls c;
    platform::SystemLibrary lib("libqrencode.so.4");
    if (!lib.find(c.encode, "QRcode_encodeData") || !lib.find(c.free, "QRcode_free"))
      qWarning().noquote() << "[qr] libqrencode could not be loaded (" + lib.error() + "): no QR code can be drawn";
    return c;
  }();
  return calls;
}

}  // namespace

std::optional<QrMatrix> encodeQr(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QrCalls& qr = qrCalls();
  if (!qr.encode || !qr.free) return std::nullopt;
  const QByteArray bytes = text.toUtf8();
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      qr.encode(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M),
      qr.free);
  if (!code) return std::nullopt;
  QrMatrix m;
  m.size = code->width;
  m.modules.resize(qsizetype(m.size) * m.size);
  // Bit 0 of each byte is the module's colour; the other bits describe its role.
  for (int i = 0; i < m.size * m.size; ++i) m.modules[i] = char(code->data[i] & 1);
  return m;
}

}  // namespace tarn::chat
