// Request bytes into both call entries. Input: byte 0 the function id (as a signed byte), byte 1
// flags (bit 0: asynchronous entry; bit 1: start with the live device's handle; bit 2: then the
// live group's id as a byte string), the rest appended as is. Every call must give exactly one
// well-framed reply and leave the device's reference count where it was.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "mls/ffi/handle_pool.h"
#include "mls/ffi/tarn_mls.h"

namespace {

using tarn::mls::ffi::HandlePool;

std::mutex gMutex;
std::condition_variable gCv;
std::optional<std::vector<uint8_t>> gReply;

bool post(int64_t, MlsHostMessage* m) {
  std::lock_guard lock(gMutex);
  gReply.emplace(m->data, m->data + m->length);
  m->release(m->peer, m->data, m->length);
  gCv.notify_all();
  return true;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "mls_ffi fuzz: %s\n", what);
  std::abort();
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Checks the frame of error and panic replies; success values depend on the function.
void checkReply(const std::vector<uint8_t>& r) {
  if (r.empty()) fail("empty reply");
  if (r[0] == 1) {
    if (r.size() < 9 || le32(&r[1]) > 1 || le32(&r[5]) != r.size() - 9) fail("malformed error reply");
  } else if (r[0] == 3) {
    if (r.size() < 5 || le32(&r[1]) != r.size() - 5) fail("malformed panic reply");
  } else if (r[0] != 0) {
    fail("unknown reply code");
  }
}

struct Live {
  uint64_t device = 0;
  std::vector<uint8_t> group;
};

std::vector<uint8_t> callSync(int32_t id, const std::vector<uint8_t>& req) {
  auto n = static_cast<int32_t>(req.size());
  uint8_t* buf = mls_buffer_new(n);
  if (n) std::memcpy(buf, req.data(), req.size());
  MlsSyncReply s = mls_call_sync(id, buf, n, n);
  std::vector<uint8_t> out(s.ptr, s.ptr + s.len);
  mls_reply_free(s.ptr, s.len);
  return out;
}

Live makeLive() {
  mls_register_reply_poster(&post);
  // A number that request bytes rarely hold by chance.
  HandlePool::global().setNextNumberForTesting(0x5A17C0DE);
  Live made;
  const std::vector<uint8_t> newReq = {4, 0, 0, 0, 'f', 'u', 'z', 'z'};
  auto r = callSync(14, newReq);
  if (r.size() != 13 || r[0] != 0) fail("no device");
  std::memcpy(&made.device, &r[1], 8);
  std::vector<uint8_t> req(8);
  std::memcpy(req.data(), &made.device, 8);
  mls_device_retain(made.device);
  gReply.reset();
  uint8_t* buf = mls_buffer_new(8);
  std::memcpy(buf, req.data(), 8);
  mls_call_async(4, 1, buf, 8, 8);
  std::unique_lock lock(gMutex);
  gCv.wait(lock, [] { return gReply.has_value(); });
  if (gReply->size() != 21 || (*gReply)[0] != 0) fail("no group");
  made.group.assign(gReply->begin() + 5, gReply->end());
  return made;
}

Live& live() {
  static Live l = makeLive();
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  Live& l = live();
  const auto id = static_cast<int32_t>(static_cast<int8_t>(data[0]));
  const uint8_t flags = data[1];
  std::vector<uint8_t> req;
  // The caller retains only for a function whose request starts with a handle (as App does); for
  // the others the number is just eight more bytes.
  const bool takesHandle = (id >= 1 && id <= 18 && id != 14) || (id >= 22 && id <= 24);
  if (flags & 2) {
    req.resize(8);
    std::memcpy(req.data(), &l.device, 8);
    if (takesHandle) mls_device_retain(l.device);
  }
  if (flags & 4) {
    const auto n = static_cast<uint32_t>(l.group.size());
    for (int i = 0; i < 4; ++i) req.push_back(static_cast<uint8_t>(n >> (8 * i)));
    req.insert(req.end(), l.group.begin(), l.group.end());
  }
  req.insert(req.end(), data + 2, data + size);

  std::vector<uint8_t> reply;
  if (flags & 1) {
    {
      std::lock_guard lock(gMutex);
      gReply.reset();
    }
    auto n = static_cast<int32_t>(req.size());
    uint8_t* buf = mls_buffer_new(n);
    if (n) std::memcpy(buf, req.data(), req.size());
    mls_call_async(id, 7, buf, n, n);
    std::unique_lock lock(gMutex);
    if (!gCv.wait_for(lock, std::chrono::seconds(30), [] { return gReply.has_value(); })) fail("no reply posted");
    reply = *gReply;
  } else {
    reply = callSync(id, req);
  }
  checkReply(reply);
  // A new device from 14 or 19 is released again so the pool stays small.
  if ((id == 14 || id == 19) && !(flags & 1) && reply.size() == 13 && reply[0] == 0) {
    uint64_t n;
    std::memcpy(&n, &reply[1], 8);
    if (n == l.device) fail("a live number was handed out twice");
    mls_device_release(n);
  }
  // An input that names the device's number itself carries a reference it never retained; the
  // count it leaves behind is its own doing, so the device is set up afresh.
  uint8_t number[8];
  std::memcpy(number, &l.device, 8);
  const bool named = std::search(data + 2, data + size, number, number + 8) != data + size;
  if (named) {
    while (HandlePool::global().count(l.device).value_or(1) > 1) mls_device_release(l.device);
    if (!HandlePool::global().count(l.device)) l = makeLive();
    return 0;
  }
  if (HandlePool::global().count(l.device) != 1) fail("reference count changed");
  if (HandlePool::global().size() != 1) fail("handle leaked");
  return 0;
}
