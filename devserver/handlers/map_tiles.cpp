// A small map tile service on loopback, as a tile server the app's map may be pointed at
// ("map/tile_url" = <base>/tiles/{z}/{x}/{y}.png): GET /tiles/:z/:x/:y.png gives a 256 × 256 PNG
// drawn from the tile's numbers (a checkered land colour with a grid), 404 for a tile outside
// its zoom level's range. Public, as tile servers are: the app sends no Authorization to them.
// Counted in the state: "map.tiles" (tiles served).
#include "devserver/dev_server.h"

#include <QtCore/QByteArray>
#include <QtCore/QtEndian>

#include <array>

namespace tarn::devserver {
namespace {

quint32 crc32Of(const QByteArray& bytes) {
  static const std::array<quint32, 256> table = [] {
    std::array<quint32, 256> t{};
    for (quint32 n = 0; n < 256; ++n) {
      quint32 c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  quint32 c = 0xFFFFFFFFu;
  for (const char b : bytes) c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(quint32 v) {
  QByteArray out(4, '\0');
  qToBigEndian(v, out.data());
  return out;
}

QByteArray chunk(const char* type, const QByteArray& data) {
  const QByteArray typed = QByteArray(type) + data;
  return bigEndian(quint32(data.size())) + typed + bigEndian(crc32Of(typed));
}

QByteArray tilePng(int z, int x, int y) {
  constexpr int kSide = 256;
  const bool odd = ((x + y) & 1) != 0;
  const quint8 base[3] = {quint8(odd ? 214 : 226), quint8(odd ? 230 : 238), quint8(odd ? 200 : 214)};
  const quint8 shade = quint8(40 + (z * 9) % 60);
  QByteArray raw;
  raw.reserve((kSide * 3 + 1) * kSide);
  for (int row = 0; row < kSide; ++row) {
    raw.append('\0');  // no filter
    for (int col = 0; col < kSide; ++col) {
      const bool line = row % 64 == 0 || col % 64 == 0;
      for (int c = 0; c < 3; ++c) raw.append(char(line ? base[c] - shade : base[c]));
    }
  }
  QByteArray header;
  header += bigEndian(kSide);
  header += bigEndian(kSide);
  header += QByteArray("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  // qCompress writes the length first, then a zlib stream, which is what IDAT holds.
  const QByteArray deflated = qCompress(raw).mid(4);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflated) +
         chunk("IEND", QByteArray());
}

const ModuleRegistry::Add kMapTiles([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/tiles/:z/:x/:y"), [s](const Request& r) {
    QString last = r.params.value(QStringLiteral("y"));
    bool okZ = false, okX = false, okY = false;
    const int z = r.params.value(QStringLiteral("z")).toInt(&okZ);
    const int x = r.params.value(QStringLiteral("x")).toInt(&okX);
    const bool png = last.endsWith(QStringLiteral(".png"));
    const int y = last.chopped(png ? 4 : 0).toInt(&okY);
    if (!png || !okZ || !okX || !okY || z < 0 || z > 19 || x < 0 || y < 0 || x >= (1 << z) || y >= (1 << z))
      return Reply::problem(404, QStringLiteral("NOT-FOUND"), QStringLiteral("No such tile"));
    s->state().insert(QStringLiteral("map.tiles"), s->state().value(QStringLiteral("map.tiles")).toInt() + 1);
    return Reply{200,  {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=3600"}}, tilePng(z, x, y), 0, false,
                 false};
  });
});

}  // namespace
}  // namespace tarn::devserver
