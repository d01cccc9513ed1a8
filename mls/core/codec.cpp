/*
 * Codes vector lengths in 1, 2 or 4 bytes, the top two bits of the first byte telling which; both
 * directions hold to the shortest form.
 */
#include "mls/core/codec.h"

namespace tarn::mls {

void Writer::varint(uint64_t n) {
  if (n < (1u << 6)) {
    u8(uint8_t(n));
  } else if (n < (1u << 14)) {
    u16(uint16_t(0x4000 | n));
  } else if (n < (1u << 30)) {
    u32(uint32_t(0x80000000u | n));
  } else {
    throw ProtocolError("vector too long");
  }
}

// Inserting the header shifts the body right, so nested vectors must be ended innermost first or
// their marks go stale.
void Writer::endVec(size_t mark) {
  size_t len = buf_.size() - mark;
  Writer h;
  h.varint(len);
  buf_.insert(buf_.begin() + std::ptrdiff_t(mark), h.buf_.begin(), h.buf_.end());
}

uint64_t Reader::varint() {
  uint8_t first = u8();
  int prefix = first >> 6;
  uint64_t v = first & 0x3f;
  if (prefix == 3) throw DecodeError("invalid length prefix");
  int extra = prefix == 0 ? 0 : prefix == 1 ? 1 : 3;
  for (int i = 0; i < extra; ++i) v = (v << 8) | u8();
  if ((prefix == 1 && v < (1u << 6)) || (prefix == 2 && v < (1u << 14)))
    throw DecodeError("length not minimally encoded");
  return v;
}

}  // namespace tarn::mls
