#include "mls/ffi/wire.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace tarn::mls::ffi {

namespace {
template <class T>
T readLe(const uint8_t* p) {
  T v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
  return v;
}
template <class T>
void writeLe(uint8_t* p, T v) {
  for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
}
}  // namespace

void WireReader::need(size_t n, const char* what) const {
  if (length_ - pos_ < n) {
    throw WireFault(std::string("request too short: ") + what + " needs " + std::to_string(n) + " bytes at offset " +
                    std::to_string(pos_) + ", " + std::to_string(length_ - pos_) + " left");
  }
}

uint32_t WireReader::u32() {
  need(4, "u32");
  auto v = readLe<uint32_t>(data_ + pos_);
  pos_ += 4;
  return v;
}

int32_t WireReader::i32() { return static_cast<int32_t>(u32()); }

uint64_t WireReader::handleNumber() {
  need(8, "handle number");
  auto v = readLe<uint64_t>(data_ + pos_);
  pos_ += 8;
  return v;
}

int32_t WireReader::count(const char* what) {
  need(4, what);
  const int32_t n = static_cast<int32_t>(readLe<uint32_t>(data_ + pos_));
  if (n < 0)
    throw WireFault(std::string("negative ") + what + " " + std::to_string(n) + " at offset " + std::to_string(pos_));
  pos_ += 4;
  return n;
}

Bytes WireReader::bytes() {
  const auto n = static_cast<size_t>(count("byte string length"));
  need(n, "byte string");
  Bytes out(data_ + pos_, data_ + pos_ + n);
  pos_ += n;
  return out;
}

std::vector<uint32_t> WireReader::u32List() {
  const auto n = static_cast<size_t>(count("list count"));
  // Checked before reserving, so a huge count cannot make a huge allocation.
  need(n * 4, "list of u32");
  std::vector<uint32_t> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(u32());
  return out;
}

std::vector<Bytes> WireReader::bytesList() {
  const auto n = static_cast<size_t>(count("list count"));
  // Each element takes at least its 4 length bytes.
  need(n * 4, "list of byte strings");
  std::vector<Bytes> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(bytes());
  return out;
}

void WireReader::finish() const {
  if (pos_ != length_) {
    throw WireFault(std::to_string(length_ - pos_) + " bytes left after the last argument (data length " +
                    std::to_string(length_) + ")");
  }
}

WireWriter::WireWriter(WireWriter&& o) noexcept
    : buf_(std::exchange(o.buf_, nullptr)), len_(std::exchange(o.len_, 0)), cap_(std::exchange(o.cap_, 0)) {}

WireWriter::~WireWriter() { std::free(buf_); }

void WireWriter::append(const void* p, size_t n) {
  if (n == 0) return;
  if (cap_ - len_ < n) {
    size_t want = std::max(cap_ * 2, len_ + n);
    want = std::max<size_t>(want, 16);
    auto* grown = static_cast<uint8_t*>(std::realloc(buf_, want));
    if (!grown) throw std::bad_alloc();
    buf_ = grown;
    cap_ = want;
  }
  std::memcpy(buf_ + len_, p, n);
  len_ += n;
}

void WireWriter::length(size_t n) {
  if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error("value too long for the wire");
  i32(static_cast<int32_t>(n));
}

WireWriter& WireWriter::byte(uint8_t v) {
  append(&v, 1);
  return *this;
}

WireWriter& WireWriter::i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }

WireWriter& WireWriter::u32(uint32_t v) {
  uint8_t b[4];
  writeLe(b, v);
  append(b, 4);
  return *this;
}

WireWriter& WireWriter::u64(uint64_t v) {
  uint8_t b[8];
  writeLe(b, v);
  append(b, 8);
  return *this;
}

WireWriter& WireWriter::bytes(BytesView v) {
  length(v.size());
  append(v.data(), v.size());
  return *this;
}

WireWriter& WireWriter::text(std::string_view v) {
  length(v.size());
  append(v.data(), v.size());
  return *this;
}

WireWriter& WireWriter::optionalBytes(const std::optional<Bytes>& v) {
  boolean(v.has_value());
  if (v) bytes(*v);
  return *this;
}

WireWriter& WireWriter::bytesList(const std::vector<Bytes>& v) {
  length(v.size());
  for (const auto& b : v) bytes(b);
  return *this;
}

WireWriter& WireWriter::u32List(const std::vector<uint32_t>& v) {
  length(v.size());
  for (auto x : v) u32(x);
  return *this;
}

WireWriter& WireWriter::member(const FfiGroupMember& m) {
  return u32(m.leaf_index).bytes(m.identity).bytes(m.signature_key);
}

WireWriter& WireWriter::members(const std::vector<FfiGroupMember>& v) {
  length(v.size());
  for (const auto& m : v) member(m);
  return *this;
}

WireWriter& WireWriter::pendingCommit(const FfiPendingCommit& pc) {
  return bytes(pc.group_id).bytes(pc.commit).optionalBytes(pc.welcome);
}

WireWriter& WireWriter::error(const MlsFfiError& e) { return i32(static_cast<int32_t>(e.kind)).text(e.text); }

WireWriter& WireWriter::handle(uint64_t number, int32_t sizeHint) { return u64(number).i32(sizeHint); }

void WireWriter::patchU64(size_t offset, uint64_t v) {
  if (offset > len_ || len_ - offset < 8) throw std::out_of_range("patch past the end of the reply");
  writeLe(buf_ + offset, v);
}

uint8_t* WireWriter::take(int32_t* length) {
  if (len_ > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw std::length_error("reply too long");
  if (len_ < cap_) {
    if (auto* shrunk = static_cast<uint8_t*>(std::realloc(buf_, len_ ? len_ : 1))) buf_ = shrunk;
  }
  *length = static_cast<int32_t>(len_);
  len_ = cap_ = 0;
  return std::exchange(buf_, nullptr);
}

}  // namespace tarn::mls::ffi
