#pragma once
// The bridge's wire encoding: values back to back, little-endian, no header and no padding.
// Byte strings and lists carry an i32 length or count first. A reader over a request throws
// WireFault on short input, a negative length or count, or bytes left after the last argument.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "mls/ffi/mls_device.h"

namespace tarn::mls::ffi {

enum class ReplyCode : uint8_t { success = 0, error = 1, endOfStream = 2, panic = 3 };

struct WireFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class WireReader {
 public:
  WireReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}

  uint32_t u32();
  int32_t i32();
  uint64_t handleNumber();
  Bytes bytes();
  std::vector<uint32_t> u32List();
  std::vector<Bytes> bytesList();
  // The cursor must stand exactly at the data length.
  void finish() const;
  size_t position() const { return pos_; }

 private:
  void need(size_t n, const char* what) const;
  int32_t count(const char* what);

  const uint8_t* data_;
  size_t length_;
  size_t pos_ = 0;
};

// A growable reply in library memory (malloc), handed over without a copy by take().
class WireWriter {
 public:
  WireWriter() = default;
  WireWriter(const WireWriter&) = delete;
  WireWriter& operator=(const WireWriter&) = delete;
  WireWriter(WireWriter&& o) noexcept;
  ~WireWriter();

  WireWriter& byte(uint8_t v);
  WireWriter& code(ReplyCode c) { return byte(static_cast<uint8_t>(c)); }
  WireWriter& boolean(bool v) { return byte(v ? 1 : 0); }
  WireWriter& i32(int32_t v);
  WireWriter& u32(uint32_t v);
  WireWriter& u64(uint64_t v);
  WireWriter& bytes(BytesView v);
  WireWriter& text(std::string_view v);
  WireWriter& optionalBytes(const std::optional<Bytes>& v);
  WireWriter& bytesList(const std::vector<Bytes>& v);
  WireWriter& u32List(const std::vector<uint32_t>& v);
  WireWriter& member(const FfiGroupMember& m);
  WireWriter& members(const std::vector<FfiGroupMember>& v);
  WireWriter& pendingCommit(const FfiPendingCommit& pc);
  WireWriter& error(const MlsFfiError& e);
  WireWriter& handle(uint64_t number, int32_t sizeHint);

  // Overwrites 8 bytes written earlier (no allocation, so it cannot fail).
  void patchU64(size_t offset, uint64_t v);

  size_t size() const { return len_; }
  const uint8_t* data() const { return buf_; }
  // The bytes, shrunk to their length; the caller frees them with std::free.
  uint8_t* take(int32_t* length);

 private:
  void append(const void* p, size_t n);
  void length(size_t n);

  uint8_t* buf_ = nullptr;
  size_t len_ = 0;
  size_t cap_ = 0;
};

}  // namespace tarn::mls::ffi
