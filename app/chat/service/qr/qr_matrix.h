#pragma once
// A text as a QR code's modules (libqrencode, byte mode, error correction M; the library is
// opened at the first code).

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace tarn::chat {

struct QrMatrix {
  int size = 0;        // modules per side, without the quiet zone
  QByteArray modules;  // size * size, row by row: 1 dark, 0 light
  bool dark(int x, int y) const { return modules.at(y * size + x) != 0; }
};

// None for an empty text, one too long for a QR code, or when libqrencode cannot be loaded.
std::optional<QrMatrix> encodeQr(const QString& text);

}  // namespace tarn::chat
