#pragma once
// TLS presentation-language codec with RFC 9420 variable-length vector headers.
// Decoders throw DecodeError; every top-level decode must consume its whole input.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "mls/core/device.h"

namespace tarn::mls {

// A failure of the protocol layer (decoding, validation, crypto). The text never holds secrets.
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DecodeError : public ProtocolError {
 public:
  using ProtocolError::ProtocolError;
};

class Writer {
 public:
  Writer() = default;
  explicit Writer(size_t reserve) { buf_.reserve(reserve); }

  void u8(uint8_t v) { buf_.push_back(v); }
  void u16(uint16_t v) { put(v, 2); }
  void u32(uint32_t v) { put(v, 4); }
  void u64(uint64_t v) { put(v, 8); }
  void raw(BytesView b) { buf_.insert(buf_.end(), b.begin(), b.end()); }
  void varint(uint64_t n);
  void vec(BytesView b) {
    varint(b.size());
    raw(b);
  }
  void vec(const std::string& s) { vec(BytesView(reinterpret_cast<const uint8_t*>(s.data()), s.size())); }

  // Starts a vector whose body is written next; finish with endVec(mark).
  size_t beginVec() { return buf_.size(); }
  void endVec(size_t mark);

  Bytes& bytes() { return buf_; }
  Bytes take() { return std::move(buf_); }

 private:
  void put(uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) buf_.push_back(uint8_t(v >> (8 * i)));
  }
  Bytes buf_;
};

class Reader {
 public:
  explicit Reader(BytesView b) : p_(b.data()), end_(b.data() + b.size()) {}

  uint8_t u8() { return uint8_t(get(1)); }
  uint16_t u16() { return uint16_t(get(2)); }
  uint32_t u32() { return uint32_t(get(4)); }
  uint64_t u64() { return get(8); }
  uint64_t varint();
  BytesView raw(size_t n) {
    need(n);
    BytesView v(p_, n);
    p_ += n;
    return v;
  }
  Bytes vec() {
    auto v = vecView();
    return Bytes(v.begin(), v.end());
  }
  BytesView vecView() { return raw(size_t(varint())); }
  // A reader over the body of the next vector.
  Reader sub() { return Reader(vecView()); }
  bool empty() const { return p_ == end_; }
  size_t remaining() const { return size_t(end_ - p_); }
  const uint8_t* pos() const { return p_; }
  void finish() const {
    if (p_ != end_) throw DecodeError("trailing bytes");
  }

 private:
  void need(size_t n) const {
    if (size_t(end_ - p_) < n) throw DecodeError("unexpected end of input");
  }
  uint64_t get(int n) {
    need(size_t(n));
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p_[i];
    p_ += n;
    return v;
  }
  const uint8_t* p_;
  const uint8_t* end_;
};

template <class T, class F>
void writeList(Writer& w, const std::vector<T>& items, F&& f) {
  size_t m = w.beginVec();
  for (const auto& it : items) f(w, it);
  w.endVec(m);
}

template <class T, class F>
std::vector<T> readList(Reader& r, F&& f) {
  Reader s = r.sub();
  std::vector<T> out;
  while (!s.empty()) out.push_back(f(s));
  return out;
}

// Decodes a whole buffer with f, refusing trailing bytes.
template <class F>
auto decodeExact(BytesView b, F&& f) {
  Reader r(b);
  auto v = f(r);
  r.finish();
  return v;
}

inline Bytes toBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace tarn::mls
