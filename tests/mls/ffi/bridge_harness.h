#pragma once
// Drives the C entries the way a host does: builds requests in library buffers, collects posted
// replies per port, and frees sync replies. Also a little request writer for tests.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "mls/ffi/tarn_mls.h"

namespace tarn::mls::ffi::test {

using Bytes = std::vector<uint8_t>;

inline Bytes b(std::string_view s) { return Bytes(s.begin(), s.end()); }

class Req {
 public:
  Req& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Req& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Req& handle(uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Req& bytes(const Bytes& v) {
    i32(static_cast<int32_t>(v.size()));
    out.insert(out.end(), v.begin(), v.end());
    return *this;
  }
  Req& raw(const Bytes& v) {
    out.insert(out.end(), v.begin(), v.end());
    return *this;
  }
  Req& bytesList(const std::vector<Bytes>& v) {
    i32(static_cast<int32_t>(v.size()));
    for (const auto& x : v) bytes(x);
    return *this;
  }
  Req& u32List(const std::vector<uint32_t>& v) {
    i32(static_cast<int32_t>(v.size()));
    for (auto x : v) u32(x);
    return *this;
  }
  Bytes out;
};

// Copies the request into a library buffer as App does.
inline uint8_t* libraryBuffer(const Bytes& req) {
  uint8_t* buf = mls_buffer_new(static_cast<int32_t>(req.size()));
  if (!req.empty()) std::memcpy(buf, req.data(), req.size());
  return buf;
}

inline Bytes callSync(int32_t id, const Bytes& req) {
  MlsSyncReply r =
      mls_call_sync(id, libraryBuffer(req), static_cast<int32_t>(req.size()), static_cast<int32_t>(req.size()));
  Bytes out(r.ptr, r.ptr + r.len);
  mls_reply_free(r.ptr, r.len);
  return out;
}

// The host side of reply ports: one process-wide table, filled from any thread.
class Host {
 public:
  static Host& get() {
    static Host h;
    return h;
  }
  static bool post(int64_t port, MlsHostMessage* m) {
    Host& h = get();
    std::lock_guard lock(h.mutex_);
    ++h.postCalls_;
    if (h.closed_.count(port) || m->kind != MLS_HOST_MESSAGE_EXTERNAL_BYTES) return false;
    h.replies_[port] = Bytes(m->data, m->data + m->length);
    m->release(m->peer, m->data, m->length);
    h.cv_.notify_all();
    return true;
  }
  void install() { mls_register_reply_poster(&Host::post); }
  int64_t openPort() {
    std::lock_guard lock(mutex_);
    return ++nextPort_;
  }
  void closePort(int64_t port) {
    std::lock_guard lock(mutex_);
    closed_.insert(port);
  }
  // Waits (bounded) for the port's one reply.
  std::optional<Bytes> wait(int64_t port) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::seconds(20), [&] { return replies_.count(port) > 0; })) return std::nullopt;
    return replies_[port];
  }
  std::optional<Bytes> peek(int64_t port) {
    std::lock_guard lock(mutex_);
    auto it = replies_.find(port);
    if (it == replies_.end()) return std::nullopt;
    return it->second;
  }
  int postCalls() {
    std::lock_guard lock(mutex_);
    return postCalls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::map<int64_t, Bytes> replies_;
  std::set<int64_t> closed_;
  int64_t nextPort_ = 1000;
  int postCalls_ = 0;
};

inline int64_t callAsync(int32_t id, const Bytes& req) {
  int64_t port = Host::get().openPort();
  mls_call_async(id, port, libraryBuffer(req), static_cast<int32_t>(req.size()), static_cast<int32_t>(req.size()));
  return port;
}

inline Bytes callAsyncWait(int32_t id, const Bytes& req) {
  auto r = Host::get().wait(callAsync(id, req));
  return r ? *r : Bytes{};
}

// Little reply reader for tests.
struct Rd {
  const Bytes& v;
  size_t p = 0;
  uint8_t byte() { return v.at(p++); }
  uint32_t u32() {
    uint32_t x = 0;
    for (int i = 0; i < 4; ++i) x |= uint32_t(v.at(p++)) << (8 * i);
    return x;
  }
  uint64_t u64() {
    uint64_t x = 0;
    for (int i = 0; i < 8; ++i) x |= uint64_t(v.at(p++)) << (8 * i);
    return x;
  }
  Bytes bytes() {
    uint32_t n = u32();
    if (p + n > v.size()) throw std::out_of_range("short reply");
    Bytes out(v.begin() + p, v.begin() + p + n);
    p += n;
    return out;
  }
  bool atEnd() const { return p == v.size(); }
};

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& x : parts) out.insert(out.end(), x.begin(), x.end());
  return out;
}

}  // namespace tarn::mls::ffi::test
